#pragma once

#include "QLJuce.h"

#include <memory>

/** The audio output chooser that the content's "Setup Output Device" command shows in a call-out
    box: JUCE's device selector over the audition player's device manager, outputs only (at most
    one stereo pair), no MIDI, advanced settings behind a button. Lives only while its box is
    shown; the box owns it. Without a sound-card device manager (ReWire output) it stays empty. */
class OutputDeviceSelector : public juce::Component
{
public:
    OutputDeviceSelector();
    /** The same selector over a given device manager (tests and callers that hold their own). */
    explicit OutputDeviceSelector (juce::AudioDeviceManager* deviceManager);
    ~OutputDeviceSelector() override;

    juce::AudioDeviceSelectorComponent* getSelector() const noexcept  { return selector.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;

    JUCE_DECLARE_NON_COPYABLE (OutputDeviceSelector)
};
