/*
 * Tests how recorded audio gets to disk, at two levels: the file output with its rings and writer
 * thread, and the recorder that passes a source through while feeding such an output. Blocks go
 * into a ring, the writer thread drains it into the file, and destroying the output or stopping
 * the recorder completes the file, so the tests read it back after that point. A hook into the
 * writer lets a test hold it still and decide exactly how much the ring has to carry. Frame counts
 * and sample values are chosen so that lost, repeated or misplaced blocks show.
 */
#include "QLTestSupport.h"

#include "../engine/AuditionTestSupport.h"
#include "audition/io/QLAudioRecorder.h"
#include "audition/io/QLWriteAudioOutput.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <condition_variable>
#include <mutex>

namespace
{
// The reader owns its stream and does not need the format manager any more, so it can outlive this
// function. The result is null when the file cannot be opened or read as audio.
std::unique_ptr<juce::AudioFormatReader> recordingTestOpen (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

/** Writes count blocks of frames frames, every sample of channel c being (c + 1) * value. */
void recordingTestFeed (QLWriteAudioOutput& output, int count, int frames = 512, float value = 0.25f)
{
    juce::AudioBuffer<float> block (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), value * (float) (c + 1), frames);
    for (int i = 0; i < count; ++i)
        output.writeOutput (block.getArrayOfReadPointers(), frames, 2);
}

/** A disk that stops answering: its hook, run by the writer thread before each pass over its
    rings, holds the first pass until the test releases it; later passes run at once. */
class RecordingTestStall
{
public:
    // Called on the writer thread. Waiting on the condition gives up the mutex, so waitUntilHeld
    // can read entered meanwhile. Once isReleased is set the wait returns at once, which is why
    // later passes are not held.
    std::function<void()> hook()
    {
        return [this]
        {
            std::unique_lock<std::mutex> hold (lock);
            entered = true;
            released.wait (hold, [this] { return isReleased; });
        };
    }

    /** Waits (with a deadline) until the writer thread is held. */
    bool waitUntilHeld()
    {
        // A test that fed audio without waiting for this could find the writer already draining,
        // and the ring would hold less than the test assumes.
        return qltest::waitUntil ([this] { const std::lock_guard<std::mutex> hold (lock); return entered; });
    }

    // The flag changes under the mutex, so the writer cannot miss it between its check and its
    // wait. The notification comes after the lock is dropped, and the woken thread can take it
    // right away.
    void release()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            isReleased = true;
        }
        released.notify_all();
    }

    ~RecordingTestStall()  { release(); }

private:
    std::mutex lock;
    std::condition_variable released;
    bool entered = false, isReleased = false;
};

/** A sample no other frame of the first 2^16 repeats, so a lost or doubled block shows. */
float recordingTestSample (int channel, juce::int64 frame)
{
    // Dividing by 65536 is exact in a float, so the values can be compared for equality after the
    // round trip: frame 32768 gives 0.5. The second channel is negated, which would reveal swapped
    // channels.
    const auto v = (float) (frame % 65536) / 65536.0f;
    return channel == 0 ? v : -v;
}

/** A source that plays a constant level on every channel. */
struct RecordingTestLevel : juce::AudioSource
{
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Fills just the range asked for, from startSample on, as a source has to when it is given
        // part of a larger buffer.
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), 0.5f, info.numSamples);
    }
};
} // namespace

