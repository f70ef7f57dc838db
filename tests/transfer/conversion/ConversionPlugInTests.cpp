#include "ConversionTestFixtures.h"

#include "app/preferences/QLApplication.h"
#include "foundation/audio/QLPlainPlugInInstance.h"
#include "rack/hosting/QLPlugInSupport.h"

using namespace conversiontest;

namespace
{
/** A plug-in of our own for the tests: it reports a latency, and writes into every channel
    either its own frame counter (scaled, so that a test sees which output frame went where) or a
    loud tone that goes on for tailFrames after the source material ends, then silence. */
class ScriptedPlugIn : public QLPlainPlugInInstance
{
public:
    ScriptedPlugIn (int latencyFrames, juce::int64 sourceFrames, juce::int64 tailFrames)
        : QLPlainPlugInInstance (BusesProperties().withInput ("in", juce::AudioChannelSet::stereo())
                                                  .withOutput ("out", juce::AudioChannelSet::stereo())),
          toneEnd (tailFrames > 0 ? sourceFrames + tailFrames : 0)
    {
        setLatencySamples (latencyFrames);
    }

    const juce::String getName() const override  { return "scripted"; }
    void prepareToPlay (double, int) override  {}
    void releaseResources() override  {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++counter)
        {
            const float value = toneEnd > 0 ? (counter < toneEnd ? 0.5f : 0.0f) : (float) counter * 1.0e-5f;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
    }

    juce::int64 counter = 0;
    const juce::int64 toneEnd;
};

struct PlugInFixture : public ::testing::Test
{
    QLApplication::Ptr application { QLApplication::getInstance() };
    ConversionFolders folders;
    juce::ValueTree options = defaultOptions();

    std::unique_ptr<QLFileConversion> setUp (ScriptedPlugIn& plugIn, juce::String& outcome, int channels = 1, int frames = 4800)
    {
        EXPECT_TRUE (writeWav (folders.source, channels, frames));
        // The conversion renders with this very instance (no background copies), so that the
        // tests read its counters.
        options.setProperty ("bgdsp", false, nullptr);
        auto conversion = std::make_unique<QLFileConversion> (true, options);
        auto chain = std::make_shared<QLPlugInSupport>();
        chain->setSlot (new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (&plugIn, [] (juce::AudioPluginInstance*) {})), 0, false);
        conversion->setPlugIns (chain);
        outcome = conversion->setupSound (folders.source.getFullPathName(), recordOf (folders.source), folders.folderPath(), 0);
        return conversion;
    }
};

TEST_F (PlugInFixture, LatencyIsSkippedAtTheStartAndMadeUpAfterTheEnd)
{
    options.setProperty ("fileType", "memory", nullptr);
    options.setProperty ("vstTail", 0, nullptr);
    ScriptedPlugIn plugIn (1000, 4800, 0);

    juce::String outcome;
    auto conversion = setUp (plugIn, outcome);
    ASSERT_EQ (outcome, "");
    EXPECT_TRUE (conversion->altered);
    EXPECT_EQ (conversion->outputChannels, 2) << "a plug-in gets at least two channels";

    const int frames = conversion->runAndWait (nullptr);
    auto result = conversion->getMemoryResult();
    ASSERT_NE (result, nullptr);

    // Block 1 (512 frames) is dropped whole; block 2 is written from its frame 488: the first
    // written frame is the plug-in's frame 1000.
    EXPECT_FLOAT_EQ (result->getSample (0, 0), 1000.0e-5f);
    // After the source the plug-in renders the 1000 frames it held back, so the sound is whole:
    // 4800 + 1000 frames rendered (12 blocks read), the last one the plug-in's frame 5799.
    EXPECT_EQ (frames, 4800);
    EXPECT_EQ (plugIn.counter, 12 * 512);
    EXPECT_FLOAT_EQ (result->getSample (1, frames - 1), (float) (4800 + 1000 - 1) * 1.0e-5f);
}

TEST_F (PlugInFixture, ThePlugInTailEndsAtTheFirstSilentBlock)
{
    options.setProperty ("vstTail", 2, nullptr);
    ScriptedPlugIn plugIn (0, 4800, 24000);   // rings for 0.5 s after the source

    juce::String outcome;
    auto conversion = setUp (plugIn, outcome);
    ASSERT_EQ (outcome, "");
    const int frames = conversion->runAndWait (nullptr);
    EXPECT_GE (frames, 4800 + 24000);
    EXPECT_LE (frames, 4800 + 24000 + 2 * 512) << "the 2 s tail stops once a block is silent";
}

TEST_F (PlugInFixture, CrashToStereoFoldsAWideSourceToTwoOutputs)
{
    options.setProperty ("crashToStereo", true, nullptr);
    ScriptedPlugIn plugIn (0, 480, 0);

    qltest::LogCapture log;
    juce::String outcome;
    auto conversion = setUp (plugIn, outcome, 6, 480);
    ASSERT_EQ (outcome, "");
    EXPECT_EQ (conversion->channelsToProcess, 6);
    EXPECT_EQ (conversion->outputChannels, 2);
    EXPECT_TRUE (log.contains ("Crashing to Stereo"));
    EXPECT_TRUE (conversion->modified);

    // A sound that goes through plug-ins cannot be referenced in place.
    juce::String reason;
    EXPECT_FALSE (conversion->checkSource (folders.source.getFullPathName(), reason));
    EXPECT_EQ (reason, "Active PlugIns");
}
}
