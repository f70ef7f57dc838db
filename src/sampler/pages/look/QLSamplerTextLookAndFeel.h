#pragma once

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

/** The sampler's text look: knobs drawn as a box holding their value text, flat yellow-lit
    toggles in the mono typeface, square tick boxes, and its combo box and list colours. One
    shared instance. Message thread only. */
class QLSamplerTextLookAndFeel : public QLDefaultLookAndFeel
{
public:
    static QLSamplerTextLookAndFeel& getInstance();

    QLSamplerTextLookAndFeel();
    ~QLSamplerTextLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The value text of a text knob in the box (x + 1, y + 1, width - 2, height - 2); with the
        box or without it (the drag-text look). Nothing when the box is 4 pixels high or less. */
    static void drawValueText (juce::Graphics&, int x, int y, int width, int height, juce::Slider&, bool withBox,
                               juce::Colour textColour);
};
