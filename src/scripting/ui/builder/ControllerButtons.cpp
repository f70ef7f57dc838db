/*
 * Draws the close and bypass buttons of a panel header from vector paths and pins them to the
 * right edge. The constructor builds a picture for each button state, then sets up both buttons
 * with the same listener, which tells them apart by component ID or address.
 */
#include "scripting/ui/builder/ControllerButtons.h"

namespace
{
// A circle with a cross, in a 15 x 15 box.
juce::Path controllerClosePath()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 15.0f, 15.0f);
    // With even-odd filling, a bar of the cross lying over the disc is counted twice and stays
    // clear, so the cross shows as a cut-out and needs no colour of its own.
    p.setUsingNonZeroWinding (false);
    juce::Path cross;
    cross.addLineSegment ({ 4.5f, 4.5f, 10.5f, 10.5f }, 1.8f);
    cross.addLineSegment ({ 10.5f, 4.5f, 4.5f, 10.5f }, 1.8f);
    p.addPath (cross);
    return p;
}

// The bypass symbol: a signal line that steps around a break.
juce::Path controllerBypassPath()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (4.0f, 10.0f);
    p.lineTo (7.0f, 3.0f);
    p.lineTo (11.0f, 3.0f);
    p.lineTo (11.0f, 10.0f);
    p.lineTo (15.0f, 10.0f);
    return p;
}

// The closed disc is drawn by its fill with a stroke of 0, the open bypass line by its stroke with
// a transparent fill.
std::unique_ptr<juce::DrawablePath> controllerDrawable (const juce::Path& path, juce::Colour fill, juce::Colour stroke, float thickness)
{
    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (path);
    d->setFill (fill);
    d->setStrokeFill (stroke);
    d->setStrokeThickness (thickness);
    return d;
}

void controllerSetUp (juce::DrawableButton& button, const char* componentID, juce::Button::Listener& listener)
{
    button.setComponentID (componentID);
    button.setWantsKeyboardFocus (false);
    // Together with the line before, this keeps the focus where it was, for instance in a text
    // field, when the button is clicked.
    button.setMouseClickGrabsKeyboardFocus (false);
    // The button stores just a pointer, so the listener must outlive any click it can receive.
    button.addListener (&listener);
}
}

ControllerButtons::ControllerButtons (juce::Button::Listener& listener)
    : closeButton ("closebutton", juce::DrawableButton::ImageRaw),
      bypassButton ("bypassButton", juce::DrawableButton::ImageRaw)
{
    setInterceptsMouseClicks (false, true);

    const auto red = juce::Colours::red.withAlpha (0.8f);
    const juce::Colour grey (0xff555555);
    const auto close = controllerClosePath();
    auto closeNormal = controllerDrawable (close, grey, juce::Colours::transparentBlack, 0.0f);
    auto closeOver = controllerDrawable (close, red, juce::Colours::transparentBlack, 0.0f);
    // setImages copies the drawables, so the local ones may go when the constructor ends.
    closeButton.setImages (closeNormal.get(), closeOver.get(), closeOver.get());

    const auto bypass = controllerBypassPath();
    auto bypassNormal = controllerDrawable (bypass, juce::Colours::transparentBlack, grey, 1.5f);
    auto bypassOver = controllerDrawable (bypass, juce::Colours::transparentBlack, red, 1.5f);
    auto bypassDown = controllerDrawable (bypass, juce::Colours::transparentBlack, juce::Colours::white, 1.5f);
    bypassButton.setImages (bypassNormal.get(), bypassOver.get(), bypassDown.get());
    bypassButton.setTooltip (TRANS ("BYPASS ACTION"));

    controllerSetUp (closeButton, "close", listener);
    controllerSetUp (bypassButton, "bypass", listener);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (bypassButton);
}

void ControllerButtons::resized()
{
    // Positions count from the right edge: at width 200 the close button covers x 170 to 185 and
    // the bypass button 140 to 160.
    closeButton.setBounds (getWidth() - 30, 8, 15, 20);
    bypassButton.setBounds (getWidth() - 60, 8, 20, 20);
}
