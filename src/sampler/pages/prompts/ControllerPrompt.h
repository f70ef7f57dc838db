#pragma once

#include "QLJuce.h"

#include <functional>

class QLFlexNode;
class QLSamplerAudioProcessor;

/**
    Waits for the user to move a MIDI controller: every 100 ms it takes the engine's last MIDI
    message, and the newest controller message becomes the learned one (notes and other messages
    change nothing), shown with its number and value; "SET" appears once one has been learned.
    "SET" reports (true, the controller number) and "CLEAR" (false, 0) through resultCallback,
    which the creator (the page's controller commands, which show it in a call-out box) installs;
    the prompt stores nothing itself. Message thread only.
*/
class ControllerPrompt : public juce::Component,
                         private juce::Timer,
                         private juce::Button::Listener
{
public:
    /** The engine is not owned and must outlive the prompt; null learns nothing. */
    ControllerPrompt (QLSamplerAudioProcessor* processor, const juce::String& title);
    ~ControllerPrompt() override;

    std::function<void (bool accepted, int controllerNumber)> resultCallback;

    const juce::MidiMessage& getLearned() const noexcept  { return learned; }
    /** What the prompt shows of the learned controller: "Controller #: n", a carriage return,
        "VALUE: v"; empty before one is learned. */
    juce::String getReadout() const;

    juce::TextButton& getSetButton() noexcept    { return setButton; }
    juce::TextButton& getClearButton() noexcept  { return clearButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    QLSamplerAudioProcessor* processor = nullptr;
    juce::String title;
    juce::TextButton setButton { "SET" }, clearButton { "CLEAR" };
    juce::MidiMessage learned;
    QLFlexNode* root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ControllerPrompt)
};