// Writes three takes to the same path and reads each one back for its format, its broadcast
// metadata and its samples.
TEST (Recording, TheMainFileIsBroadcastWaveAtTheChosenDepthAndRecordingAgainReplacesIt)
{
    auditiontest::AuditionEnvironment environment;
    const auto file = environment.folder.child ("take.wav");
    // The order matters for the size check at the end. A 32-bit take needs 5120 * 2 * 4 = 40960
    // bytes of samples and a 24-bit one 30720, so bytes left over from the second take would push
    // the file past the limit of 32768.
    for (const int bits : { 24, 32, 24 })   // the third take goes over the second
    {
        {
            // The inner scope ends the output before the file is opened for reading, since its
            // destructor completes the file.
            QLWriteAudioOutput output (file, 48000.0, {}, false, bits, 0);
            recordingTestFeed (output, 10);
            EXPECT_FLOAT_EQ (5120.0f / 48000.0f, output.getLengthInSeconds());
        }
        auto reader = recordingTestOpen (file);
        ASSERT_NE (nullptr, reader);
        EXPECT_EQ (bits, (int) reader->bitsPerSample);
        EXPECT_EQ (2, (int) reader->numChannels);
        EXPECT_EQ (5120, reader->lengthInSamples);

        const auto& bext = reader->metadataValues;
        EXPECT_EQ ("", bext["bwav description"]);
        EXPECT_EQ ("Quillon", bext["bwav originator"]);
        EXPECT_TRUE (bext["bwav originator ref"].containsOnly ("0123456789abcdef"));
        EXPECT_EQ (32, bext["bwav originator ref"].length());
        EXPECT_EQ (juce::Time::getCurrentTime().formatted ("%Y-%m-%d"), bext["bwav origination date"]);
        EXPECT_EQ (8, bext["bwav origination time"].length());
        EXPECT_EQ ("0", bext["bwav time reference"]);
        EXPECT_EQ ("", bext["bwav coding history"]);

        juce::AudioBuffer<float> audio (2, 5120);
        reader->read (&audio, 0, 5120, 0, true, true);
        // The second channel is fed at 2 * 0.25 = 0.5, and reading the last frame shows that the
        // end of the take arrived as well. The tolerance leaves room for the rounding to 24 bits.
        EXPECT_NEAR (0.5f, audio.getSample (1, 5119), 1.0e-5f);
    }
    // One RIFF of the last take's size: nothing of an earlier take is left behind it.
    EXPECT_LT (file.getSize(), 5120 * 2 * 3 + 2048);
}

// The five blocks before start are dropped on purpose and leave the length at 0. The two blocks
// after it give 1024 frames, both in the reported length and in the file.
TEST (Recording, BlocksBeforeTheStartOfAWaitingRecordingAreNeitherWrittenNorCounted)
{
    auditiontest::AuditionEnvironment environment;
    const auto file = environment.folder.child ("armed.wav");
    {
        QLWriteAudioOutput output (file, 48000.0, {}, true, 24, 0);
        EXPECT_TRUE (output.isWaiting());
        recordingTestFeed (output, 5);
        EXPECT_EQ (0.0f, output.getLengthInSeconds());
        output.start();
        EXPECT_FALSE (output.isWaiting());
        recordingTestFeed (output, 2);
        EXPECT_FLOAT_EQ (1024.0f / 48000.0f, output.getLengthInSeconds());
    }
    EXPECT_EQ (1024, recordingTestOpen (file)->lengthInSamples);
}

// Of three stem pairs, only the second carries sound, so one file must appear and it is numbered
// from zero: channels 2 and 3 become stem1. An unset or unsupported format name falls back to one
// that can be written, and the extension follows the data.
TEST (Recording, StemsOfUsedPairsAreNamedByTheFormatWritten)
{
    struct Case { const char* stemfmt; const char* extension; const char* formatName; };
    const Case cases[] = {
        { "flac", ".flac", "FLAC file" },
        { "",     ".flac", "FLAC file" },
        { "wav",  ".wav",  "WAV file" },
        { "aiff", ".wav",  "WAV file" },   // WAV data is never named as AIFF
    };
    for (const auto& c : cases)
    {
        auditiontest::AuditionEnvironment environment;
        environment.application->ferritePrefs.setProperty ("stemfmt", c.stemfmt, nullptr);
        const auto file = environment.folder.child ("song.wav");
        {
            QLWriteAudioOutput output (file, 44100.0, {}, true, 24, 6);
            output.start();
            juce::AudioBuffer<float> stems (6, 441);
            stems.clear();
            for (int i = 0; i < 441; ++i)
                stems.setSample (2, i, 0.25f), stems.setSample (3, i, -0.5f);
            for (int i = 0; i < 4; ++i)
            {
                recordingTestFeed (output, 1, 441);
                // Main and stem blocks are fed in step, as the recorder would do, so both files
                // cover the same 4 * 441 frames.
                EXPECT_TRUE (output.writeStemBlock (stems, 441));
            }
            // The decision to keep the stems comes at the end, after the audio was written and
            // before the output is destroyed.
            output.setWriteStems (true);
        }
        const auto folder = environment.folder.child ("STEMS");
        const auto found = folder.findChildFiles (juce::File::findFiles, false);
        ASSERT_EQ (1, found.size()) << c.stemfmt;
        EXPECT_EQ (juce::String ("song-stem1") + c.extension, found[0].getFileName()) << c.stemfmt;

        auto reader = recordingTestOpen (found[0]);
        ASSERT_NE (nullptr, reader) << c.stemfmt;
        EXPECT_EQ (c.formatName, reader->getFormatName());
        EXPECT_EQ (4 * 441, reader->lengthInSamples);
        juce::AudioBuffer<float> audio (2, 4 * 441);
        reader->read (&audio, 0, 4 * 441, 0, true, true);
        // Frame 1000 lies in the third block, away from the file's edges, and each channel has its
        // own level, so a swap or a wrong pair would fail.
        EXPECT_NEAR (0.25f, audio.getSample (0, 1000), 1.0e-4f);
        EXPECT_NEAR (-0.5f, audio.getSample (1, 1000), 1.0e-4f);
    }
}

