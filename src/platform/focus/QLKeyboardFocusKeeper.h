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

    It watches the framework's focus changes and, since a closing window does not always report
    one, looks again a few times a second. The window owns it (made after the window's content
    and deleted before it). Message thread only.
*/
class QLKeyboardFocusKeeper final : private juce::FocusChangeListener,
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

    juce::Component& window;
    std::function<juce::Component*()> fallback;
    juce::WeakReference<juce::Component> lastInside;
    // Set once the keyboard or the system's focus went elsewhere (another window, a modal one),
    // so that what comes back is what had it before.
    bool wentElsewhere = false;

    JUCE_DECLARE_NON_COPYABLE (QLKeyboardFocusKeeper)
};
