#pragma once

#include "QLJuce.h"

/** Word-wrapped text in one font, laid out for the component's width (or, before it has one,
    100 pixels) and drawn in the label text colour (juce::Label::textColourId). Owned by the
    panel that shows it. */
class QLTextLabelComponent : public juce::Component
{
public:
    QLTextLabelComponent (const juce::String& text, int fontHeight, int fontStyleFlags, int justificationFlags);

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept  { return text; }
    void setTextColour (juce::Colour colour);

    const juce::TextLayout& getLayout() const noexcept  { return layout; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    void relayout (float width);

    juce::String text;
    juce::Font font;
    juce::Justification justification;
    juce::AttributedString attributed;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE (QLTextLabelComponent)
};
