/*
 * Sets one text colour for labels, toggles, highlighted editor text and slider tracks, and draws
 * tick boxes and horizontal slider thumbs itself. The default constructor passes white to the
 * other one. The track colour set there comes back as the tint of the thumb, whose left edge comes
 * from thumbLeftFor.
 */
#include "app/smallcomponents/QLContentLookAndFeel.h"

QLContentLookAndFeel::QLContentLookAndFeel()
    : QLContentLookAndFeel (juce::Colours::white)
{
}

QLContentLookAndFeel::QLContentLookAndFeel (juce::Colour interfaceTextColour)
{
    setColour (juce::Label::textColourId, interfaceTextColour);
    setColour (juce::ToggleButton::textColourId, interfaceTextColour);
    setColour (juce::TextEditor::highlightedTextColourId, interfaceTextColour);
    // drawLinearSliderThumb looks this colour up through the slider, so a slider with a track
    // colour of its own overrides it.
    setColour (juce::Slider::trackColourId, interfaceTextColour);
}

void QLContentLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                        bool ticked, bool, bool, bool)
{
    // The box's state is its colour alone: a ticked box is tinted orange and carries no tick,
    // and hovering or pressing changes nothing.
    const float side = w * 0.7f;
    // The side is seven tenths of the width and the box is centred in the height: with w 20 and h
    // 24 the side is 14 and the box starts 5 below y.
    const juce::Rectangle<float> box (x, y + (h - side) * 0.5f, side, side);

    auto top = juce::Colour::fromString ("ff878a92");
    auto bottom = juce::Colour::fromString ("ff4e525a");
    if (ticked)
    {
        // At 70 per cent opacity the grey gradient still shows through the orange.
        const auto orange = juce::Colour (0xffffa500).withAlpha (0.7f);
        top = top.overlaidWith (orange);
        bottom = bottom.overlaidWith (orange);
    }

    g.setGradientFill (juce::ColourGradient (top, 0.0f, box.getY(), bottom, 0.0f, side, false));
    g.fillRect (box);
    g.setColour (juce::Colours::black);
    g.drawRect (box, 1.0f);
}

int QLContentLookAndFeel::thumbLeftFor (float sliderPos, float minSliderPos, float maxSliderPos, int width)
{
    // Half the thumb's 30 pixels come off the position to centre it there: position 100 gives 85,
    // while position 10 with minimum 0 would give -5 and is held at 0.
    auto left = juce::jmax ((int) minSliderPos, (int) (sliderPos - 15.0f));
    const auto limit = (int) ((float) width - maxSliderPos);
    if (left + 15 > limit)
        left = limit - 15;
    return left;
}

void QLContentLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int, int, int width, int height,
                                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                                  juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the audition strip's horizontal sliders carry a thumb; the vertical ones are bars.
    if (style != juce::Slider::LinearHorizontal)
        return;

    const int thumbHeight = juce::jmin (height, 20);
    const float top = (float) (height - thumbHeight) * 0.5f;
    const int left = thumbLeftFor (sliderPos, minSliderPos, maxSliderPos, width);

    drawGlassLozenge (g, (float) left, top + 1.0f, 30.0f, (float) thumbHeight - 2.0f,
                      slider.findColour (juce::Slider::trackColourId), 2.0f, 4.0f,
                      false, false, false, false);

    // Three grip lines, each a dark line with a light one beside it.
    const int y1 = (int) (top + 3.0f);
    for (int n = 1; n >= -1; --n)
    {
        const int gx = left + 15 + 4 * n;
        g.setColour (juce::Colours::black.withAlpha (0.15f));
        g.drawVerticalLine (gx, (float) y1, (float) (y1 + thumbHeight - 6));
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.drawVerticalLine (gx - 1, (float) y1, (float) (y1 + thumbHeight - 6));
    }
}
