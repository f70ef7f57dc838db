#pragma once

#include "QLJuce.h"

#include <gtest/gtest.h>

// Mouse and keys given to the program's windows in the test process, as their peers deliver a
// user's: the events go through the peer to whatever component is under the point or holds the
// keyboard focus, and on to the key mappings.
namespace apptest
{
/** Mouse events as a window's peer delivers them, at a point of one of its components. */
inline void mouseAt (juce::Component& component, juce::Point<int> local, bool down)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (&component, local);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                            down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

/** A click; the pause after it keeps the next click in the same place from making a double-click. */
inline void clickAt (juce::Component& component, juce::Point<int> local)
{
    mouseAt (component, local, false);
    mouseAt (component, local, true);
    mouseAt (component, local, false);
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 20);
}

/** A press at `from`, a drag in steps to `to` and the release there. */
inline void dragAcross (juce::Component& component, juce::Point<int> from, juce::Point<int> to)
{
    mouseAt (component, from, false);
    mouseAt (component, from, true);
    for (int step = 1; step <= 10; ++step)
        mouseAt (component, from + (to - from) * step / 10, true);
    mouseAt (component, to, false);
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 20);
}

/** A turn of the mouse wheel (deltaY) or a sideways swipe of a touchpad (deltaX) over a point of
    a component, as the window's peer delivers it. */
inline void wheelAt (juce::Component& component, juce::Point<int> local, float deltaX, float deltaY)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (&component, local);
    juce::MouseWheelDetails wheel;
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::Time::currentTimeMillis(), wheel);
}

/** A key as the window's peer delivers it to the focused component and the key mappings. */
inline void pressKey (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (key);
}

/** The first component of that type under `parent`, depth first. */
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}
}
