#pragma once

#include "QLJuce.h"

/**
    Gives a component the keyboard as soon as its window holds the system's focus.

    A field that opens for typing (a window just mapped, a rename field opened from a menu) asks
    for the keys before the window manager has handed its window the focus: a click on a menu's
    item gives the menu's window the system's focus for a moment, and a window that maps gets it a
    moment later. The framework then drops the request, and when the focus arrives it gives the
    keys to whatever had them before, or to the window's first control, so that what the user
    typed went elsewhere (to the window's command keys, for one).

    `give` hands the keys to the target now when its window has the focus, else the moment it
    gets it, and again whenever they leave it without the user's doing, until the user acts: a
    key reaches the target, or a mouse button is pressed in its window. It ends too when the
    target is hidden, disabled or deleted, or another target of the same window is given the
    keys. Message thread only.
*/
namespace QLKeyboardHandover
{
void give (juce::Component& target);

/** Whether a handover to a component of that top-level window is under way. */
bool isGivingIn (const juce::Component& window);
}
