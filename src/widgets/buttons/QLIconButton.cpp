/*
 * Draws and lays out a check box with an icon and text, and passes clicks on. resized() fits the
 * icon and stores its transform and bounds; getBoxArea() derives the box from the bounds,
 * getTextArea() derives the text area from the box, and paintButton() draws from all of these.
 * Until a layout gives the icon a size, the box is empty and nothing is painted. A click toggles
 * the state and then reaches buttonClicked(), which emits the signal.
 */
#include "widgets/buttons/QLIconButton.h"

#include <cmath>

QLIconButton::QLIconButton (const juce::String& componentName, const juce::String& buttonText, const juce::Path& path)
    : juce::Button (componentName),
      iconPath (path)
{
    setButtonText (buttonText);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // The button listens to itself: JUCE toggles the state before it calls listeners, so
    // buttonClicked() reads the new one.
    addListener (this);
}

QLIconButton::~QLIconButton()
{
    removeListener (this);
}

void QLIconButton::buttonClicked (juce::Button*)
{
    clicked (getToggleState());
}

void QLIconButton::resized()
{
    const float side = 0.65f * (float) juce::jmin (getWidth(), getHeight());
    iconTransform = iconPath.getTransformToScaleToFit ({ 0.0f, 0.0f, side, side }, true,
                                                       juce::Justification (juce::Justification::left | juce::Justification::verticallyCentred));
    iconBounds = iconPath.getBoundsTransformed (iconTransform);
}

juce::Rectangle<float> QLIconButton::getBoxArea() const
{
    if (iconBounds.getWidth() <= 0.0f || iconBounds.getHeight() <= 0.0f)
        return {};
    // An icon 12.5 pixels large gives a box of 13 + 3 = 16, which in a height of 20 starts at 2.5.
    const float box = std::ceil (juce::jmax (iconBounds.getWidth(), iconBounds.getHeight())) + 3.0f;
    const float top = std::floor (((float) getHeight() - box) * 0.5f) + 0.5f;
    return { 0.5f, top, box, box };
}

juce::Rectangle<int> QLIconButton::getTextArea() const
{
    const auto box = getBoxArea();
    if (box.isEmpty() || getButtonText().isEmpty())
        return {};
    // A box of 16 puts the text at x = 21, and a button width of 100 then leaves 77 pixels.
    const int x = (int) (box.getWidth() + 5.0f);
    const int width = getWidth() - x - 2;
    if (width <= 5)
        return {};
    return { x, 4, width, getHeight() - 8 };
}

void QLIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto area = getBoxArea();
    if (area.isEmpty())
        return;

    const float box = area.getWidth();
    const float H = (float) getHeight();
    const bool on = getToggleState();

    // The gradient runs from y = 0 to y = box, not over the box's own span.
    const auto top = on ? juce::Colour ((juce::uint8) 255, (juce::uint8) 7, (juce::uint8) 36).withHue (0.221942f)
                        : juce::Colour ((juce::uint8) 82, (juce::uint8) 82, (juce::uint8) 82);
    // withHue() replaces only the hue, so the red values supply just saturation and brightness.
    const auto bottom = on ? juce::Colour ((juce::uint8) 163, (juce::uint8) 17, (juce::uint8) 17).withHue (0.221942f)
                           : juce::Colour ((juce::uint8) 60, (juce::uint8) 60, (juce::uint8) 60);
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, bottom, box));
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    g.drawRect (area, 1.0f);

    g.setColour (on ? juce::Colours::black : juce::Colours::lightgrey.darker (0.5f));
    g.fillPath (iconPath, iconTransform.translated ((box - iconBounds.getWidth()) * 0.5f, (H - iconBounds.getHeight()) * 0.5f));

    const auto textArea = getTextArea();
    if (textArea.isEmpty())
        return;
    g.setColour (findColour (juce::ToggleButton::textColourId, true));
    g.setFont (juce::jmin (H * 0.6f, 15.0f));
    // Has to follow setColour(), which would replace the reduced opacity.
    if (! isEnabled())
        g.setOpacity (0.5f);
    g.drawFittedText (getButtonText(), textArea, juce::Justification::centredLeft, 10, 0.0f);
}
