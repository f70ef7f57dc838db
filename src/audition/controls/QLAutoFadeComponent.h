#pragma once

#include "QLJuce.h"

/**
    A labelled slider for a fade-out length in seconds, stepped by 0.01 with increment and
    decrement buttons and shown in a read-only box. The preferences page shows two, for the
    audition and the transfer fade-outs, and refers each one's value to its preference.
*/
class QLAutoFadeComponent : public juce::Component
{
public:
    explicit QLAutoFadeComponent (const juce::String& labelText);

    void setMaximum (double seconds);
    juce::Value getValueObject()  { return slider->getValueObject(); }

    void resized() override;

    juce::Slider& getSlider() noexcept  { return *slider; }
    juce::Label& getLabel() noexcept    { return label; }

    static constexpr int labelWidth = 140;

private:
    juce::Label label;
    juce::String labelText;
    std::unique_ptr<juce::Slider> slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLAutoFadeComponent)
};
