/*
 * Paints a linear slider in one of two ways, chosen by its style: TwoValueHorizontal gets a track,
 * a selected span and two thumbs, and other styles get a framed bar filled up to the value.
 */
#include "sampler/pages/look/QLSamplerStepSliderLookAndFeel.h"

QLSamplerStepSliderLookAndFeel& QLSamplerStepSliderLookAndFeel::getInstance()
{
    static QLSamplerStepSliderLookAndFeel instance;
    return instance;
}

void QLSamplerStepSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                       float minSliderPos, float maxSliderPos,
                                                       const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    const float fx = (float) x, fy = (float) y, w = (float) width, h = (float) height;
    const bool enabled = slider.isEnabled();

    if (style != juce::Slider::TwoValueHorizontal)
    {
        g.setColour (juce::Colour (0xff526c96));
        // sliderPos is a pixel coordinate, not a proportion: with x = 10 and sliderPos = 60 the
        // fill is 50 wide.
        g.fillRect (fx, fy, sliderPos - fx, h);
        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId).withMultipliedAlpha (0.5f));
        g.drawRect (slider.getLocalBounds(), 1);
        return;
    }

    g.setColour (slider.findColour (juce::Slider::trackColourId).withMultipliedAlpha (enabled ? 1.0f : 0.3f));
    g.fillRect (fx, fy + 0.4f * h, w, 0.2f * h);

    const float alpha = ! enabled ? 0.5f : (slider.isMouseOverOrDragging() ? 1.0f : 0.8f);
    g.setColour (juce::Colour (0xff526c96).withAlpha (alpha));
    g.fillRect (minSliderPos, fy + 0.4f * h, maxSliderPos - minSliderPos, 0.2f * h);

    // A height of 20 puts the thumbs between 2 and 18. The lift is capped at 0.3 of the height, so
    // at height 10 the top is 0 and not above the slider.
    const float top = fy + 0.3f * h - juce::jmin (0.3f * h, 4.0f), bottom = fy + 0.9f * h;
    juce::Path thumbs;
    // The upright edges stand on the values and the bodies lean outwards by 7 pixels, so two equal
    // values still show both thumbs.
    thumbs.addTriangle (minSliderPos, top, minSliderPos - 7.0f, bottom, minSliderPos, bottom);
    thumbs.addTriangle (maxSliderPos, top, maxSliderPos, bottom, maxSliderPos + 7.0f, bottom);
    g.setColour (slider.findColour (juce::Slider::thumbColourId).withAlpha (alpha));
    g.fillPath (thumbs);
    g.setColour (juce::Colours::black.withAlpha (enabled ? 0.7f : 0.35f));
    g.strokePath (thumbs, juce::PathStrokeType (0.3f));
}
