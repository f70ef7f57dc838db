/*
 * Sets up a knob from its parameter's table row and translates between the knob's 0..1 and the
 * parameter's own values. The constructor looks the row up first, since the steps, default and
 * drawing hints all come from it. Value texts are made from the converted parameter value, not
 * from the knob position.
 */
#include "sampler/pages/slider/QLSamplerSlider.h"

namespace
{
bool isRotaryStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
           || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}
}

QLSamplerSlider::QLSamplerSlider (const juce::String& parameterId, juce::Slider::SliderStyle style)
    : juce::Slider (style, juce::Slider::NoTextBox)
{
    setName (parameterId);
    row = findSamplerParameterInfo (parameterId);

    if (isRotaryStyle (style))
        setRotaryParameters (arcStart, arcEnd, true);

    // A one-step row is never bound to a knob; it would divide by zero, so it stays continuous.
    const double interval = row.numSteps >= 2 ? (double) (1.0f / (float) (row.numSteps - 1)) : 0.0;
    // Five steps give an interval of 0.25, so the knob stops at 0, 0.25, 0.5, 0.75 and 1. The
    // range is set before the value so that the default is fitted to these steps.
    setRange (0.0, 1.0, interval);

    // An unknown id yields a row with an empty id, which has no default to convert.
    normalisedDefault = row.id.empty() ? 0.0 : (double) samplerParameterToNormalised (row, row.defaultValue);
    setValue (normalisedDefault, juce::sendNotificationAsync);
    setDoubleClickReturnValue (true, normalisedDefault);

    readout = row.showValueOnKnob;
    // The knob is drawn from a cached image, so a change in its look appears only after a
    // repaint().
    setBufferedToImage (true);

    if (style != juce::Slider::RotaryHorizontalVerticalDrag)
    {
        setColour (juce::Slider::trackColourId, juce::Colours::black);
        setColour (juce::Slider::thumbColourId, juce::Colour (0xfffaee8c));
    }
    else
    {
        setColour (juce::Slider::backgroundColourId, juce::Colour (0xff303030));
    }
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));

    centredArc = isSamplerParameterCentred (row);
}

QLSamplerSlider::~QLSamplerSlider() = default;

void QLSamplerSlider::setParameterValue (float value, juce::NotificationType notification)
{
    setValue ((double) value, notification);
}

float QLSamplerSlider::toParameterValue (double value) const
{
    return samplerParameterFromNormalised (row, (float) value);
}

juce::String QLSamplerSlider::getTextFromValue (double value)
{
    return samplerParameterValueText (row, toParameterValue (value));
}

void QLSamplerSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (rightClickHandler)
            rightClickHandler (e);
        // Returning here keeps a right press from starting a drag, whether or not a handler is
        // set.
        return;
    }
    juce::Slider::mouseDown (e);
}
