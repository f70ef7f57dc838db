#pragma once

#include "QLJuce.h"

/**
    The pitch panel's "BEND" / "SCRUB" switch: a button that toggles on every click, drawn as a
    pill whose active half is highlighted (off: BEND, on: SCRUB). The owner binds its state to
    "layer_scrub". Message thread only.
*/
class QLScrubToggleButton : public juce::Button   // a Button is already a SettableTooltipClient
{
public:
    explicit QLScrubToggleButton (const juce::String& name);
    ~QLScrubToggleButton() override;

    /** The colours of the painted state. */
    static juce::Colour highlightColour (bool mouseOver);
    static juce::Colour darkTextColour (bool mouseOver);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Path bendText, scrubText;

    JUCE_DECLARE_NON_COPYABLE (QLScrubToggleButton)
};
