#pragma once

#include "QLJuce.h"

/**
    Keeps a tool window above the window that owns it: the X11 transient-for hint on the two
    windows' native peers, which window managers use to stack the owned window over its owner
    and to minimise the two together. The owner is never passed to addToDesktop, which on
    Linux would embed the window inside it. Without a window manager the hint does nothing.
*/
class QLWindowOwner
{
public:
    /** Marks owned as owned by owner. Both must be on the desktop: a missing peer is a
        programming error (asserted) and sets nothing. True when the hint was set. */
    static bool setWindowOwner (juce::Component& owned, juce::Component& owner);

    /** The same with the owner's native window (as getWindowOwner names it), for a window made
        anew that keeps its owner. */
    static bool setWindowOwner (juce::Component& owned, juce::pointer_sized_uint ownerWindow);

    /** Raises the window above the others on the screen (XRaiseWindow on its peer; a window
        manager is asked in the same request). The framework's toFront only asks a window
        manager, so on a display without one a window opened later stays above. False without
        a peer. */
    static bool raise (juce::Component& window);

    /** Tells the window manager that a top-level window being hidden is withdrawn: its unmap,
        and the notice that the X conventions ask a client to send the root window with it (what
        XWithdrawWindow sends). A window shown and hidden again before a busy window manager had
        handled its map would otherwise be mapped by it afterwards, and stay on the screen while
        the program holds it hidden (a progress window over the question after it). Sent on the
        framework's own connection, after what it has sent of the window. False without a peer
        or a display. */
    static bool withdraw (juce::Component& window);

    /** The native window the owned window's hint names, 0 when none (tests). */
    static juce::pointer_sized_uint getWindowOwner (juce::Component& owned);
};
