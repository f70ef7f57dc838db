// The slot recorder: its file, its announcements, interruptions and a missing transfer folder.

#include "../dsp/FxUnitContract.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/fx/chain/QLSamplerRecord.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
/** The sampler's preferences pointed at a fresh transfer folder, an "addrecording" function that
    notes its calls, and the alerts kept; everything put back afterwards. */
class SlotRecorderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application = QLApplication::getInstance();
        // The old values are copied out before anything is overwritten, because TearDown can only
        // restore what was saved here.
        oldFolder = application->ferritePrefs["xferPath"];
        oldThirtyTwo = application->v5Prefs["recThirtyTwoBit"];
        application->ferritePrefs.setProperty ("xferPath", folder.get().getFullPathName(), nullptr);
        // Recordings are 24-bit unless a test turns this on, whatever the preference held before.
        application->v5Prefs.setProperty ("recThirtyTwoBit", false, nullptr);

        callbacks = application->temp.getOrCreateChildWithName ("fe88callbacks", nullptr);
        oldHook = callbacks["addrecording"];
        // The lambda captures its own copy of the shared pointer, not the fixture, so the list it
        // writes to stays alive even if the function is called or held after the fixture has gone.
        auto calls = announced;
        callbacks.setProperty ("addrecording", juce::var (juce::var::NativeFunction ([calls] (const juce::var::NativeFunctionArgs& args)
        {
            // The thread is noted at the moment of the call, since a test looking at the list
            // later could not tell where the call came from. A call without arguments is kept with
            // an empty path.
            calls->push_back ({ args.numArguments > 0 ? args.arguments[0].toString() : juce::String(),
                                juce::MessageManager::getInstance()->isThisTheMessageThread() });
            return juce::var();
        })), nullptr);
    }

    void TearDown() override
    {
        callbacks.setProperty ("addrecording", oldHook, nullptr);
        application->ferritePrefs.setProperty ("xferPath", oldFolder, nullptr);
        application->v5Prefs.setProperty ("recThirtyTwoBit", oldThirtyTwo, nullptr);
    }

    // Looks only at the top level of the transfer folder and reads the disk on each call, so the
    // result shows the files as they are at that moment.
    juce::Array<juce::File> recordings() const
    {
        return folder.get().findChildFiles (juce::File::findFiles, false, "*.wav");
    }

    /** Blocks of a sine on the left and a slower one on the right, kept to compare with the file. */
    void feed (QLSamplerRecord& recorder, int blocks, int frames, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, frames);
        for (int n = 0; n < blocks; ++n)
        {
            for (int i = 0; i < frames; ++i)
            {
                // The phase runs on from the frames already fed, so the sine is continuous over
                // block borders: with 128 frames per block, the second block starts at t = 128. A
                // lost, repeated or swapped block would then show up in the comparison with the
                // file.
                const int t = fed.getNumSamples() + i;
                block.setSample (0, i, 0.5f * std::sin (0.01f * (float) t));
                if (channels > 1)
                    block.setSample (1, i, -0.25f * std::sin (0.003f * (float) t));
            }
            const auto before = block;
            fxtest::run (recorder, block);
            // The comparison is bit for bit, so even a tiny gain change fails. A failed ASSERT
            // leaves only this helper; the calling test carries on.
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (std::memcmp (before.getReadPointer (c), block.getReadPointer (c), sizeof (float) * (size_t) frames), 0)
                    << "the recorder never changes the block";
            const int at = fed.getNumSamples();
            // The first true keeps the samples gathered so far while the buffer grows; without it
            // each block would wipe the earlier ones.
            fed.setSize (2, at + frames, true, true, false);
            fed.copyFrom (0, at, block, 0, 0, frames);
            // A mono block is stored on both sides, because the recorder is expected to write a
            // two-channel file with the single channel doubled.
            fed.copyFrom (1, at, block, channels > 1 ? 1 : 0, 0, frames);
        }
    }

    struct Call
    {
        juce::String path;
        bool onMessageThread;
    };

    qltest::TempFolder folder;
    QLApplication::Ptr application;
    juce::ValueTree callbacks;
    juce::var oldHook, oldFolder, oldThirtyTwo;
    // Shared with the function installed in SetUp, so tests should clear this list and not replace
    // it, or the calls would go on landing in the old one.
    std::shared_ptr<std::vector<Call>> announced = std::make_shared<std::vector<Call>>();
    juce::AudioBuffer<float> fed { 2, 0 };
    QLRecordingAlertPresenter alerts;
    // Declared after the presenter it refers to, so it is destroyed first and never outlives it.
    QLScopedAlertPresenter alertScope { alerts };
};

