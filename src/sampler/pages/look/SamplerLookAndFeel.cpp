/*
 * Paints knobs, linear sliders, toggles and a spinner from the area and component each call is
 * given, keeping nothing between paints. Knob geometry and the tests for a readout or a centred
 * arc come from static functions of QLDefaultLookAndFeel. getSliderThumbRadius sets the scale of
 * both the slider groove and the thumb, drawToggleButton places the box that drawTickBox paints,
 * and drawProgressBar takes its angles from spinnerArc. The typeface made in the constructor is
 * handed out by getTypefaceForFont.
 */
#include "sampler/pages/look/SamplerLookAndFeel.h"

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

// The font file is registered before FTFont asks for Raleway Bold by name. freeType is declared
// ahead of raleway, so the FreeType reference is taken first and released after this object's hold
// on the typeface.
SamplerLookAndFeel::SamplerLookAndFeel()
    : freeType (QLFreeType::getInstance())
{
    setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    const auto data = QLEmbeddedFonts::get (QLEmbeddedFonts::ralewayBold);
    QLSamplerFonts::registerFontFile (data.bytes, data.size, __LINE__);
    raleway = new FTFont ("Raleway", "Bold", 12);
}

SamplerLookAndFeel::~SamplerLookAndFeel() = default;

// The match is exact and case-sensitive: "raleway" gives the bold face whatever style the font
// asks for, while "Raleway" falls through to the JUCE lookup.
juce::Typeface::Ptr SamplerLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == "raleway")
        return raleway;
    return juce::LookAndFeel_V3::getTypefaceForFont (font);
}

void SamplerLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float position,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    const auto k = QLDefaultLookAndFeel::knobGeometry (width, height, position, startAngle, endAngle);
    const float knob = 0.63f * k.radius;
    // The stroke reaches from knob - thickness / 3 to knob + 2 * thickness / 3. With knob 20 and
    // thickness 6 the arc radius is 21 and the stroke spans 18 to 24; the disc then hides 18 to
    // 20, so both arcs must be stroked before the disc is filled.
    const float arcRadius = k.thickness / 6.0f + knob;
    const bool enabled = slider.isEnabled();

    if (QLDefaultLookAndFeel::hasReadout (slider))
    {
        // In a 40 by 40 knob the box is 14 wide and 20 high at (14, 20), with text 8 points high.
        // It is painted first, so the arcs and the disc lie over it where they meet.
        const juce::Rectangle<float> box (0.325f * (float) width + 1.0f, (float) height / 2.0f, 0.35f * (float) width,
                                          (float) height / 2.0f);
        g.setColour (juce::Colour (0xff464646));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (juce::Colour (0xff999999));
        g.setFont (QLSamplerFonts::getInstance()->ralewayBoldTypeface.withPointHeight (0.2f * (float) height));
        g.drawText (slider.getTextFromValue (slider.getValue()), box, juce::Justification::centredBottom, true);
    }

    juce::Path track;
    track.addCentredArc (k.centre.x, k.centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff4a4a4a));
    g.strokePath (track, juce::PathStrokeType (k.thickness));

    juce::Path value;
    // A centred knob fills from angle 0, straight up, to the pointer. Taking off a full turn maps
    // a pointer at 2 pi to an empty arc, smaller angles to the left and larger ones to the right.
    if (QLDefaultLookAndFeel::hasCentredArc (slider))
        value.addCentredArc (k.centre.x, k.centre.y, arcRadius, arcRadius, 0.0f, 0.0f,
                             k.angle - juce::MathConstants<float>::twoPi, true);
    else
        value.addCentredArc (k.centre.x, k.centre.y, arcRadius, arcRadius, 0.0f, startAngle, k.angle, true);
    g.setColour (juce::Colour (enabled ? 0xffffff57 : 0xff4a4a4a));
    g.strokePath (value, juce::PathStrokeType (k.thickness));

    const juce::Rectangle<float> disc (k.centre.x - knob, k.centre.y - knob, 2.0f * knob, 2.0f * knob);
    if (enabled)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe7e7e7), 0.0f, 0.0f, juce::Colour (0xff848484), 0.0f,
                                                 (float) slider.getHeight(), false));
    else
        g.setColour (juce::Colour (0xff444444));
    g.fillEllipse (disc);

    if (k.radius > 15.0f)
    {
        // The rim's diameter is the disc's less twice the inset, which keeps the two concentric:
        // knob 20 and thickness 6 give an inset of 2 and a rim of 36 in a disc of 40.
        const float inset = k.thickness / 4.0f + 0.5f;
        const float rim = 2.0f * knob - k.thickness / 2.0f - 1.0f;
        g.setColour (juce::Colour (0xff666666));
        g.drawEllipse (disc.getX() + inset, disc.getY() + inset, rim, rim, 1.0f);
    }

    g.setColour (juce::Colour (0xff3a3a3a));
    g.drawLine ({ k.centre, k.pointerEnd (knob) }, 1.0f);
}

