#pragma once

#include "widgets/buttons/QLButtonClickHook.h"

#include <boost/signals2.hpp>

/** A check box with three states, 0 off, 1 on and 2 mixed, drawn as a green, red or orange glass
    box (the spotting panel's select-all box over a tree). A click toggles between on and off,
    never to mixed, and emits `clicked` with (state == 1); setState sets any state, announcing it
    as a click only when asked. Weakly referenceable as any component (SafePointer). */
class QLMixedStateButton : public QLButtonClickHook<juce::Button>
{
public:
    explicit QLMixedStateButton (const juce::String& componentName);

    /** Stores the state; 0 turns the toggle off, 1 and 2 turn it on. With notify the toggle
        change runs the click path, which sets the state to 1 or 0 and emits `clicked`. Other
        values are only stored. */
    void setState (int newState, bool notify);
    int getState() const noexcept  { return state; }

    /** The colour of the state's box: green, red, orange, or transparent for an unknown state. */
    static juce::Colour stateColour (int state);
    /** The glass box at (x, y) with side d; nothing when the outline thickness t is at least d. */
    static void drawStateBox (juce::Graphics&, float x, float y, float d, juce::Colour c, float t);

    boost::signals2::signal<void (bool)> clicked;

protected:
    void buttonWasClicked() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    int state = 0;

    JUCE_DECLARE_NON_COPYABLE (QLMixedStateButton)
};
