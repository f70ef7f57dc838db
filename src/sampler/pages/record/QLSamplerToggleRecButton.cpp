/*
 * Turns mouse presses into writes of 0 or 1 to the bound value, with a timer started on the press
 * telling a click from a hold. The release inverts whatever value it finds, which serves both
 * gestures.
 */
#include "sampler/pages/record/QLSamplerToggleRecButton.h"

#include "app/branding/QLCustomization.h"

QLSamplerToggleRecButton::QLSamplerToggleRecButton (const juce::String& parameterId)
    : SamplerValue (parameterId), id (parameterId)
{
    setName (parameterId);
    value.addListener (this);
    setWantsKeyboardFocus (false);

    symbol = QLCustomization::getInstance()->getPath ("recbullseye");
    jassert (! symbol.isEmpty());
    if (! symbol.isEmpty())
        symbol.applyTransform (symbol.getTransformToScaleToFit (0.0f, 0.0f, 15.0f, 15.0f, true));
}

QLSamplerToggleRecButton::~QLSamplerToggleRecButton()
{
    stopTimer();
    value.removeListener (this);
}

void QLSamplerToggleRecButton::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (getFloatValue() > 0.5f ? 0xffff0000 : 0xffd3d3d3));
    g.fillPath (symbol);
}

void QLSamplerToggleRecButton::mouseDown (const juce::MouseEvent&)
{
    startTimer (holdMilliseconds);
}

void QLSamplerToggleRecButton::timerCallback()
{
    // JUCE timers repeat, so stopping here gives one tick per press. From 0, a hold becomes 1 here
    // and mouseUp() returns it to 0.
    stopTimer();
    setValue (1.0f);
}

void QLSamplerToggleRecButton::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
    setValue (getFloatValue() > 0.5f ? 0.0f : 1.0f);
}

void QLSamplerToggleRecButton::valueChanged (juce::Value&)
{
    getFloatValue();
    repaint();
}