// Half the shorter side, capped at 7, plus 2: a 100 by 20 slider gives min (50, 10, 7) + 2 = 9.
// The groove and the thumb both derive their size from this, so a change here resizes them
// together.
int SamplerLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    return juce::jmin (slider.getWidth() / 2, juce::jmin (slider.getHeight() / 2, 7)) + 2;
}

void SamplerLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                     float, const juce::Slider::SliderStyle, juce::Slider& slider)
{
    // A thumb radius of 9 gives a groove 5 thick; in an area 20 high starting at y 0 it runs from
    // 7.5 to 12.5.
    const float thickness = (float) (getSliderThumbRadius (slider) - 4);
    const auto track = slider.findColour (juce::Slider::trackColourId);
    juce::Rectangle<float> groove;
    juce::ColourGradient fill;
    // Both ends are the track colour under translucent black, and the gradient runs across the
    // groove, not along it. Disabling the slider only weakens the dark end, from about 7.5 to 3.5
    // percent black.
    const auto dark = track.overlaidWith (juce::Colour (slider.isEnabled() ? 0x13000000 : 0x09000000));
    const auto light = track.overlaidWith (juce::Colour (0x06000000));
    if (slider.isHorizontal())
    {
        const float cy = (float) y + (float) height * 0.5f;
        groove = { (float) x, cy - thickness * 0.5f, (float) width, thickness };
        fill = juce::ColourGradient (dark, 0.0f, groove.getY(), light, 0.0f, groove.getBottom(), false);
    }
    else
    {
        const float cx = (float) x + (float) width * 0.5f;
        groove = { cx - thickness * 0.5f, (float) y, thickness, (float) height };
        fill = juce::ColourGradient (dark, groove.getX(), 0.0f, light, groove.getRight(), 0.0f, false);
    }
    g.setGradientFill (fill);
    g.fillRoundedRectangle (groove, 5.0f);
    g.setColour (track.withMultipliedAlpha (0.5f));
    g.drawRoundedRectangle (groove, 5.0f, 0.5f);
}

// sliderPos is the thumb's centre along the direction of travel. Styles other than
// LinearHorizontal and LinearVertical get no thumb.
void SamplerLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                float, float, const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float radius = (float) getSliderThumbRadius (slider);
    if (style == juce::Slider::LinearHorizontal)
    {
        // Radius 9 gives a square of 14 with corners of 3.5.
        const float side = 2.0f * (radius - 2.0f);
        const juce::Rectangle<float> thumb (sliderPos - side / 2.0f, (float) y + (float) height / 2.0f - side / 2.0f, side, side);
        g.setColour (juce::Colour (0xff21211c).withAlpha (0.3f));
        g.fillRoundedRectangle (thumb, side / 4.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (thumb, side / 4.0f, 1.0f);
    }
    else if (style == juce::Slider::LinearVertical)
    {
        const juce::Rectangle<float> thumb ((float) x + (float) width / 2.0f - radius, sliderPos - radius / 2.0f,
                                            2.0f * radius, radius);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff88856f), 0.0f, thumb.getY(), juce::Colour (0xff2a2a2a), 0.0f,
                                                 thumb.getBottom(), false));
        g.fillRoundedRectangle (thumb, 2.0f);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillRect (thumb.reduced (2.0f, radius / 2.0f - 1.0f));
    }
}

void SamplerLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const int height = button.getHeight();
    // From 9 up, the text area (height - 8) is at least 1 pixel high and the box side at least 5.
    if (height < 9)
        return;

    const float side = (float) juce::jmin (20, height - 4);
    drawTickBox (g, button, 4.0f, ((float) height - side) * 0.5f, side, side, button.getToggleState(), button.isEnabled(),
                 highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (juce::jmin (15.0f, 0.6f * (float) height));
    // setOpacity replaces the alpha of the current colour, so it has to follow setColour.
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    // With a box side of 20 and a button 120 wide the text starts at 25 and is 93 wide, ending 2
    // pixels short of the right edge.
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<int> ((int) side + 5, 4, button.getWidth() - (int) side - 7, height - 8),
                      juce::Justification::centredLeft, 10);
}