// Stem blocks are accepted and the stems are even asked for, yet no folder may appear, because
// this output was created without waiting for a start.
TEST (Recording, StemsAreKeptOnlyForARecordingThatWaitedForItsStart)
{
    auditiontest::AuditionEnvironment environment;
    {
        QLWriteAudioOutput output (environment.folder.child ("direct.wav"), 44100.0, {}, false, 24, 2);
        juce::AudioBuffer<float> stems (2, 256);
        for (int i = 0; i < 256; ++i)
            stems.setSample (0, i, 0.5f), stems.setSample (1, i, 0.5f);
        recordingTestFeed (output, 1, 256);
        EXPECT_TRUE (output.writeStemBlock (stems, 256));
        output.setWriteStems (true);
    }
    EXPECT_TRUE (environment.folder.child ("direct.wav").existsAsFile());
    EXPECT_FALSE (environment.folder.child ("STEMS").exists());
}

// Recording must go on when audio cannot be stored: the problem is logged, and the reported length
// still follows the frames handed in, so the time shown does not stand still.
TEST (Recording, AFullRingOrAnUnopenableFileIsLoggedAndTheFramesAreStillCounted)
{
    auditiontest::AuditionEnvironment environment;
    qltest::LogCapture log;
    {
        QLWriteAudioOutput output (environment.folder.child ("fast.wav"), 48000.0, {}, false, 24, 0);
        // One frame more than the ring can hold, so the block is refused however quickly the
        // writer drains, and no stall is needed to provoke it.
        const int tooMany = output.getRingFrames() + 1;
        juce::AudioBuffer<float> huge (2, tooMany);
        huge.clear();
        EXPECT_FALSE (output.writeOutput (huge.getArrayOfReadPointers(), tooMany, 2));
        EXPECT_TRUE (qltest::waitUntil ([&] { return log.contains ("writing to record buffer too fast"); }));
        EXPECT_FLOAT_EQ ((float) tooMany / 48000.0f, output.getLengthInSeconds());
    }

    // A plain file takes the place of the parent folder, so creating a file below it has to fail.
    const auto blocker = environment.folder.child ("plain");
    blocker.replaceWithText ("a file, not a folder");
    const auto unopenable = blocker.getChildFile ("take.wav");
    {
        QLWriteAudioOutput output (unopenable, 48000.0, {}, false, 24, 0);
        recordingTestFeed (output, 3);
        EXPECT_FLOAT_EQ (1536.0f / 48000.0f, output.getLengthInSeconds());
    }
    bool logged = false;
    // Besides the prefix and path, the line must have something after the dash, so the cause of
    // the failure is in the log too.
    for (const auto& line : log.lines())
        logged |= line.startsWith ("Failed to create interleaved output stream:" + unopenable.getFullPathName() + " - ")
                  && line.length() > ("Failed to create interleaved output stream:" + unopenable.getFullPathName() + " - ").length();
    EXPECT_TRUE (logged);
}

// Ten seconds is rate * 10 frames, so 44100 Hz gives 441000. At 1000 Hz that would be 10000 and at
// rate 0 nothing, and in both cases the minimum takes over.
TEST (Recording, TheRingsHoldTenSecondsAtTheRecordingsRate)
{
    auditiontest::AuditionEnvironment environment;
    struct Case { double rate; int frames; };
    const Case cases[] = {
        { 44100.0, 441000 },
        { 96000.0, 960000 },
        { 192000.0, 1920000 },
        { 1000.0, QLWriteAudioOutput::minimumRingFrames },   // never below the writer's scratch
        { 0.0, QLWriteAudioOutput::minimumRingFrames },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.frames, QLWriteAudioOutput::ringFramesFor (c.rate)) << c.rate;
        QLWriteAudioOutput output (environment.folder.child ("ring.wav"), c.rate, {}, false, 24, 2);
        EXPECT_EQ (c.frames, output.getRingFrames()) << c.rate;
    }
}

