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
    gets it, and is done once the target (or a component inside it) has held them for a moment,
    or when the target is hidden, disabled or deleted. A later call for the same target starts
    again. Message thread only.
*/
namespace QLKeyboardHandover
{
void give (juce::Component& target);
}
