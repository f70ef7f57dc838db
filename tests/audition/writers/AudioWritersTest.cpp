/*
 * Runs each audio writer class against known blocks and checks the frame count that write returns,
 * the sound it kept and the text that close gives. The tests share one order of calls: give the
 * writer its files or memory, prepareToWrite, write, finishWriting, and then read the result back.
 * In write the second argument is the number of frames and the third the first frame to take from
 * the block. The last test goes further and compares whole files byte for byte with those of the
 * program's own sample conversion. The helpers build blocks whose channels differ in level, so a
 * swapped or lost channel shows up.
 */
#include "QLScopedFileSizeLimit.h"
#include "QLTestSupport.h"

#include "audition/writers/LinkedMemoryWriter.h"
#include "audition/writers/MemoryAudioWriter.h"
#include "audition/writers/PCMAudioWriter.h"
#include "audition/writers/ThreadedPCMWriter.h"
#include "foundation/audio/QLSampleConversion.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Channel c holds value times (c + 1): with 0.25, the first channel is 0.25 throughout and the
// second 0.5.
juce::AudioBuffer<float> writersTestBlock (int channels, int frames, float value)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value * (float) (c + 1), frames);
    return b;
}

juce::AudioFormatWriter* writersTestWav (const juce::File& file, int channels)
{
    // A JUCE format writer owns its stream once created and deletes it with itself, so callers
    // handle just the one pointer.
    juce::WavAudioFormat wav;
    return wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, (unsigned int) channels, 24, {}, 0);
}

std::unique_ptr<juce::AudioFormatReader> writersTestRead (const juce::File& file)
{
    // With true as the last argument, JUCE deletes the released stream if the file can't be
    // parsed. The result is then null, which callers check before reading.
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}
} // namespace

TEST (AudioWriters, StartPastTheEndReturnsTheShortfallAndAtTheEndZeroForEveryClass)
{
    // Declared before the writers so that the folder outlives them and any files they still hold.
    qltest::TempFolder temp;
    // Factories rather than finished writers: each one is built inside the loop and gone before
    // the next starts. Every class goes through the same AudioWriter interface.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<AudioWriter>()>>> makers {
        { "pcm", [&] { auto w = std::make_unique<PCMAudioWriter>(); w->addWriter (writersTestWav (temp.child ("p.wav"), 2)); return std::unique_ptr<AudioWriter> (std::move (w)); } },
        { "threaded", [&] { auto w = std::make_unique<ThreadedPCMWriter>(); w->addWriter (writersTestWav (temp.child ("t.wav"), 2)); return std::unique_ptr<AudioWriter> (std::move (w)); } },
        { "memory", [] { auto w = std::make_unique<MemoryAudioWriter>(); w->allocate (2, 1000); return std::unique_ptr<AudioWriter> (std::move (w)); } },
        { "linked", [] { return std::unique_ptr<AudioWriter> (std::make_unique<LinkedMemoryWriter>()); } },
    };
    const auto block = writersTestBlock (2, 64, 0.25f);
    for (const auto& [name, make] : makers)
    {
        auto writer = make();
        writer->prepareToWrite (64);
        // A start beyond the block gives block length minus start, 64 - 74 = -10, and not a plain
        // 0. Starting exactly at the end, as in the next call, leaves 64 - 64 = 0 frames.
        EXPECT_EQ (-10, writer->write (block, 64, 74)) << name;
        EXPECT_EQ (0, writer->write (block, 64, 64)) << name;
        writer->finishWriting();
    }
}

TEST (AudioWriters, MemoryWriterTakesWhatFitsAndFinishShortensToWhatArrived)
{
    MemoryAudioWriter full;
    full.allocate (2, 1000);
    full.prepareToWrite (512);
    const auto block = writersTestBlock (2, 512, 0.5f);
    // A count of 0 asks this writer for the rest of the block, here all 512 frames.
    EXPECT_EQ (512, full.write (block, 0, 0));
    // Room left is 1000 - 512 = 488, so 24 frames of this block are dropped. The third write drops
    // all 512, which makes the 536 that close reports.
    EXPECT_EQ (488, full.write (block, 0, 0));
    EXPECT_EQ (0, full.write (block, 0, 0));
    full.finishWriting();
    EXPECT_EQ (1000, full.getBuffer()->getNumSamples());
    // The second channel holds 0.5 x 2 = 1.0, and frame 999 is the last one allocated, so the
    // partly taken block was copied right up to the end.
    EXPECT_FLOAT_EQ (1.0f, full.getBuffer()->getSample (1, 999));
    // What was dropped is the transfer's failure, not a shorter sound passed off as whole.
    EXPECT_EQ (full.close(), "the sound in memory lacks 536 frames that did not fit");

    MemoryAudioWriter part;
    part.allocate (2, 1000);
    part.prepareToWrite (512);
    EXPECT_EQ (300, part.write (writersTestBlock (2, 300, 0.5f), 0, 0));
    // The length drops from the 1000 allocated to the 300 received. Getting less than was
    // allocated is no failure, so close returns an empty text below.
    part.finishWriting();
    EXPECT_EQ (300, part.getBuffer()->getNumSamples());
    EXPECT_FLOAT_EQ (0.5f, part.getBuffer()->getSample (0, 299));
    EXPECT_EQ (part.close(), "");
}

