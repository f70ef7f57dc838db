/*
 * Paints the sampler's buttons, toggles, knobs and bar sliders from fixed colours, with sizes
 * mostly taken as fractions of the component, while the colours set in the constructor serve the
 * popup menus and tooltips that JUCE draws itself. A knob goes from knobGeometry, which turns size
 * and position into a radius and angle, to drawRotarySlider, which layers box, arcs, disc and
 * pointer in that order. Knobs and bars both ask hasCentredArc where their fill starts. Captions,
 * popup text and knob values take their font from the shared QLSamplerFonts object.
 */
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/pages/theme/QLSamplerSliderFlags.h"

namespace
{
// The font is returned by value, so it stays valid after the temporary reference to the fonts
// object is released.
juce::Font defaultLookTypeface (float pointHeight)
{
    return QLSamplerFonts::getInstance()->ralewayBoldTypeface.withPointHeight (pointHeight);
}

/** A bar of the split bar slider: the whole rectangle in `gap`, then a strip on each side of a
    two-pixel gap along the bar's middle in `colour`. */
void drawSplitBar (juce::Graphics& g, juce::Rectangle<float> bar, bool horizontal, juce::Colour colour, juce::Colour gap)
{
    // The gap colour goes down first and the strips then cover all but the middle. A horizontal
    // bar from y 0 to 20 has its middle at 10, giving strips 0 to 9 and 11 to 20. A bar less than
    // two pixels thick gets empty strips and shows the gap colour alone.
    g.setColour (gap);
    g.fillRect (bar);
    g.setColour (colour);
    if (horizontal)
    {
        const float mid = bar.getCentreY();
        g.fillRect (bar.withBottom (mid - 1.0f));
        g.fillRect (bar.withTop (mid + 1.0f));
    }
    else
    {
        const float mid = bar.getCentreX();
        g.fillRect (bar.withRight (mid - 1.0f));
        g.fillRect (bar.withLeft (mid + 1.0f));
    }
}
}

QLDefaultLookAndFeel& QLDefaultLookAndFeel::getInstance()
{
    // A function-local static is built on the first call, and the language guarantees a single
    // construction.
    static QLDefaultLookAndFeel instance;
    return instance;
}

QLDefaultLookAndFeel::QLDefaultLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff333333));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff111111));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffcccccc));
    setColour (0x1000af0, juce::Colour (0xff222222));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffdddddd));
    setColour (0x1000541, juce::Colour (0xffd3d3d3));
}

QLDefaultLookAndFeel::~QLDefaultLookAndFeel() = default;

bool QLDefaultLookAndFeel::hasCentredArc (const juce::Slider& slider) noexcept
{
    // Slider and the flags class are unrelated types, so this is a cast across to another base of
    // the same object. The pointer form yields null for a plain slider instead of throwing, which
    // a noexcept function could not let out.
    auto* flags = dynamic_cast<const QLSamplerSliderFlags*> (&slider);
    return flags != nullptr && flags->hasCentredArc();
}

bool QLDefaultLookAndFeel::hasReadout (const juce::Slider& slider) noexcept
{
    auto* flags = dynamic_cast<const QLSamplerSliderFlags*> (&slider);
    return flags != nullptr && flags->hasReadout();
}

juce::Point<float> QLDefaultLookAndFeel::Knob::pointerEnd (float knobRadius) const noexcept
{
    // Angles run clockwise from twelve o'clock and y grows downwards, hence sine for x and minus
    // cosine for y. With radius 50 and knobRadius 31.5 the reach is 25.2: angle 0 ends at (50,
    // 24.8), a quarter turn at (75.2, 50). Using radius as both centre coordinates relies on the
    // centre knobGeometry sets.
    return { radius + 0.8f * knobRadius * std::sin (angle), radius - 0.8f * knobRadius * std::cos (angle) };
}

QLDefaultLookAndFeel::Knob QLDefaultLookAndFeel::knobGeometry (int width, int height, float position, float startAngle,
                                                               float endAngle) noexcept
{
    Knob k;
    // A 60 by 80 area gives radius 30, thickness 6 and centre (30, 30), so spare room on the
    // longer side is left at the right or bottom.
    k.radius = juce::jmin ((float) width / 2.0f, (float) height / 2.0f);
    k.thickness = 0.2f * k.radius;
    // Position is a proportion from 0 to 1. With JUCE's default sweep of 1.2 pi to 2.8 pi,
    // position 0.5 gives 2 pi, which points straight up.
    k.angle = startAngle + position * (endAngle - startAngle);
    k.centre = { k.radius, k.radius };
    return k;
}

void QLDefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds();
    // The background colour passed in is ignored, so setting a button's own colour does not change
    // this drawing.
    g.setColour (juce::Colour (button.isEnabled() ? 0xff323232 : 0xff484848));
    g.fillRect (bounds);
    g.setColour (juce::Colour (0xff505050));
    g.drawRect (bounds, 1);
    // Pressed is tested before highlighted, because a pressed button is usually under the mouse
    // too and should darken, not lighten.
    if (down)
        g.setColour (juce::Colour (0x11000000)), g.fillRect (bounds);
    else if (highlighted)
        g.setColour (juce::Colour (0x11ffffff)), g.fillRect (bounds);
}

void QLDefaultLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (defaultLookTypeface (14.0f));
    g.setColour (juce::Colour (button.isEnabled() ? 0xffaaaaaa : 0xff666666));
    // The caption is the component's name, not its button text; calling setButtonText alone leaves
    // it unchanged.
    g.drawText (button.getName(), button.getLocalBounds(), juce::Justification::centred, true);
}

void QLDefaultLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // At 40 by 40 pixels s is 20, stroke 4, unit 2 and ring 10.
    const float s = juce::jmin ((float) button.getWidth(), (float) button.getHeight()) / 2.0f;
    const float stroke = 0.2f * s;
    const float unit = (float) button.getWidth() / 20.0f;
    const float ring = s - stroke - 3.0f * unit;

    juce::Path arc;
    // Rotating by pi centres the arc on the bottom. It covers 5 of about 6.28 radians, which
    // leaves an opening of some 73 degrees at the top for the upright bar.
    arc.addCentredArc (s, s, ring, ring, juce::MathConstants<float>::pi, -2.5f, 2.5f, true);
    juce::Path symbol;
    // createStrokedPath clears its destination, so the bar has to be added after it. Holding both
    // shapes in one path lets a single shadow and a single fill cover the whole symbol.
    juce::PathStrokeType (stroke, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded).createStrokedPath (symbol, arc);
    symbol.addRoundedRectangle (s - 1.0f, 3.0f * unit, 2.0f, s - 3.0f * unit, 1.0f);

    juce::DropShadow (juce::Colour (0x88000000), 1, {}).drawForPath (g, symbol);
    g.setColour (juce::Colour (button.getToggleState() ? 0xffffffff : 0xff808080));
    g.fillPath (symbol);

    const auto overlay = juce::Rectangle<float> (0.0f, 0.0f, 2.0f * s, 2.0f * s).reduced (unit);
    if (down)
        g.setColour (juce::Colour (0x11000000)), g.fillEllipse (overlay);
    else if (highlighted)
        g.setColour (juce::Colour (0x11ffffff)), g.fillEllipse (overlay);
}

juce::Font QLDefaultLookAndFeel::getPopupMenuFont()
{
    return defaultLookTypeface (12.0f);
}

juce::Font QLDefaultLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return defaultLookTypeface (12.0f);
}

void QLDefaultLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    const auto k = knobGeometry (width, height, position, startAngle, endAngle);
    const float knob = 0.63f * k.radius;
    // With radius 50 the thickness is 10, knob 31.5 and arcRadius about 33.2, so the arc stroke
    // spans roughly 28.2 to 38.2. The disc painted later hides the part inside 31.5, leaving about
    // two thirds of the stroke visible.
    const float arcRadius = k.thickness / 6.0f + knob;

    // The value box is painted first so that the arcs and the knob lie over its upper part; the
    // text sits at its bottom edge to stay clear of them.
    if (slider.getInterval() == 1.0)
    {
        const juce::Rectangle<float> box (0.325f * (float) width + 1.0f, (float) height / 2.0f, 0.35f * (float) width,
                                          (float) height / 2.0f);
        g.setColour (juce::Colour (0xff464646));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (juce::Colour (0xff999999));
        g.setFont (defaultLookTypeface (0.2f * (float) height));
        g.drawText (juce::String (slider.getValue()), box, juce::Justification::centredBottom, true);
    }

    juce::Path track;
    track.addCentredArc (k.centre.x, k.centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff4a4a4a));
    g.strokePath (track, juce::PathStrokeType (k.thickness));

    juce::Path value;
    // The centred arc starts at 0, the top, and subtracting a full turn brings the angle to the
    // same origin. On a 1.2 pi to 2.8 pi sweep, position 0 ends at -0.8 pi on the left, 0.5 draws
    // no length and 1 ends at 0.8 pi on the right. This needs a sweep symmetrical about 2 pi.
    if (hasCentredArc (slider))
        value.addCentredArc (k.centre.x, k.centre.y, arcRadius, arcRadius, 0.0f, 0.0f,
                             k.angle - juce::MathConstants<float>::twoPi, true);
    else
        value.addCentredArc (k.centre.x, k.centre.y, arcRadius, arcRadius, 0.0f, startAngle, k.angle, true);
    g.setColour (juce::Colour (0xffffab00));
    g.strokePath (value, juce::PathStrokeType (k.thickness));

    g.setColour (juce::Colour (0xff000000));
    g.fillEllipse (k.centre.x - knob, k.centre.y - knob, 2.0f * knob, 2.0f * knob);

    // The rim's size equals the disc's diameter less twice the inset, which keeps the two
    // concentric: for radius 50 the inset is 3 and the rim 63 - 6 = 57. Change both together.
    const float inset = k.thickness / 4.0f + 0.5f;
    const float rim = 2.0f * knob - k.thickness / 2.0f - 1.0f;
    g.setColour (juce::Colour (0xff666666));
    g.drawEllipse (k.centre.x - knob + inset, k.centre.y - knob + inset, rim, rim, 1.5f);

    g.setColour (juce::Colour (0xff999999));
    g.drawLine ({ k.centre, k.pointerEnd (knob) }, 1.0f);
}

void QLDefaultLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float, float, const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool horizontal = style == juce::Slider::LinearBar;
    // Slider styles other than the two bar styles draw nothing here, since there is no fallback to
    // the base class.
    if (! horizontal && style != juce::Slider::LinearBarVertical)
        return;

    const juce::Rectangle<float> area ((float) x, (float) y, (float) width, (float) height);
    g.setColour (juce::Colour (0x22000000));
    g.fillRect (area);
    // The transparent gap leaves the faint tint from the fill above showing along the middle.
    drawSplitBar (g, area, horizontal, juce::Colour (0xff2a2a2a), juce::Colours::transparentBlack);

    // sliderPos is a pixel coordinate, and y grows downwards, so a vertical bar fills from its
    // bottom edge.
    const float start = horizontal ? area.getX() : area.getBottom();
    const float middle = horizontal ? area.getCentreX() : area.getCentreY();
    const float from = hasCentredArc (slider) ? middle : start;
    juce::Rectangle<float> value;
    // The position may lie on either side of the starting point, so the ends are sorted to keep
    // the size from going negative. On a centred bar 200 wide starting at x 0, position 60 fills
    // 60 to 100 and position 150 fills 100 to 150.
    if (horizontal)
        value = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (from, sliderPos), area.getY(), juce::jmax (from, sliderPos), area.getBottom());
    else
        value = juce::Rectangle<float>::leftTopRightBottom (area.getX(), juce::jmin (from, sliderPos), area.getRight(), juce::jmax (from, sliderPos));
    drawSplitBar (g, value, horizontal, juce::Colour (0xff888888), juce::Colour (0x55ffffff));

    // The two-pixel thumb is centred on sliderPos and painted last, so it covers the end of the
    // value fill.
    juce::Path thumb;
    if (horizontal)
        thumb.addRectangle (sliderPos - 1.0f, area.getY(), 2.0f, area.getHeight());
    else
        thumb.addRectangle (area.getX(), sliderPos - 1.0f, area.getWidth(), 2.0f);
    juce::DropShadow (juce::Colour (0x88000000), 3, { -1, 0 }).drawForPath (g, thumb);
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (thumb);
}

void QLDefaultLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                  float minSliderPos, float maxSliderPos,
                                                  const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Names the V2 drawing explicitly. The bar drawing above paints its own thumb and does not
    // come through here.
    juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}
