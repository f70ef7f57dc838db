#pragma once

#include "widgets/lookandfeel/QLLookAndFeelBase.h"

/** The look of most of the main content's children (status labels, toggle buttons, the sliders
    of the audition strip): the program's base look with white label text (or the interface text
    colour the content passes), a tick box shown by an orange tint rather than a tick, and a
    glass thumb on horizontal sliders only. Owned by the content, which detaches it from every
    child before the children go. */
class QLContentLookAndFeel : public QLLookAndFeelBase
{
public:
    QLContentLookAndFeel();
    explicit QLContentLookAndFeel (juce::Colour interfaceTextColour);

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;

    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;

    /** The left edge of the 30-pixel thumb for a slider position, kept inside the track: the
        thumb never starts left of the minimum position nor ends right of the maximum one. */
    static int thumbLeftFor (float sliderPos, float minSliderPos, float maxSliderPos, int width);

private:
    JUCE_DECLARE_NON_COPYABLE (QLContentLookAndFeel)
};
