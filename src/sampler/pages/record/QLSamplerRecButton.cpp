/*
 * Draws a toggle button as one filled icon whose shape follows the stems mode and whose colour
 * follows the toggle state. Both icons are loaded and scaled once at construction; setStemsMode()
 * then only switches a pointer and two colours, which paintButton() reads.
 */
#include "sampler/pages/record/QLSamplerRecButton.h"

#include "app/branding/QLCustomization.h"

namespace
{
juce::Path qlRecordIcon (const juce::String& name)
{
    auto path = QLCustomization::getInstance()->getPath (name);
    if (! path.isEmpty())
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, 25.0f, 25.0f, true));
    return path;
}
}

QLSamplerRecButton::QLSamplerRecButton (const juce::String& name)
    : juce::Button (name),
      plainIcon (qlRecordIcon ("samplerrec")),
      stemsIcon (qlRecordIcon ("samplerrecstems"))
{
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTooltip ("Record audition stream to disk");
    // Gives the two colours their first values; without this call the icon would be filled with
    // transparent black.
    setStemsMode (false);
}

void QLSamplerRecButton::setStemsMode (bool stems)
{
    stemsMode = stems;
    onColour = juce::Colour (stems ? 0xffba3916 : 0xffff3e09);
    offColour = juce::Colour (stems ? 0xffc3c36f : 0xff757575);
    currentIcon = stems ? &stemsIcon : &plainIcon;
    repaint();
}

void QLSamplerRecButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (plainIcon.isEmpty())
        return;
    g.setColour (getToggleState() ? onColour : offColour);
    g.fillPath (*currentIcon);
}
