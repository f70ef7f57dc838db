#include "app/smallcomponents/OutputDeviceSelector.h"

#include "audition/player/QLAudioPlayer.h"

OutputDeviceSelector::OutputDeviceSelector()
    : OutputDeviceSelector (QLAudioPlayer::getInstance()->getAudioDeviceManager())
{
}

OutputDeviceSelector::OutputDeviceSelector (juce::AudioDeviceManager* deviceManager)
{
    jassert (deviceManager != nullptr);   // ReWire is the output: there is no card to choose
    if (deviceManager == nullptr)
        return;

    // No inputs, up to one stereo pair of outputs, no MIDI; the sample rate and buffer size stay
    // behind the "advanced" button so the box keeps to the device and its outputs.
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 0, 0, 2,
                                                                      false, false, true, true);
    selector->setItemHeight (24);
    addAndMakeVisible (*selector);
}

OutputDeviceSelector::~OutputDeviceSelector() = default;

void OutputDeviceSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd3d3d3));
}

void OutputDeviceSelector::resized()
{
    if (selector != nullptr)
        selector->setBounds (getLocalBounds());
}
