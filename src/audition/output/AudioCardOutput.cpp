#include "audition/output/AudioCardOutput.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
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
    bool systemDevices = false;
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
        systemDevices = true;
    }

    // A device that does not open is a state of the machine, not of the program: its error is
    // told below, when the Null device takes its place.
    auto saved = application->getXmlPreference ("audioDeviceSetup");
    const auto error = deviceManager.initialise (0, 2, saved.get(), true, {}, nullptr);

    deviceManager.addAudioCallback (&processorPlayer);
    deviceManager.addChangeListener (this);

    if (systemDevices && ! deviceRuns())
        goOnWithTheNullDevice (error);
    return {};
}

bool AudioCardOutput::deviceRuns()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->getCurrentSampleRate() > 0.0;
}

void AudioCardOutput::goOnWithTheNullDevice (const juce::String& error)
{
    // Told here, once: every sound chosen on a device that does not run would be refused with a
    // box of its own, each in the way of the list behind it.
    auto name = deviceManager.getAudioDeviceSetup().outputDeviceName;
    if (name.isEmpty())
        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
            name = type->getDeviceNames (false)[type->getDefaultDeviceIndex (false)];
    const auto device = name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("of the system");
    const auto why = error.isNotEmpty() ? " (" + error + ")" : juce::String();
    juce::Logger::writeToLog ("Output device " + device + " does not run" + why + ": playing into the Null device");

    deviceManager.setCurrentAudioDeviceType ("Null", true);
    QLAlertPresenter::current().show ({ "Output Device Error",
                                        "The output device " + device + " cannot be opened" + why + ". Sounds play into the Null "
                                        "device, which gives no sound, until another device is chosen in Quillon > Setup Output Device.",
                                        {}, QLAlert::Icon::warning });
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