std::unique_ptr<juce::AudioFormatReader> openRecording (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // Ownership of the stream passes to the reader, and the true makes JUCE delete the stream if
    // no reader can be made. The result is then null, so callers check it before use.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

TEST_F (SlotRecorderFixture, RecordsTheBlocksIntoOneWaveFileAndAnnouncesItOnce)
{
    struct Case { bool thirtyTwo; int bits; int channels; };
    for (const auto& c : { Case { false, 24, 2 }, Case { true, 32, 2 }, Case { false, 24, 1 } })
    {
        // Each case starts with an empty folder; a file left from the case before would break the
        // count of one.
        for (const auto& f : recordings())
            f.deleteFile();
        announced->clear();
        fed.setSize (2, 0);
        application->v5Prefs.setProperty ("recThirtyTwoBit", c.thirtyTwo, nullptr);

        QLSamplerRecord recorder;
        recorder.prepareToPlay (44100.0, 128);
        std::vector<juce::File> finished;
        recorder.recordingFinished.connect ([&finished] (const juce::File& f) { finished.push_back (f); });

        recorder.setParameter (QLSamplerRecord::onIndex, 1.0f);
        ASSERT_TRUE (recorder.isRecording());
        feed (recorder, 40, 128, c.channels);
        // The signal and the finished file are checked straight after this call, while the
        // "addrecording" announcement is waited for because it may come later.
        recorder.setParameter (QLSamplerRecord::onIndex, 0.0f);
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_EQ (recorder.getParameter (QLSamplerRecord::finishedIndex), 0.0f);

        const auto files = recordings();
        ASSERT_EQ (files.size(), 1);
        const auto name = files[0].getFileName();
        EXPECT_TRUE (name.startsWith ("Fe88SlotRecord_")) << name;
        EXPECT_TRUE (juce::String ("Fe88SlotRecord_00-00-00 00_00_00.wav").length() == name.length()) << name;
        // "Fe88SlotRecord_" is 15 characters long, so characters 15 and 16 are the two-digit year.
        EXPECT_EQ (name.substring (15, 17), juce::Time::getCurrentTime().formatted ("%y"));

        ASSERT_EQ (finished.size(), 1u);
        EXPECT_EQ (finished[0], files[0]);
        ASSERT_TRUE (qltest::waitUntil ([this] { return ! announced->empty(); }));
        // The wait ends at the first announcement; delivering whatever is still queued gives a
        // second one the chance to show up before the count is checked.
        qltest::deliverPostedMessages();
        ASSERT_EQ (announced->size(), 1u);
        EXPECT_EQ ((*announced)[0].path, files[0].getFullPathName());
        EXPECT_TRUE ((*announced)[0].onMessageThread);

        auto reader = openRecording (files[0]);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int) c.bits);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        // 40 blocks of 128 frames make 5120, so a tail not flushed at the stop would fail here.
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) fed.getNumSamples());
        juce::AudioBuffer<float> read (2, fed.getNumSamples());
        reader->read (&read, 0, fed.getNumSamples(), 0, true, true);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < fed.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (read.getSample (ch, i) - fed.getSample (ch, i)));
        // One 24-bit step is about 1.2e-7, so rounding passes easily, while an error of one 16-bit
        // step, about 3.1e-5, would not.
        EXPECT_LT (worst, 1.0e-5f) << c.bits << " bits, " << c.channels << " channels";
    }
}