// The passed x and height are ignored: the box sits at x 4 and is a square one pixel smaller than
// w. A caller that needs another x has to move the component or change this method.
void SamplerLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float, float y, float w, float,
                                      bool ticked, bool enabled, bool highlighted, bool down)
{
    const float boxSize = w - 1.0f;
    const juce::Rectangle<float> box (4.0f, y, boxSize, boxSize);

    auto colour = component.findColour (juce::TextButton::buttonColourId)
                      .overlaidWith (juce::Colour (0xffffa500).withAlpha (ticked ? 0.2f : 0.0f))
                      .withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    colour = colour.withMultipliedSaturation (1.3f);
    // Pressed wins over highlighted, so the two contrast steps don't add up.
    if (down)
        colour = colour.contrasting (0.2f);
    else if (highlighted)
        colour = colour.contrasting (0.1f);

    g.setGradientFill (juce::ColourGradient (colour.brighter (0.3f), 0.0f, box.getY(), colour.darker (0.3f), 0.0f,
                                             box.getBottom(), false));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawRoundedRectangle (box.reduced (1.0f), 4.0f, 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (box, 4.0f, 0.5f);

    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);
        const float scale = boxSize / 12.0f;
        // The scale applies before the shift. With boxSize 19 the factor is about 1.58, and the
        // tick runs from about 7.1 to 14.3 across the box.
        tick.applyTransform (juce::AffineTransform::scale (scale).translated (box.getX() + boxSize * 0.25f, box.getY() + boxSize * 0.3f));
        g.setColour (enabled ? juce::Colours::black : juce::Colour (0xff808080));
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }
}

// One cycle takes 3600 ms, one degree of m per 10 ms. The sweep stays at 22.5 degrees for the
// first quarter, grows to 337.5 by the half, then shrinks back. At 1350 ms m is 135 and the arc
// runs from 135 to 315.
SamplerLookAndFeel::SpinnerArc SamplerLookAndFeel::spinnerArc (juce::uint32 milliseconds) noexcept
{
    const float m = (float) ((milliseconds / 10) % 360);
    const float o = m / 360.0f;
    float start = m, end = m + 22.5f;
    if (o >= 0.25f && o < 0.5f)
        end += (4.0f * o - 1.0f) * 315.0f;
    else if (o >= 0.5f)
    {
        // The end now leads by a fixed 337.5 degrees and the start catches up. At m 180 this gives
        // 180 to 517.5, joining the branch above without a jump. Near m 360 the start nears 675,
        // and the rotation of 405 makes that 1080, three full turns, so the wrap to 0 doesn't
        // show.
        end = m + 22.5f + 315.0f;
        start = end - 22.5f - (2.0f - 2.0f * o) * 315.0f;
    }
    return { juce::degreesToRadians (start), juce::degreesToRadians (end), o * 2.25f * juce::MathConstants<float>::pi };
}

void SamplerLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double,
                                          const juce::String& text)
{
    const float side = (float) juce::jmin (width, height);
    const juce::Rectangle<float> square (((float) width - side) / 2.0f, ((float) height - side) / 2.0f, side, side);
    const auto centre = square.getCentre();
    // A 2 pixel stroke reaches 1 pixel outside its path, so this radius just keeps the ring inside
    // the square.
    const float radius = (side - 2.0f) / 2.0f;

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.drawEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, 2.0f);

    // The angles come from the clock and the progress value is ignored, so the speed doesn't
    // depend on how often the bar is repainted.
    const auto arc = spinnerArc (juce::Time::getMillisecondCounter());
    juce::Path moving;
    moving.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, arc.start, arc.end, true);
    moving.applyTransform (juce::AffineTransform::rotation (arc.rotation, centre.x, centre.y));
    g.setColour (juce::Colour (0xffd3d3d3));
    g.strokePath (moving, juce::PathStrokeType (2.0f));

    if (text.isNotEmpty())
    {
        g.setColour (bar.findColour (juce::TextButton::textColourOffId));
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText (text, square, juce::Justification::centred, false);
    }
}
