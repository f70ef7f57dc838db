#pragma once

#include "QLJuce.h"

/** A rounded, pale-yellow note with a short message (the spell checker shows one over its
    view): the text in JUCE's default font, laid out for up to 2000 pixels, with 20 pixels of room
    on every side; the note sizes itself to that. Make a new one for another message. */
class QLNotificationMessage : public juce::Component
{
public:
    explicit QLNotificationMessage (const juce::String& message);

    /** The union of the laid-out lines' bounds (empty lines do not count). */
    juce::Rectangle<float> getTextBounds() const noexcept  { return textBounds; }

    void paint (juce::Graphics&) override;

private:
    juce::AttributedString text;
    juce::TextLayout layout;
    juce::Rectangle<float> textBounds;

    JUCE_DECLARE_NON_COPYABLE (QLNotificationMessage)
};
