#pragma once

#include "QLJuce.h"

/**
    Keeps the framework's drawing buffer of each of the program's windows. On X11 the framework
    lets a window's buffer go after three seconds without drawing, and the first drawing after
    that sends the window's bounds to the server once more. Under a window manager that request
    is answered with a configure event, which the framework takes for the window being moved and
    closes an open menu for: the click that opens a menu also draws its name highlighted, so after
    the window had sat still for three seconds, the menu that click opened closed again at once.
    While started, a message-thread timer draws one pixel of every shown window (menus, tips and
    other temporary windows aside) more often than that, so a buffer never goes and the bounds
    are sent only when they change.
*/
class QLWindowBufferKeeper
{
public:
    /** The time between two drawings of a window; well inside the framework's three seconds,
        even when the message thread is late. */
    static constexpr int periodMilliseconds = 1000;

    /** Starts the timer on the message thread (once; later calls do nothing). */
    static void start();

    /** Stops it (at shutdown). */
    static void stop();

    /** Whether the timer runs. */
    static bool isRunning();

    /** Draws the pixel of every window now: what the timer does each time. */
    static void touchWindows();
};
