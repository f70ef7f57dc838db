#include "platform/focus/QLKeyboardFocusKeeper.h"

QLKeyboardFocusKeeper::QLKeyboardFocusKeeper (juce::Component& w, std::function<juce::Component*()> defaultComponent)
    : window (w), fallback (std::move (defaultComponent))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    startTimer (200);
}

QLKeyboardFocusKeeper::~QLKeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

bool QLKeyboardFocusKeeper::windowHoldsTheSystemFocus() const
{
    auto* peer = window.getPeer();
    return peer != nullptr && window.isShowing() && peer->isFocused();
}

void QLKeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    if (focused != nullptr && focused != &window && window.isParentOf (focused))
        lastInside = focused;
    else if (focused != nullptr && focused != &window)
        wentElsewhere = true;

    restoreIfLost();
}

void QLKeyboardFocusKeeper::timerCallback()
{
    if (! windowHoldsTheSystemFocus())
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
    if (wentElsewhere && lastInside != nullptr && lastInside->isShowing() && lastInside->isEnabled()
        && lastInside->getWantsKeyboardFocus())
        target = lastInside.get();
    else if (fallback)
        target = fallback();

    wentElsewhere = false;
    if (target != nullptr && target->isShowing() && window.isParentOf (target))
        target->grabKeyboardFocus();
}