TEST (AudioWriters, AThreadedWriterWhoseFileFailsTakesNothingMoreAndSaysWhyAtClose)
{
    // A file that may not grow past 4 kB stands for a full disk.
    qltest::TempFolder temp;
    const auto file = temp.child ("full.wav");
    // One status object goes to both the stream and addWriter, so the writer can report at close
    // what went wrong in the stream.
    auto status = std::make_shared<QLWriteStatus>();
    auto* stream = new QLCheckedFileOutputStream (file, 32768, status);
    ASSERT_TRUE (stream->openedOk());
    ThreadedPCMWriter writer;
    writer.addWriter (juce::WavAudioFormat().createWriterFor (stream, 44100.0, 2, 24, {}, 0), file.getFullPathName(), status);
    writer.prepareToWrite (512);
    const auto block = writersTestBlock (2, 512, 0.25f);
    int taken = 0;
    {
        // The limit starts after the file has been opened and lasts through finishWriting and
        // close, so bytes flushed late meet it too. At 24 bits in stereo a frame takes 6 bytes, so
        // 4096 bytes hold fewer than 683 frames.
        const qltest::ScopedFileSizeLimit limit (4096);
        ASSERT_TRUE (limit.isSet());
        for (int i = 0; i < 400 && writer.write (block, 512, 0) == 512; ++i)
            taken += 512;
        writer.finishWriting();
        EXPECT_EQ (writer.close(), "writing " + file.getFullPathName() + " failed: File too large");
    }
    // All 400 blocks would be 204800 frames. The loop stops at the first write that takes fewer
    // than 512, and that block is not counted.
    EXPECT_LT (taken, 400 * 512) << "the writer stopped taking blocks once its file failed";
}

TEST (AudioWriters, LinkedWriterTakesNothingForZeroFramesAndJoinsBlocksInOrder)
{
    LinkedMemoryWriter writer;
    // Here a count of 0 means no frames, unlike in the memory and PCM writers, where it means the
    // rest of the block. With nothing taken there is no joined buffer either.
    EXPECT_EQ (0, writer.write (writersTestBlock (2, 100, 0.1f), 0, 0));
    EXPECT_EQ (nullptr, writer.getJoinedBuffer());

    EXPECT_EQ (100, writer.write (writersTestBlock (2, 100, 0.1f), 100, 0));
    EXPECT_EQ (200, writer.write (writersTestBlock (1, 200, 0.2f), 200, 0));
    // Starting at frame 30 of 80 leaves exactly the 50 frames asked for. The joined length is then
    // 100 + 200 + 50 = 350.
    EXPECT_EQ (50, writer.write (writersTestBlock (2, 80, 0.3f), 50, 30));

    const auto joined = writer.getJoinedBuffer();
    ASSERT_NE (nullptr, joined);
    EXPECT_EQ (2, joined->getNumChannels());
    EXPECT_EQ (350, joined->getNumSamples());
    // Frame 99 is the last of the first block and frame 100 the first of the second, so a gap or
    // an overlap at the seam would show.
    EXPECT_FLOAT_EQ (0.1f, joined->getSample (0, 99));
    EXPECT_FLOAT_EQ (0.2f, joined->getSample (0, 100));
    EXPECT_FLOAT_EQ (0.0f, joined->getSample (1, 150));   // the mono block leaves channel 2 silent
    EXPECT_FLOAT_EQ (0.6f, joined->getSample (1, 349));
}

