/*
 * Draws a two-part switch as one pill and lets the Button base class keep the state. The
 * constructor turns both labels into outlines once, and paintButton picks the colours of each half
 * and its label from the toggle state.
 */
#include "sampler/presets/widgets/QLScrubToggleButton.h"

#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

QLScrubToggleButton::QLScrubToggleButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    // The registry forgets its faces when its last holder lets go: held until the outlines are made.
    const auto registry = QLFreeType::getInstance();
    if (! QLProgramFonts::registerTinyFont())
        jassertfalse;   // the labels are drawn in the default font
    bendText = QLProgramFonts::tinyTextOutline ("BEND", 7.0f, 11.0f);
    scrubText = QLProgramFonts::tinyTextOutline ("SCRUB", 7.0f, 11.0f);
}

QLScrubToggleButton::~QLScrubToggleButton() = default;

juce::Colour QLScrubToggleButton::highlightColour (bool mouseOver)
{
    const juce::Colour highlight (0xff577076);
    return mouseOver ? highlight.brighter (0.3f) : highlight;
}

juce::Colour QLScrubToggleButton::darkTextColour (bool mouseOver)
{
    return mouseOver ? juce::Colours::black : juce::Colour (0xff151515);
}

// The unnamed last argument is the pressed state, which changes nothing in the drawing.
void QLScrubToggleButton::paintButton (juce::Graphics& g, bool mouseOver, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool on = getToggleState();
    const juce::Colour dark (0xff3f4342), lightText (0xffc7c7c7);

    juce::Path bendHalf;
    bendHalf.addRoundedRectangle (1.0f, 1.0f, (w - 2.0f) / 2.0f, h - 2.0f, 8.0f, 8.0f, true, false, true, false);
    auto scrubHalf = bendHalf;
    // Half a turn about the centre makes the right half from the left, rounded corners outwards:
    // at width 72 the left spans 1 to 36 and the right 36 to 71.
    scrubHalf.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, w / 2.0f, h / 2.0f));

    g.setColour (on ? dark : highlightColour (mouseOver));
    g.fillPath (bendHalf);
    g.setColour (on ? highlightColour (mouseOver) : dark);
    g.fillPath (scrubHalf);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 2.0f, h - 2.0f, 8.0f, 1.0f);

    g.setColour (on ? lightText : darkTextColour (mouseOver));
    // Both label offsets are fixed and do not follow the width, so another button size needs other
    // offsets.
    g.fillPath (bendText, juce::AffineTransform::translation (2.0f, 0.0f));
    g.setColour (on ? darkTextColour (mouseOver) : lightText);
    g.fillPath (scrubText, juce::AffineTransform::translation (35.0f, 0.0f));
}
