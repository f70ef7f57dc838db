#pragma once

#include "QLJuce.h"

#include <functional>

/**
    Keeps the keyboard in a top-level window. Whenever a chooser, dialog, callout or menu has
    closed, or the keyboard was left with the bare window (whose components never see its keys:
    the command keys are listened for inside it), and the window has the system's focus with
    nothing modal over it, the keyboard goes back to the component inside the window that had it
    before it went elsewhere, or to the window's default component when it was given away inside
    the window or nothing had it yet.

    When the window gets the system's focus back, the keys go to what had them inside when it
    lost it (unless the user clicked into the window meanwhile), whatever the framework
    remembered from an earlier time. It watches the framework's focus changes and, since a closing window does not
    always report one, looks again a few times a second. The window owns it (made after the window's content
    and deleted before it). Message thread only.
*/
class QLKeyboardFocusKeeper final : private juce::FocusChangeListener,
                                    private juce::MouseListener,
                                    private juce::Timer
{
public:
    /** defaultComponent: where the keyboard goes when there is nothing to give it back to; it
        may return null (then nothing is done). */
    QLKeyboardFocusKeeper (juce::Component& window, std::function<juce::Component*()> defaultComponent);
    ~QLKeyboardFocusKeeper() override;

    /** Gives the keyboard back now when it is lost (as the timer does). */
    void restoreIfLost();

private:
    void globalFocusChanged (juce::Component* focused) override;
    void timerCallback() override;
    bool windowHoldsTheSystemFocus() const;
    void followSystemFocus();
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& window;
    std::function<juce::Component*()> fallback;
    juce::WeakReference<juce::Component> lastInside;
    // Set once the keyboard or the system's focus went elsewhere (another window, a modal one),
    // so that what comes back is what had it before.
    bool wentElsewhere = false;
    // What had the keys inside when the window last lost the system's focus, until it has it
    // again; and whether the user pressed a button in the window since.
    juce::WeakReference<juce::Component> keptInside;
    bool heldSystemFocus = false, pressedInsideSinceLeft = false;
    // Set when the window has the system's focus again, until the keys have landed inside.
    bool givingBack = false;

    JUCE_DECLARE_NON_COPYABLE (QLKeyboardFocusKeeper)
};
