#include "audition/output/AudioCardOutput.h"

#include "app/preferences/QLApplication.h"
#include "platform/audio/QLNullAudioIODeviceType.h"

AudioCardOutput::AudioCardOutput() = default;

AudioCardOutput::~AudioCardOutput()
{
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&processorPlayer);
}

juce::String AudioCardOutput::start()
{
    auto application = QLApplication::getInstance();
    const auto testDevice = application->getPreference ("testOutputDevice");
    // A test that judges what the program played names the file the Null device records into.
    const auto recording = application->getPreference ("testOutputRecording");
    if (testDevice == "Null")
        deviceManager.addAudioDeviceType (std::make_unique<QLNullAudioIODeviceType> (
            48000.0, true, juce::File::isAbsolutePath (recording) ? juce::File (recording) : juce::File()));
    else if (testDevice == "Null 0 Hz")
        deviceManager.addAudioDeviceType (std::make_unique<QLNullAudioIODeviceType> (0.0));
    else if (testDevice == "Null Manual")
        deviceManager.addAudioDeviceType (std::make_unique<QLNullAudioIODeviceType> (48000.0, false));
    else
    {
        // The system's device types, and after them the Null device, which plays into nothing:
        // a machine without a sound card can choose it and still browse and select sounds (it
        // is the one chosen when no other type has a device).
        deviceManager.getAvailableDeviceTypes();
        deviceManager.addAudioDeviceType (std::make_unique<QLNullAudioIODeviceType> (48000.0));
    }

    auto saved = application->getXmlPreference ("audioDeviceSetup");
    const auto error = deviceManager.initialise (0, 2, saved.get(), true, {}, nullptr);
    jassert (error.isEmpty());
    juce::ignoreUnused (error);

    deviceManager.addAudioCallback (&processorPlayer);
    deviceManager.addChangeListener (this);
    return {};
}

void AudioCardOutput::close()
{
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&processorPlayer);
    deviceManager.closeAudioDevice();
    processorPlayer.setProcessor (nullptr);
}

void AudioCardOutput::setSource (juce::AudioProcessor* processor)
{
    jassert (processor != nullptr);
    processorPlayer.setProcessor (processor);
}

void AudioCardOutput::removeSource()
{
    processorPlayer.setProcessor (nullptr);
}

bool AudioCardOutput::hasSource()   { return processorPlayer.getCurrentProcessor() != nullptr; }
bool AudioCardOutput::isAttached()  { return processorPlayer.getCurrentProcessor() != nullptr; }

double AudioCardOutput::getOutputSampleRate()
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getCurrentSampleRate();
    return 0.0;
}

juce::String AudioCardOutput::getOutputName()
{
    return deviceManager.getAudioDeviceSetup().outputDeviceName;
}

void AudioCardOutput::changeListenerCallback (juce::ChangeBroadcaster*)
{
    juce::Logger::writeToLog ("Audio Hardware Changed");
    if (auto state = deviceManager.createStateXml())
        juce::Logger::writeToLog (state->toString());
}
