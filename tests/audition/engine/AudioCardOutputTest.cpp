/*
 * Runs an AudioCardOutput on the Null test device: opening it, attaching a source through
 * QLAudioSourceProcessor, detaching it, and changing the device setup while it is open. Blocks and
 * change messages arrive asynchronously, so the tests poll for them with waitUntil. The
 * environment is built before the output because its constructor stores the preference that names
 * the device.
 */
#include "AuditionTestSupport.h"

#include "audition/output/AudioCardOutput.h"
#include "audition/output/QLAudioSourceProcessor.h"

namespace
{
class QLCountingTestSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double rate) override  { preparedRate = rate; }
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        info.clearActiveBufferRegion();
        blocks++;
    }
    // Atomic because the device callback increments it while the test polls it.
    std::atomic<int> blocks { 0 };
    double preparedRate = 0.0;
};
}

TEST (AudioCardOutput, OpensTheDefaultDeviceWithTwoOutputsAndAttachesProcessors)
{
    auditiontest::AuditionEnvironment environment;
    AudioCardOutput output;
    EXPECT_EQ (output.start(), "");

    auto* device = output.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_EQ (output.getOutputSampleRate(), 48000.0);
    EXPECT_EQ (output.getOutputName(), "Null Output");
    EXPECT_FALSE (output.hasSource());

    QLCountingTestSource source;
    QLAudioSourceProcessor processor (&source);
    std::atomic<int> announced { 0 };
    processor.blockRendered.connect ([&] (int n) { announced = n; });
    output.setSource (&processor);
    EXPECT_TRUE (output.hasSource());
    EXPECT_TRUE (output.isAttached());
    EXPECT_EQ (source.preparedRate, 48000.0);
    // A fourth block means that earlier callbacks have completed, so the block size has been
    // announced by the time it is compared.
    EXPECT_TRUE (qltest::waitUntil ([&] { return source.blocks.load() > 3; }));
    EXPECT_EQ (announced.load(), 512);

    // The source and processor are declared after the output and are destroyed before it, so they
    // are detached here while they still exist.
    output.removeSource();
    EXPECT_FALSE (output.hasSource());
    output.close();
    EXPECT_EQ (output.getOutputSampleRate(), 0.0);
}

TEST (AudioCardOutput, ADeviceChangeLogsItAndTheStateXml)
{
    auditiontest::AuditionEnvironment environment;
    qltest::LogCapture log;
    AudioCardOutput output;
    output.start();
    // Drops what start() logged, so a match below can come only from the change.
    log.clear();

    auto setup = output.getDeviceManager().getAudioDeviceSetup();
    setup.bufferSize = 512;
    setup.outputChannels.setRange (0, 1, true);
    setup.outputChannels.setRange (1, 1, false);
    // With the default flag set, JUCE would pick the channels itself and ignore the mask that
    // leaves just channel 0 on.
    setup.useDefaultOutputChannels = false;
    output.getDeviceManager().setAudioDeviceSetup (setup, true);

    EXPECT_TRUE (qltest::waitUntil ([&] { return log.contains ("Audio Hardware Changed"); }));
    EXPECT_TRUE (log.contains ("DEVICESETUP"));
    output.close();
}

TEST (QLAudioSourceProcessor, NamesItselfAndItsChannelsFromOne)
{
    QLAudioSourceProcessor processor (nullptr);
    EXPECT_EQ (processor.getName(), "AudioSource wrapper");
    EXPECT_EQ (processor.getOutputChannelName (0), "1");
    EXPECT_EQ (processor.getInputChannelName (4), "5");
}
