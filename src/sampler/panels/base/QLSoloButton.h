#pragma once

#include "QLJuce.h"

class FTFont;

/** A small text toggle of the panels (solo, mute and the like): toggles on mouse down, takes no
    keyboard focus, buffered to an image. A vertical gradient from the drawable button colour
    0x1004012 (on) or 0x1004011 (off) to that colour darkened by 0.25, a black outline, and the
    caption in the "Volter (Goldfish)" face at size 9 in 0x1004013 (on) or 0x1004010 (off); the
    owner sets the colours. */
class QLSoloButton : public juce::Button
{
public:
    QLSoloButton (const juce::String& name, const juce::String& caption);
    ~QLSoloButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::String& getCaption() const noexcept  { return text; }

private:
    juce::String text;
    juce::ReferenceCountedObjectPtr<FTFont> captionFont;   // made at the first paint
};
