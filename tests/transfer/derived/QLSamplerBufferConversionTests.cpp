/*
 * Checks that the sampler's loader decodes a sound file straight into a memory buffer once the
 * buffer conversion is installed. Each test writes a short WAV, calls install and then
 * decodeToBuffer with a metadata dictionary, which serves as input for the sample rate and as
 * output for what the conversion did. Loads run on a worker thread and on the test's own, with and
 * without a plug-in chain. Where a chain is passed, the message loop has to keep running during
 * the load.
 */
#include "../conversion/ConversionTestFixtures.h"

#include "foundation/audio/QLPlainPlugInInstance.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "transfer/derived/QLSamplerBufferConversion.h"

#include <atomic>
#include <thread>

namespace
{
TEST (SamplerBufferConversion, TheLoaderConvertsIntoMemoryWithProgressOnAnyThread)
{
    qltest::TempFolder folder;
    const auto source = folder.child ("tone.wav");
    ASSERT_TRUE (conversiontest::writeWav (source, 1, 4800, 48000.0));
    QLSamplerBufferConversion::install();
    ASSERT_TRUE (QLSynthLoaderThread::hasBufferConverter());

    // Every call gets fresh metadata and a fresh loader, so the two runs share nothing but the
    // source file.
    auto convert = [&] (std::vector<float>& progress)
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setInt (48000, "SampleRate");
        QLSynthLoaderThread loader (false);
        return loader.decodeToBuffer (source.getFullPathName(), metadata, {}, {}, [&progress] (float v) { progress.push_back (v); });
    };

    // On a loader thread, as the sampler's loads run.
    std::vector<float> progress;
    QLSharedAudio audio;
    std::thread worker ([&] { audio = convert (progress); });
    // The join comes before `audio` and `progress` are read, as the worker writes both without a
    // lock. It also blocks this thread, so a conversion without a chain must manage without the
    // message loop.
    worker.join();
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getNumChannels(), 1);
    EXPECT_NEAR (audio->getNumSamples(), 4800, 1);
    EXPECT_GT (audio->getMagnitude (0, 0, audio->getNumSamples()), 0.2f);
    // At least one real progress value and the closing -1, which the loop below leaves out by
    // stopping one short of the end.
    ASSERT_GE (progress.size(), 2u);
    EXPECT_EQ (progress.back(), -1.0f);
    for (size_t i = 0; i + 1 < progress.size(); ++i)
        EXPECT_TRUE (progress[i] >= 0.0f && progress[i] <= 1.0f) << progress[i];
    // Only the source is there, so the conversion left no intermediate file beside it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    // On the message thread, as a state restore may ask.
    std::vector<float> messageProgress;
    const auto again = convert (messageProgress);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getNumSamples(), audio->getNumSamples());

    // The sound's metadata counts the frames delivered.
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setInt (48000, "SampleRate");
        QLSynthLoaderThread loader (false);
        const auto counted = loader.decodeToBuffer (source.getFullPathName(), metadata, {}, {}, {});
        ASSERT_NE (counted, nullptr);
        EXPECT_EQ (metadata->getInt ("TransferredFrames"), counted->getNumSamples());
        // No chain was passed, so the entry that marks one must be missing.
        EXPECT_EQ (metadata->getValueType ("_SamplerDSPRack"), 0);
    }

    // A missing file converts to nothing.
    auto metadata = boost::make_shared<QLCFDictionary>();
    QLSynthLoaderThread loader (false);
    EXPECT_EQ (loader.decodeToBuffer (folder.child ("gone.wav").getFullPathName(), metadata, {}, {}, {}), nullptr);
}

/** A plug-in that passes its audio as it is. */
class PassingSamplerPlugIn : public QLPlainPlugInInstance
{
public:
    const juce::String getName() const override  { return "passing"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

TEST (SamplerBufferConversion, AChainWithAUsedSlotGoesIntoTheSoundsMetadata)
{
    qltest::TempFolder folder;
    const auto source = folder.child ("tone.wav");
    ASSERT_TRUE (conversiontest::writeWav (source, 2, 4800, 48000.0));
    QLSamplerBufferConversion::install();

    auto decode = [&] (std::shared_ptr<QLPlugInSupport> chain)
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setInt (48000, "SampleRate");
        // On a thread of its own, as the loader runs, with the message loop free: the chain's
        // copies are made there.
        QLSynthLoaderThread loader (false);
        std::atomic<bool> done { false };
        QLSharedAudio audio;
        std::thread worker ([&]
        {
            audio = loader.decodeToBuffer (source.getFullPathName(), metadata, chain, {}, {});
            done = true;
        });
        // Polls instead of joining straight away: a join would block the message loop that the
        // chain's copies need. The join after it then returns at once and makes `audio` ready to
        // read.
        EXPECT_TRUE (qltest::waitUntil ([&] { return done.load(); }));
        worker.join();
        EXPECT_NE (audio, nullptr);
        return metadata;
    };

    PassingSamplerPlugIn plugIn;
    auto used = std::make_shared<QLPlugInSupport>();
    // The deleter does nothing because the plug-in lives on the stack. It is declared before the
    // chain, so it outlives the chain's pointer to it.
    used->setSlot (new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (&plugIn, [] (juce::AudioPluginInstance*) {})), 3, false);
    const auto withRack = decode (used);
    EXPECT_EQ (withRack->getInt ("_SamplerDSPRack"), 1);
    EXPECT_NE (withRack->getValueType ("_vstProps"), 0);
    EXPECT_NE (withRack->getValueType ("_vstPropData"), 0);

    // A chain with no used slot must leave the metadata as if no chain had been passed.
    const auto empty = decode (std::make_shared<QLPlugInSupport>());
    EXPECT_EQ (empty->getValueType ("_SamplerDSPRack"), 0);
    EXPECT_EQ (empty->getValueType ("_vstProps"), 0);
}
}
