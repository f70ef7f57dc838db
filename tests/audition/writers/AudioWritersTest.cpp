#include "QLTestSupport.h"

#include "audition/writers/LinkedMemoryWriter.h"
#include "audition/writers/MemoryAudioWriter.h"
#include "audition/writers/PCMAudioWriter.h"
#include "audition/writers/ThreadedPCMWriter.h"

#include <functional>

namespace
{
juce::AudioBuffer<float> writersTestBlock (int channels, int frames, float value)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value * (float) (c + 1), frames);
    return b;
}

juce::AudioFormatWriter* writersTestWav (const juce::File& file, int channels)
{
    juce::WavAudioFormat wav;
    return wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, (unsigned int) channels, 24, {}, 0);
}

std::unique_ptr<juce::AudioFormatReader> writersTestRead (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}
} // namespace

TEST (AudioWriters, StartPastTheEndReturnsTheShortfallAndAtTheEndZeroForEveryClass)
{
    qltest::TempFolder temp;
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
    EXPECT_EQ (512, full.write (block, 0, 0));
    EXPECT_EQ (488, full.write (block, 0, 0));
    EXPECT_EQ (0, full.write (block, 0, 0));
    full.finishWriting();
    EXPECT_EQ (1000, full.getBuffer()->getNumSamples());
    EXPECT_FLOAT_EQ (1.0f, full.getBuffer()->getSample (1, 999));

    MemoryAudioWriter part;
    part.allocate (2, 1000);
    part.prepareToWrite (512);
    EXPECT_EQ (300, part.write (writersTestBlock (2, 300, 0.5f), 0, 0));
    part.finishWriting();
    EXPECT_EQ (300, part.getBuffer()->getNumSamples());
    EXPECT_FLOAT_EQ (0.5f, part.getBuffer()->getSample (0, 299));
}

TEST (AudioWriters, LinkedWriterTakesNothingForZeroFramesAndJoinsBlocksInOrder)
{
    LinkedMemoryWriter writer;
    EXPECT_EQ (0, writer.write (writersTestBlock (2, 100, 0.1f), 0, 0));
    EXPECT_EQ (nullptr, writer.getJoinedBuffer());

    EXPECT_EQ (100, writer.write (writersTestBlock (2, 100, 0.1f), 100, 0));
    EXPECT_EQ (200, writer.write (writersTestBlock (1, 200, 0.2f), 200, 0));
    EXPECT_EQ (50, writer.write (writersTestBlock (2, 80, 0.3f), 50, 30));

    const auto joined = writer.getJoinedBuffer();
    ASSERT_NE (nullptr, joined);
    EXPECT_EQ (2, joined->getNumChannels());
    EXPECT_EQ (350, joined->getNumSamples());
    EXPECT_FLOAT_EQ (0.1f, joined->getSample (0, 99));
    EXPECT_FLOAT_EQ (0.2f, joined->getSample (0, 100));
    EXPECT_FLOAT_EQ (0.0f, joined->getSample (1, 150));   // the mono block leaves channel 2 silent
    EXPECT_FLOAT_EQ (0.6f, joined->getSample (1, 349));
}

TEST (AudioWriters, SplitMonoWritersGetOneChannelEachAndSilenceBeyondTheBlock)
{
    qltest::TempFolder temp;
    {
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
    {
        ThreadedPCMWriter writer;
        writer.addWriter (writersTestWav (temp.child ("t.wav"), 2));
        writer.prepareToWrite (4096);
        const auto block = writersTestBlock (2, 4096, 0.25f);
        for (int i = 0; i < 64; ++i)   // four times what the writer buffers
            ASSERT_EQ (4096, writer.write (block, 0, 0));
        // One block larger than the writer's whole buffer still goes through.
        ASSERT_EQ (ThreadedPCMWriter::framesBuffered + 10, writer.write (writersTestBlock (2, ThreadedPCMWriter::framesBuffered + 10, 0.25f), 0, 0));
        writer.finishWriting();
    }
    auto reader = writersTestRead (temp.child ("t.wav"));
    ASSERT_NE (nullptr, reader);
    EXPECT_EQ (64 * 4096 + ThreadedPCMWriter::framesBuffered + 10, reader->lengthInSamples);

    qltest::LogCapture log;
    ThreadedPCMWriter idle;   // never prepared: nothing will ever make room
    idle.addWriter (writersTestWav (temp.child ("idle.wav"), 1));
    const auto big = writersTestBlock (1, ThreadedPCMWriter::framesBuffered + 10, 0.1f);
    EXPECT_EQ (0, idle.write (big, 0, 0));
    EXPECT_TRUE (log.contains ("the writer thread is not running"));
}