TEST (AudioWriters, SplitMonoWritersGetOneChannelEachAndSilenceBeyondTheBlock)
{
    qltest::TempFolder temp;
    {
        // The writer's scope ends before the files are opened for reading, so their headers and
        // data are complete by then.
        PCMAudioWriter writer;
        for (int k = 0; k < 3; ++k)
            writer.addWriter (writersTestWav (temp.child ("m" + juce::String (k) + ".wav"), 1));
        writer.prepareToWrite (256);
        EXPECT_EQ (256, writer.write (writersTestBlock (2, 256, 0.25f), 0, 0));
        // A block larger than the prepared size is written whole, not past the scratch buffers.
        EXPECT_EQ (1024, writer.write (writersTestBlock (2, 1024, 0.25f), 0, 0));
        EXPECT_EQ (1280, writer.getFramesWritten());
        writer.finishWriting();
    }
    // File k receives channel k of the block. The block has two channels, so the third file has no
    // source and must be silent yet just as long.
    const float expected[] = { 0.25f, 0.5f, 0.0f };
    for (int k = 0; k < 3; ++k)
    {
        auto reader = writersTestRead (temp.child ("m" + juce::String (k) + ".wav"));
        ASSERT_NE (nullptr, reader);
        EXPECT_EQ (1280, reader->lengthInSamples);
        juce::AudioBuffer<float> read (1, 1280);
        reader->read (&read, 0, 1280, 0, true, false);
        EXPECT_NEAR (expected[k], read.getMagnitude (0, 0, 1280), 1.0e-4) << k;
    }
}

TEST (AudioWriters, ThreadedWriterWritesEveryFrameAndGivesUpWithoutItsThread)
{
    qltest::TempFolder temp;
    for (const bool onCallingThread : { false, true })
    {
        const auto file = temp.child (onCallingThread ? "calling.wav" : "t.wav");
        {
            ThreadedPCMWriter writer (onCallingThread);
            writer.addWriter (writersTestWav (file, 2));
            writer.prepareToWrite (4096);
            const auto block = writersTestBlock (2, 4096, 0.25f);
            for (int i = 0; i < 64; ++i)   // four times what the writer buffers
                ASSERT_EQ (4096, writer.write (block, 0, 0));
            // One block larger than the writer's whole buffer still goes through.
            ASSERT_EQ (ThreadedPCMWriter::framesBuffered + 10, writer.write (writersTestBlock (2, ThreadedPCMWriter::framesBuffered + 10, 0.25f), 0, 0));
            writer.finishWriting();
        }
        auto reader = writersTestRead (file);
        ASSERT_NE (nullptr, reader);
        EXPECT_EQ (64 * 4096 + ThreadedPCMWriter::framesBuffered + 10, reader->lengthInSamples) << onCallingThread;
    }

    qltest::LogCapture log;
    ThreadedPCMWriter idle;   // never prepared: nothing will ever make room
    idle.addWriter (writersTestWav (temp.child ("idle.wav"), 1));
    // Ten frames more than the buffer holds, so the block can't be queued whole and the writer
    // needs room that no thread will make. It must return 0 and log the reason instead of waiting
    // forever.
    const auto big = writersTestBlock (1, ThreadedPCMWriter::framesBuffered + 10, 0.1f);
    EXPECT_EQ (0, idle.write (big, 0, 0));
    EXPECT_TRUE (log.contains ("the writer thread is not running"));
}

