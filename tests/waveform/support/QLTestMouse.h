#pragma once

#include "QLJuce.h"

/** Mouse events made by hand for the overview widgets' tests, delivered straight to a component. */
namespace qlmousetest
{
/** An event at (x, y) of the component, with the left button down when pressed, as if the press
    had been at (downX, downY). */
inline juce::MouseEvent at (juce::Component& component, float x, float y, bool pressed = true,
                            float downX = 0.0f, float downY = 0.0f, bool dragged = true, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = pressed ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, { downX, downY }, now, clicks, dragged);
}

/** Presses at parent position (x, y) on the component and drags the pointer through the given
    parent x positions (same y), each given to the component where it then is, as the mouse
    input does. */
template <typename Positions>
inline void dragInParent (juce::Component& component, float x, float y, const Positions& xs)
{
    const auto local = [&component] (float px, float py) { return juce::Point<float> (px - (float) component.getX(), py - (float) component.getY()); };
    const auto down = local (x, y);
    component.mouseDown (at (component, down.x, down.y, true, down.x, down.y, false));
    for (float to : xs)
    {
        const auto p = local (to, y);
        component.mouseDrag (at (component, p.x, p.y, true, down.x, down.y, true));
    }
}
}
