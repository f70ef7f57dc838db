#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/** A pill: a rounded caption with a small "x" button that shows while the mouse is over it.
    The filter row makes one per filter and keeps the filter value in it as user data; the owner
    decides what the "x" does through the two callbacks. Owned by the component it is added to. */
class QLRoundedTextButton : public juce::Component,
                            public juce::SettableTooltipClient,
                            private juce::Button::Listener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x300000,
        outlineColourId = 0x300001,
        textColourId = 0x300002
    };

    QLRoundedTextButton (const juce::String& text, const juce::var& userData);
    ~QLRoundedTextButton() override;

    juce::var& getUserData() noexcept  { return userData; }
    const juce::String& getText() const noexcept  { return text; }
    /** The caption's width plus room for the rounding and the "x". */
    int getIdealWidth() const noexcept  { return (int) (textWidth + 60.0f); }

    /** Where the owner's layout last put the pill (0, 0 at construction). */
    int getPlacedX() const noexcept  { return placedX; }
    int getPlacedY() const noexcept  { return placedY; }
    void setPlacedX (int x) noexcept  { placedX = x; }
    void setPlacedY (int y) noexcept  { placedY = y; }

    /** Asked first when "x" is clicked: true means the owner dealt with it and nothing more
        happens. Otherwise `removed` is called with the pill. Either may be unset. */
    std::function<bool()> removeRequested;
    std::function<void (QLRoundedTextButton*)> removed;

    /** What a click on "x" does (also for tests that cannot move a mouse). */
    void closeClicked();
    juce::Button& getCloseButton() noexcept  { return *closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;

    juce::String text;
    juce::var userData;
    juce::GlyphArrangement glyphs;
    float textWidth = 0.0f, textHeight = 0.0f;
    int placedX = 0, placedY = 0;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE (QLRoundedTextButton)
};