// Feeds 800 * 480 = 384000 frames, 8 s, while the writer is held. The ring takes 480000 at this
// rate, so each block must be accepted and every sample must reach the file unchanged.
TEST (Recording, AWriterStalledForSecondsLosesNothing)
{
    auditiontest::AuditionEnvironment environment;
    qltest::LogCapture log;
    const auto file = environment.folder.child ("stalled.wav");
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    constexpr int blocks = 800;   // 8 s, all fed while the writer is held
    {
        // Declared ahead of the output because the hook points back to this object, which
        // therefore has to exist for as long as the writer thread may call it.
        RecordingTestStall stall;
        QLWriteAudioOutput output (file, rate, {}, false, 32, 0, stall.hook());
        ASSERT_TRUE (stall.waitUntilHeld());

        juce::AudioBuffer<float> audio (2, block);
        int accepted = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    audio.setSample (c, i, recordingTestSample (c, (juce::int64) b * block + i));
            accepted += output.writeOutput (audio.getArrayOfReadPointers(), block, 2) ? 1 : 0;
        }
        EXPECT_EQ (blocks, accepted);
        EXPECT_EQ (0.0, output.getLostSeconds());
        EXPECT_EQ ("", output.lostAudioMessage());
        // The writer has to be let go before the scope ends: the output is destroyed ahead of the
        // stall, and its writer must get past the hook to store what is still in the ring.
        stall.release();
    }
    EXPECT_FALSE (log.contains ("writing to record buffer too fast"));

    // 32-bit files hold floats: every fed sample comes back as it was, in order.
    auto reader = recordingTestOpen (file);
    ASSERT_NE (nullptr, reader);
    ASSERT_EQ ((juce::int64) blocks * block, reader->lengthInSamples);
    juce::AudioBuffer<float> written (2, blocks * block);
    reader->read (&written, 0, blocks * block, 0, true, true);
    // Differences are counted and checked once, so a shifted file gives one failure and not
    // hundreds of thousands.
    int mismatches = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blocks * block; ++i)
            mismatches += written.getSample (c, i) == recordingTestSample (c, i) ? 0 : 1;
    EXPECT_EQ (0, mismatches);
}

// Follows a loss from the ring to the user: frames in the file, log lines, and one alert with the
// lost time. The shorter case makes sure that a stall the ring can bridge stays silent.
TEST (AudioRecorder, AudioLostToAStallLongerThanTheRingIsCountedLoggedAndShownWhenTheRecordingStops)
{
    // At 8 kHz the ring holds 80000 frames (10 s). Each case holds the writer while it records.
    struct Case { int frames; bool loses; };
    const Case cases[] = {
        { 512 * 60, false },    // 3.8 s: nothing lost, nothing shown
        { 512 * 188, true },    // 12 s: what the ring cannot hold is lost
    };
    for (const auto& c : cases)
    {
        auditiontest::AuditionEnvironment environment;
        qltest::LogCapture log;
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter installed (alerts);
        RecordingTestLevel level;
        QLAudioRecorder recorder (&level);
        RecordingTestStall stall;
        // Has to be set before startRecording, because the writer thread that calls it starts
        // there.
        recorder.setWriterDrainHook (stall.hook());

        const auto file = environment.folder.child ("long.wav");
        recorder.startRecording (file, 8000.0, false, 32, 0);
        ASSERT_TRUE (stall.waitUntilHeld());
        auditiontest::render (recorder, 2, c.frames);
        EXPECT_FLOAT_EQ ((float) c.frames / 8000.0f, recorder.getRecordedSeconds());   // lost frames still count
        stall.release();
        EXPECT_EQ (file.getFullPathName(), recorder.stopRecording (0));

        // A block is kept whole or dropped whole. 80000 / 512 leaves room for 156 blocks, so 156 *
        // 512 = 79872 frames are kept and the other 32 of the 188 blocks are lost.
        const int kept = c.loses ? (QLWriteAudioOutput::ringFramesFor (8000.0) / 512) * 512 : c.frames;
        EXPECT_EQ (kept, recordingTestOpen (file)->lengthInSamples) << c.frames;
        if (! c.loses)
        {
            EXPECT_EQ (0, alerts.count());
            EXPECT_FALSE (log.contains ("writing to record buffer too fast"));
            continue;
        }

        int dropLines = 0;
        for (const auto& line : log.lines())
            dropLines += line == "writing to record buffer too fast" ? 1 : 0;
        EXPECT_EQ ((c.frames - kept) / 512, dropLines);   // one line per dropped block
        // The lost time is rounded up to a tenth, so a small loss cannot read as 0.0. Here 32 *
        // 512 = 16384 frames are 2.048 s, and the message says 2.1 s.
        const auto lost = juce::String (std::ceil ((c.frames - kept) / 8000.0 * 10.0) / 10.0, 1);
        const auto expected = lost + " s of audio were lost while the disk was busy: the recording long.wav skips over them.";
        EXPECT_TRUE (log.contains (expected));
        ASSERT_EQ (1, alerts.count());
        EXPECT_EQ ("Audio Lost While Recording", alerts.alerts()[0].title);
        EXPECT_EQ (expected, alerts.alerts()[0].text);
    }
}

