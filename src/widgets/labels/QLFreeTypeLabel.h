#pragma once

#include "QLJuce.h"

/** A static label that draws one line of text as a filled outline of a given typeface (the
    program's FreeType faces), centred at its natural size and cut at the label's edges. It never
    takes clicks or focus: the components below it get them. Its colour is its own
    Label::textColourId when set, else the look-and-feel's. The owner sets its size and makes a
    new label for another text. */
class QLFreeTypeLabel : public juce::Component
{
public:
    QLFreeTypeLabel (juce::Typeface::Ptr typeface, const juce::String& text);

    const juce::Path& getOutline() const noexcept            { return outline; }
    juce::Rectangle<float> getOutlineBounds() const noexcept  { return outlineBounds; }

    void paint (juce::Graphics&) override;

private:
    juce::Path outline;
    juce::Rectangle<float> outlineBounds;

    JUCE_DECLARE_NON_COPYABLE (QLFreeTypeLabel)
};
