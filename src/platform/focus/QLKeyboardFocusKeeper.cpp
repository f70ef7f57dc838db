#include "platform/focus/QLKeyboardFocusKeeper.h"

#include "platform/activation/QLWindowActivation.h"
#include "platform/focus/QLKeyboardHandover.h"

QLKeyboardFocusKeeper::QLKeyboardFocusKeeper (juce::Component& w, std::function<juce::Component*()> defaultComponent)
    : window (w), fallback (std::move (defaultComponent))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    startTimer (200);
}

QLKeyboardFocusKeeper::~QLKeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

namespace
{
/** Whether the component can be given the keys now. */
bool canTakeTheKeys (const juce::Component* c)
{
    return c != nullptr && c->isShowing() && c->isEnabled() && c->getWantsKeyboardFocus();
}
}

void QLKeyboardFocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr && (e.eventComponent == &window || window.isParentOf (e.eventComponent)))
        pressedInsideSinceLeft = true;
}

void QLKeyboardFocusKeeper::followSystemFocus()
{
    const bool holds = windowHoldsTheSystemFocus();
    if (! holds && heldSystemFocus)
    {
        // The keys leave with the window's focus: what had them inside is what gets them back.
        keptInside = lastInside;
        pressedInsideSinceLeft = false;
        givingBack = false;
    }
    else if (holds && ! heldSystemFocus)
    {
        // The framework gives a window that gets the system's focus back the component that had
        // the keys when it last saw the window lose that focus with them, which is not the one
        // that had them last when another window of the program took them first; and it may
        // handle the focus's arrival well after the focus is there. So the first time the keys
        // land inside on something else, they go back to what had them when the focus left,
        // unless the user clicked into the window or a field of it is being given the keys.
        givingBack = keptInside != nullptr && ! pressedInsideSinceLeft;
    }
    heldSystemFocus = holds;

    if (givingBack && (pressedInsideSinceLeft || QLKeyboardHandover::isGivingIn (window)))
        givingBack = false;
    if (! givingBack || ! holds)
        return;

    auto* kept = keptInside.get();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (! canTakeTheKeys (kept) || ! window.isParentOf (kept))
    {
        givingBack = false;
        return;
    }
    if (focused != nullptr && focused != &window && focused != kept && window.isParentOf (focused) && ! kept->isParentOf (focused))
    {
        givingBack = false;
        QLWindowActivation::giveKeysWhileFocused (*kept);
    }
}

bool QLKeyboardFocusKeeper::windowHoldsTheSystemFocus() const
{
    auto* peer = window.getPeer();
    return peer != nullptr && window.isShowing() && peer->isFocused();
}

void QLKeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    followSystemFocus();
    if (focused != nullptr && focused != &window && window.isParentOf (focused))
        lastInside = focused;
    else if (focused != nullptr && focused != &window)
        wentElsewhere = true;

    restoreIfLost();
}

void QLKeyboardFocusKeeper::timerCallback()
{
    followSystemFocus();
    if (! heldSystemFocus)
        wentElsewhere = true;
    restoreIfLost();
}

void QLKeyboardFocusKeeper::restoreIfLost()
{
    // A menu, a modal dialog or a callout has the keyboard while it is open.
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
        modal != nullptr && modal->getNumModalComponents() > 0)
    {
        wentElsewhere = true;
        return;
    }

    if (! windowHoldsTheSystemFocus())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool lost = focused == nullptr || focused == &window || ! focused->isShowing();
    if (! lost)
    {
        if (window.isParentOf (focused))
            wentElsewhere = false;
        return;
    }

    juce::Component* target = nullptr;
    if (wentElsewhere && canTakeTheKeys (lastInside.get()))
        target = lastInside.get();
    else if (fallback)
        target = fallback();

    wentElsewhere = false;
    // The look at the system's focus above is not the giving: a window of the program may take
    // the focus from the window manager in between, and must keep it.
    if (target != nullptr && target->isShowing() && window.isParentOf (target))
        QLWindowActivation::giveKeysWhileFocused (*target);
}