TEST_F (SlotRecorderFixture, PrepareDuringARecordingLeavesAClosedFileAnnouncedToNoOne)
{
    QLSamplerRecord recorder;
    recorder.prepareToPlay (48000.0, 256);
    int signalled = 0;
    recorder.recordingFinished.connect ([&signalled] (const juce::File&) { ++signalled; });
    recorder.setParameter (QLSamplerRecord::onIndex, 1.0f);
    feed (recorder, 10, 256);

    recorder.prepareToPlay (96000.0, 256);
    EXPECT_FALSE (recorder.isRecording());
    // The switch keeps its value although the recording has ended, so the parameter alone does not
    // tell whether a file is open.
    EXPECT_EQ (recorder.getParameter (QLSamplerRecord::onIndex), 1.0f);
    recorder.setParameter (QLSamplerRecord::onIndex, 0.0f);   // nothing open: nothing happens
    // Posted messages are delivered first, otherwise a late announcement would escape the checks
    // for none.
    qltest::deliverPostedMessages();

    EXPECT_EQ (signalled, 0);
    EXPECT_TRUE (announced->empty());
    const auto files = recordings();
    ASSERT_EQ (files.size(), 1);
    auto reader = openRecording (files[0]);
    ASSERT_NE (reader, nullptr);
    // 10 blocks of 256 frames, all kept, and below still at the old rate of 48000 and not the new
    // 96000.
    EXPECT_EQ (reader->lengthInSamples, 2560);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST_F (SlotRecorderFixture, AMissingTransferFolderIsReportedAndTheSwitchGoesBack)
{
    // Covers a path that is not set and one naming a folder that does not exist.
    for (const juce::String path : { juce::String(), folder.child ("gone").getFullPathName() })
    {
        // The wait below is for a count of exactly one, so the alert of the previous path must go.
        alerts.clear();
        application->ferritePrefs.setProperty ("xferPath", path, nullptr);
        QLSamplerRecord recorder;
        recorder.prepareToPlay (48000.0, 256);
        qltest::LogCapture log;
        recorder.setParameter (QLSamplerRecord::onIndex, 1.0f);
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_TRUE (log.contains ("Transfer Directory not valid"));
        ASSERT_TRUE (qltest::waitUntil ([this] { return alerts.count() == 1; }));
        const auto alert = alerts.alerts()[0];
        EXPECT_EQ (alert.title, "Transfer Directory not valid");
        EXPECT_EQ (alert.text, "Make sure your transfer path is accessible and writable and try again.");
        EXPECT_EQ (alert.icon, QLAlert::Icon::none);
        EXPECT_EQ (recorder.getParameter (QLSamplerRecord::onIndex), 0.0f);
        EXPECT_TRUE (recordings().isEmpty());
    }
}

TEST_F (SlotRecorderFixture, RecordersStartedInOneSecondGetFilesOfTheirOwn)
{
    const auto now = juce::Time::getCurrentTime();
    const auto first = QLSamplerRecord::recordingFileFor (folder.get(), now);
    // The file has to exist on disk for the next call to avoid its name; the same time then gives
    // "-1" and after that "-2".
    ASSERT_TRUE (first.create());
    const auto second = QLSamplerRecord::recordingFileFor (folder.get(), now);
    EXPECT_EQ (second.getFileName(), first.getFileNameWithoutExtension() + "-1.wav");
    ASSERT_TRUE (second.create());
    EXPECT_EQ (QLSamplerRecord::recordingFileFor (folder.get(), now).getFileName(), first.getFileNameWithoutExtension() + "-2.wav");
    // Removed so that the final count of two covers only what the recorders wrote.
    first.deleteFile();
    second.deleteFile();

    QLSamplerRecord a, b;
    // Both are switched on before either is fed, so the two files are open side by side.
    for (auto* r : { &a, &b })
    {
        r->prepareToPlay (48000.0, 128);
        r->setParameter (QLSamplerRecord::onIndex, 1.0f);
    }
    feed (a, 4, 128);
    feed (b, 4, 128);
    for (auto* r : { &a, &b })
        r->setParameter (QLSamplerRecord::onIndex, 0.0f);
    EXPECT_NE (a.getLastFilePath(), b.getLastFilePath());
    EXPECT_EQ (recordings().size(), 2);
}

TEST_F (SlotRecorderFixture, QueuingABlockAllocatesNothing)
{
    QLSamplerRecord recorder;
    recorder.prepareToPlay (48000.0, 512);
    recorder.setParameter (QLSamplerRecord::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::Random random (1);
    long allocations = 0;
    {
        // The block is made before the scope opens, and feed() is not used because its own buffers
        // would be counted.
        qlsamplertest::AllocationScope scope;
        for (int n = 0; n < 50; ++n)
        {
            fxtest::fillNoise (block, random, 0.5f);
            fxtest::run (recorder, block);
        }
        // Read while the scope is still open, and checked outside it so that the test framework's
        // own work is not counted.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
    recorder.setParameter (QLSamplerRecord::onIndex, 0.0f);
}
}
