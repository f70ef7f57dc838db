#pragma once

#include "QLJuce.h"

/** A toggle drawn as a vector icon (optionally followed by a text) on a rounded background that
    turns green while on; fires on mouse down and takes no focus. */
class QLSamplerIconButton : public juce::Button
{
public:
    QLSamplerIconButton (const juce::String& name, const juce::String& text, const juce::Path& icon);

    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Rectangle<float> getIconBounds() const noexcept  { return iconBounds; }

private:
    juce::String text;
    juce::Rectangle<float> iconBounds;
    juce::AffineTransform iconTransform;
    juce::Path icon;
};
