/*
 * Checks that the loader can convert a sound file straight into a shared float buffer once the
 * converter is installed. The same lambda runs on a worker thread and then on the test's own
 * thread, and both buffers must have the same length; a missing file gives a null buffer.
 */
#include "ConversionTestFixtures.h"

#include "sampler/engine/services/QLSynthLoaderThread.h"
#include "transfer/services/QLSamplerBufferConversion.h"

#include <atomic>
#include <thread>

namespace
{
TEST (SamplerBufferConversion, TheLoaderConvertsIntoMemoryWithProgressOnAnyThread)
{
    qltest::TempFolder folder;
    const auto source = folder.child ("tone.wav");
    ASSERT_TRUE (conversiontest::writeWav (source, 1, 4800, 48000.0));
    // Registers the converter that the loader uses, so it comes before the first convertToBuffer.
    QLSamplerBufferConversion::install();
    ASSERT_TRUE (QLSynthLoaderThread::hasBufferConverter());

    auto convert = [&] (std::vector<float>& progress)
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setInt (48000, "SampleRate");
        QLSynthLoaderThread loader (false);
        return loader.convertToBuffer (source.getFullPathName(), metadata, {}, {}, [&progress] (float v) { progress.push_back (v); });
    };

    // On a loader thread, as the sampler's loads run.
    std::vector<float> progress;
    QLSharedAudio audio;
    std::thread worker ([&] { audio = convert (progress); });
    // The join guarantees that the worker's writes to audio and progress are complete before they
    // are read here.
    worker.join();
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getNumChannels(), 1);
    EXPECT_NEAR (audio->getNumSamples(), 4800, 1);
    EXPECT_GT (audio->getMagnitude (0, 0, audio->getNumSamples()), 0.2f);
    ASSERT_FALSE (progress.empty());
    for (auto v : progress)
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;
    // tone.wav is still the one file in the folder, so the conversion left no intermediate file
    // beside it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    // On the message thread, as a state restore may ask.
    std::vector<float> messageProgress;
    const auto again = convert (messageProgress);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getNumSamples(), audio->getNumSamples());

    // A missing file converts to nothing.
    auto metadata = boost::make_shared<QLCFDictionary>();
    QLSynthLoaderThread loader (false);
    EXPECT_EQ (loader.convertToBuffer (folder.child ("gone.wav").getFullPathName(), metadata, {}, {}, {}), nullptr);
}
}