// While armed, the recorder is transparent: the source is heard at its full level but nothing is
// counted. After the trigger, the next rendered block is the first one in the file.
TEST (AudioRecorder, AnArmedRecordingPassesAudioAndStartsWritingAtTheBlockAfterItsTrigger)
{
    auditiontest::AuditionEnvironment environment;
    RecordingTestLevel level;
    QLAudioRecorder recorder (&level);
    // Stopping with no recording under way is allowed and returns an empty path.
    EXPECT_EQ ("", recorder.stopRecording (0));

    const auto file = environment.folder.child ("armed.wav");
    recorder.startRecording (file, 48000.0, true, 24, 0);
    EXPECT_TRUE (recorder.isWaitingForTrigger());
    EXPECT_FALSE (recorder.isRecording());
    const auto heard = auditiontest::render (recorder, 2, 2048);
    EXPECT_FLOAT_EQ (0.5f, heard.getSample (1, 2047));
    EXPECT_EQ (0.0f, recorder.getRecordedSeconds());

    recorder.trigger();
    EXPECT_TRUE (recorder.isRecording());
    auditiontest::render (recorder, 2, 1024);
    EXPECT_FLOAT_EQ (1024.0f / 48000.0f, recorder.getRecordedSeconds());
    EXPECT_EQ (file.getFullPathName(), recorder.stopRecording (0));
    EXPECT_EQ (1024, recordingTestOpen (file)->lengthInSamples);
}

// Ending a recording abruptly would leave a click, so one more block is written with a fade to
// silence. 1024 frames plus one block of 512 make 1536, although four blocks are rendered after
// the request.
TEST (AudioRecorder, FinishingWritesExactlyOneFadedBlockAndThenNothing)
{
    auditiontest::AuditionEnvironment environment;
    RecordingTestLevel level;
    QLAudioRecorder recorder (&level);
    const auto file = environment.folder.child ("fade.wav");
    recorder.startRecording (file, 48000.0, false, 32, 0);
    auditiontest::render (recorder, 2, 1024);

    recorder.setFinishing (true);
    // The recorder reports that it is no longer recording as soon as finishing is set, even though
    // the faded block has yet to be written.
    EXPECT_FALSE (recorder.isRecording());
    const auto heard = auditiontest::render (recorder, 2, 512 * 4);
    EXPECT_FLOAT_EQ (0.5f, heard.getSample (0, 0));
    EXPECT_NEAR (0.0f, heard.getSample (0, 511), 0.002f);   // the listener hears the fade too
    EXPECT_FLOAT_EQ (0.5f, heard.getSample (0, 512));         // later blocks pass untouched
    recorder.stopRecording (0);

    auto reader = recordingTestOpen (file);
    ASSERT_NE (nullptr, reader);
    ASSERT_EQ (1536, reader->lengthInSamples);
    juce::AudioBuffer<float> audio (2, 1536);
    reader->read (&audio, 0, 1536, 0, true, true);
    EXPECT_FLOAT_EQ (0.5f, audio.getSample (1, 1023));
    // The fade starts from full level at frame 1024, is at about half, 0.25, after 256 frames and
    // near 0 at the block's last frame, which fits a straight line with no jump at the seam.
    EXPECT_FLOAT_EQ (0.5f, audio.getSample (1, 1024));
    EXPECT_NEAR (0.25f, audio.getSample (1, 1024 + 256), 0.01f);
    EXPECT_NEAR (0.0f, audio.getSample (1, 1535), 0.002f);
}
