#pragma once

#include "QLJuce.h"

/**
    Where the program's windows go on the screen: a dialog over the window it belongs to, and a
    framed window's client area where it was left.

    A window manager places a framed window by its frame: asked for (x, y), it puts the frame's
    corner there and the window's own area a title bar lower. A window stores its own area, so
    placed back at it, it would come up a title bar lower at every start. `placeClientAt` puts
    it where asked by moving it once by what the frame added, as soon as the window manager has
    placed it.
*/
namespace QLDialogPlacement
{
/** The window a dialog belongs over: the top-level window holding the keyboard focus, else the
    framework's active top-level window, else the first showing window on the desktop that is not
    a temporary one (a menu, a bubble). Null when none is showing. */
juce::Component* dialogParent();

/** Centres a desktop window (or one about to be put there) over the parent's screen area, or
    over the main display when there is no parent, kept within the user area of the display. */
void centreOver (juce::Component& window, const juce::Component* parent);

/** Sets a top-level window's bounds to an area of the screen, and keeps its own area (not its
    frame's) there once the window manager has framed and placed it. The correction is made
    once and only while the frame would still lie on a display; later moves are the user's. */
void placeClientAt (juce::Component& window, juce::Rectangle<int> bounds);

/** Options for a menu opened at the pointer: its corner just beside the pointer, so that no
    item (nor a submenu's) is under it until the user moves there, and one column, so that a
    long submenu scrolls beside its parent rather than spreading over it. */
juce::PopupMenu::Options menuAtPointer();
}