TEST (AudioWriters, ThreadedWriterFilesHoldTheBytesOfTheProgramsOneConversion)
{
    // Every corner of the float-to-integer rule: noise at every level, both full scales and past
    // them, the values next to full scale, zeros of both signs, denormals and not-a-number.
    const float specials[] = { 1.0f, -1.0f, 0.99999994f, -0.99999994f, 1.0000001f, -1.0000001f, 3.0f, -7.5f, 0.0f, -0.0f,
                               std::numeric_limits<float>::denorm_min(), -1.0e-40f, 0.5f, -0.5f, 2.3283064e-10f,
                               std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    struct Case { const char* type; int bits; int channels; };
    const Case cases[] = { { "wav", 16, 1 }, { "wav", 24, 2 }, { "wav", 32, 6 }, { "wav", 8, 2 },
                           { "aif", 16, 2 }, { "aif", 24, 6 }, { "flac", 16, 1 }, { "flac", 24, 6 } };

    qltest::TempFolder temp;
    // The fixed seed gives the same noise on each run, so a failing frame can be reproduced.
    juce::Random random (77);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.bits) + " bits, " + juce::String (c.channels) + " channels");
        // 12365 frames is no multiple of 512: the threaded writes below come to 24 full blocks and
        // a last one of 77.
        const int frames = 3 * 4096 + 77;
        juce::AudioBuffer<float> sound (c.channels, frames);
        // Every eleventh frame from frame 3 takes a special value, shifted by one per channel:
        // frame 14 of channel 0 gets specials[1], which is -1.0. The other frames are noise scaled
        // from 1 down to 1e-8.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; ++i)
                sound.setSample (ch, i, i % 11 == 3 ? specials[(size_t) (i / 11 + ch) % std::size (specials)]
                                                    : (random.nextFloat() * 2.0f - 1.0f) * std::pow (10.0f, -(float) (i % 9)));
        // The negated comparison also catches not-a-number, for which <= is false; a plain > 1.0f
        // would let it through.
        if (juce::String (c.type) == "flac")
            for (int ch = 0; ch < c.channels; ++ch)   // the encoder takes no values past full scale
                for (int i = 0; i < frames; ++i)
                    if (! (std::abs (sound.getSample (ch, i)) <= 1.0f))
                        sound.setSample (ch, i, 0.25f);

        const auto makeWriter = [&c] (const juce::File& file) -> juce::AudioFormatWriter*
        {
            // A JUCE FileOutputStream appends to an existing file, and the second threaded pass
            // reuses the first one's name, so the old file has to go first.
            file.deleteFile();
            auto* out = new juce::FileOutputStream (file);
            juce::AudioFormatWriter* made = nullptr;
            if (juce::String (c.type) == "wav")
                made = juce::WavAudioFormat().createWriterFor (out, 48000.0, (unsigned int) c.channels, c.bits, {}, 0);
            else if (juce::String (c.type) == "aif")
                made = juce::AiffAudioFormat().createWriterFor (out, 48000.0, (unsigned int) c.channels, c.bits, {}, 0);
            else
                made = juce::FlacAudioFormat().createWriterFor (out, 48000.0, (unsigned int) c.channels, c.bits, {}, 5);
            // JUCE takes over the stream only when it returns a writer; on null the stream still
            // belongs to this function.
            if (made == nullptr)
                delete out;
            return made;
        };

        const auto plainFile = temp.child (juce::String ("plain.") + c.type);
        {
            // Destroying the writer at the end of this scope completes the header and flushes the
            // file before its bytes are loaded.
            std::unique_ptr<juce::AudioFormatWriter> plain (makeWriter (plainFile));
            ASSERT_NE (nullptr, plain);
            ASSERT_TRUE (QLSampleConversion::writeBuffer (*plain, sound, 0, frames));
        }

        juce::MemoryBlock plainBytes;
        ASSERT_TRUE (plainFile.loadFileAsData (plainBytes));
        // Two empty files would compare equal, so the reference must first prove that it holds
        // data.
        EXPECT_GT (plainBytes.getSize(), (size_t) frames);

        // Through the writer's thread and on the calling thread alike.
        for (const bool onCallingThread : { false, true })
        {
            const auto threadedFile = temp.child (juce::String ("threaded.") + c.type);
            {
                ThreadedPCMWriter threaded (onCallingThread);
                threaded.addWriter (makeWriter (threadedFile), threadedFile.getFullPathName());
                threaded.prepareToWrite (512);
                // The whole sound is passed each time and done moves the start along. The last
                // pass asks for 12365 - 12288 = 77 frames.
                for (int done = 0; done < frames; done += 512)
                    ASSERT_EQ (juce::jmin (512, frames - done), threaded.write (sound, juce::jmin (512, frames - done), done));
                threaded.finishWriting();
            }
            juce::MemoryBlock threadedBytes;
            ASSERT_TRUE (threadedFile.loadFileAsData (threadedBytes));
            EXPECT_TRUE (plainBytes == threadedBytes) << onCallingThread;
        }

        // The block conversion itself, value by value, against the rule: x x 2^(bits-1) to the
        // nearest step, clipped to the depth, in the top bits; not-a-number is silence.
        if (c.bits == 32)
            continue;
        std::vector<int> converted ((size_t) frames);
        QLSampleConversion::floatsToIntegers (sound.getReadPointer (0), converted.data(), frames, c.bits);
        const double full = std::ldexp (1.0, c.bits - 1);
        for (int i = 0; i < frames; ++i)
        {
            const double value = (double) sound.getSample (0, i) * full;
            // Not-a-number is tested first because jlimit would pass it on, and converting it to
            // int is undefined. At 24 bits 0.99999994 scales to 8388607.5, rounds to the even
            // 8388608 and is clipped to 8388607.
            const double step = std::isnan (value) ? 0.0 : juce::jlimit (-full, full - 1.0, std::nearbyint (value));
            // The shift is done unsigned because shifting a negative int left was undefined before
            // C++20. At 16 bits 0.5 becomes step 16384, and shifted by 16 that is 1073741824.
            const int expected = (int) ((juce::uint32) (int) step << (32 - c.bits));
            ASSERT_EQ (expected, converted[(size_t) i]) << "frame " << i << " value " << sound.getSample (0, i);
        }
    }
}
