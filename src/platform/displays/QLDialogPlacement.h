#pragma once

#include "platform/displays/QLDisplays.h"

#include "QLJuce.h"

/**
    Where the program's windows go on the screen: a dialog over the window it belongs to, every
    window whole on the screen with the frame the window manager draws around it, and a window's
    own area where it was left, across hiding and showing too.

    A window manager places a framed window by its frame: asked for (x, y), it puts the frame's
    corner there and the window's own area a title bar lower. A window stores its own area, so
    placed back at it, it would come up a title bar lower at every start. `placeClientAt` puts
    it where asked by moving it once by what the frame added, as soon as the window manager has
    placed it.

    A window manager that lets go of a hidden window leaves it where its frame was, a title bar
    higher, and places it by a policy of its own when it is shown again (at the screen's corner,
    or that title bar higher): a window placed here is asked back to where it was when it shows
    again, and where the user moves it while it shows is where it comes back.
*/
namespace QLDialogPlacement
{
/** The window a dialog belongs over: the top-level window holding the keyboard focus, else the
    framework's active top-level window, else the first showing window on the desktop that is not
    a temporary one (a menu, a bubble). Null when none is showing. */
juce::Component* dialogParent();

/** The frame a window manager draws around a desktop window with a title bar of the system's:
    its own once the window manager has told it, else that of another of the program's framed
    windows (one window manager frames them alike). None for a window that is not on the desktop,
    has a title bar of its own drawing or none, or whose frame nobody knows yet (bare X). */
juce::BorderSize<int> frameOf (const juce::Component& window);

/** The window's own area moved, and made smaller where it must, so that with its frame around
    it it lies whole within `area`. */
juce::Rectangle<int> fitWithin (juce::Rectangle<int> client, const juce::BorderSize<int>& frame, juce::Rectangle<int> area);

/** A window's own area of that size centred, with its frame, over `over`, and fitted within the
    user area of the display that holds the centre of `over`. */
juce::Rectangle<int> centredOver (juce::Rectangle<int> over, int width, int height, const juce::BorderSize<int>& frame,
                                  const std::vector<QLDisplayArea>& displays);

/** Where a window stored at `stored` (its own area; the origin when no place was stored) comes
    back: centred over `over` at the stored size when no place was stored; else where it was,
    its title bar moved below the top of its display's user area; centred at most as large as
    the displays when it no longer lies on them; and in every case whole, with its frame, on the
    display that holds it, made smaller where that display is too small for it. */
juce::Rectangle<int> restoredPlace (juce::Rectangle<int> stored, const juce::BorderSize<int>& frame, juce::Rectangle<int> over,
                                    const std::vector<QLDisplayArea>& displays);

/** What a window with that parent opens over: the parent's area on the screen, or the main
    display's user area when there is no parent. */
juce::Rectangle<int> areaOver (const juce::Component* parent);

/** Centres a desktop window (or one about to be put there) at its size over the parent's screen
    area, or over the main display when there is no parent, whole within the user area of the
    display, and keeps it there (`placeClientAt`). */
void centreOver (juce::Component& window, const juce::Component* parent);

/** Sets a top-level window's bounds to an area of the screen, and keeps its own area (not its
    frame's) there: once the window manager has framed and placed it, and whenever it is shown
    again after being hidden. A desktop window not shown yet is put onto the desktop anew there,
    so that the window system makes it where it goes rather than where it was made (its first
    size and place, whose late notice could otherwise undo the placement). The correction of a
    frame is made only while the frame would still lie on a display; moves the user makes are
    kept and become the place it comes back to. */
void placeClientAt (juce::Component& window, juce::Rectangle<int> bounds);

/** Where a window was left, as a place to store: its bounds, with the position it keeps for a
    window placed here (a hidden window's native window is where the window manager left it, a
    title bar higher, not where the window comes back). */
juce::Rectangle<int> placeOf (const juce::Component& window);

/** For a desktop window not shown yet that lays itself out (an alert box the framework makes):
    when it shows it is made anew where its layout put it, as `showWherePlaced` does, or, with
    `overItsOpener`, centred over the window it is shown from (`dialogParent` then), and kept
    there from then on as a placed window is. A window without a frame of the system's only. */
void keepWhereLaidOut (juce::Component& window, bool overItsOpener);

/** Shows a desktop window put together while hidden (a box laid out on the stack), putting it
    onto the desktop anew where it now is: the framework made its window where the component
    first stood, at the screen's corner, and a late notice of that place, handled before the
    first paint, would send it back there. Shown anew, it is painted, and its place sent, before
    any notice is handled. */
void showWherePlaced (juce::Component& window);

/** Options for a menu opened at the pointer: its corner just beside the pointer, so that no
    item (nor a submenu's) is under it until the user moves there, and one column, so that a
    long submenu scrolls beside its parent rather than spreading over it. */
juce::PopupMenu::Options menuAtPointer();
}
