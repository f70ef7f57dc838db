#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/** A toggle with a square check box drawn in a gradient (yellow-green when on, grey when off),
    a vector icon inside it and its text to the right; used by the transfer options panel. Fires
    on mouse-down, takes no keyboard focus and reports each click through `clicked` with the new
    toggle state. */
class QLIconButton : public juce::Button,
                     private juce::Button::Listener
{
public:
    QLIconButton (const juce::String& componentName, const juce::String& buttonText, const juce::Path& iconPath);
    ~QLIconButton() override;

    /** The check box's square for the current size (empty before the first layout); it may
        reach above the button when the button is shorter than the box. */
    juce::Rectangle<float> getBoxArea() const;
    /** Where the text goes, or empty when the button is too narrow (at most box + 12) for it. */
    juce::Rectangle<int> getTextArea() const;

    boost::signals2::signal<void (bool)> clicked;

    void resized() override;

protected:
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    void buttonClicked (juce::Button*) override;

    juce::Rectangle<float> iconBounds;
    juce::AffineTransform iconTransform;
    juce::Path iconPath;

    JUCE_DECLARE_NON_COPYABLE (QLIconButton)
};
