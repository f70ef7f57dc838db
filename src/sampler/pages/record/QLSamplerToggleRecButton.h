#pragma once

#include "QLJuce.h"
#include "sampler/panels/base/SamplerValue.h"

/**
    The slot recorder's round record symbol, bound to its parameter ("record_on"): a click shorter
    than 200 ms latches recording on or off; held longer, it records from the 200 ms mark until it
    is let go. Red while the value is above 0.5, light grey otherwise. The owner binds the value
    to the engine. Message thread only.
*/
class QLSamplerToggleRecButton : public juce::Component,
                                 public SamplerValue,
                                 private juce::Timer,
                                 private juce::Value::Listener
{
public:
    explicit QLSamplerToggleRecButton (const juce::String& parameterId);
    ~QLSamplerToggleRecButton() override;

    static constexpr int holdMilliseconds = 200;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isHoldTimerRunning() const noexcept  { return isTimerRunning(); }
    const juce::Path& getSymbol() const noexcept  { return symbol; }
    /** The hold timer's tick (what 200 ms of holding does). */
    void timerCallback() override;

private:
    void valueChanged (juce::Value&) override;

    juce::Path symbol;
    juce::String id;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerToggleRecButton)
};
