#pragma once

#include "QLJuce.h"

/**
    Delivers the window-system events that the framework's own connection to the display has
    already read but not yet handled. The framework handles X events when the connection's socket
    becomes readable; a call that waits for the server (destroying a window syncs with it, as do
    many others) reads whatever the server sent meanwhile into the connection's queue, and those
    events then wait there until the next one comes over the socket. A window that closes over
    another makes the server send the one beneath its Expose events at that very moment, so what
    the closed window covered (a menu, a message box, a progress window) would stay on the screen
    until the mouse moved. While started, a message-thread timer looks at the queue (no round
    trip) and, when events wait in it, sends the connection an event of its own, which makes the
    socket readable and the framework handle everything queued.
*/
class QLQueuedWindowEvents
{
public:
    /** Starts the watch on the message thread (once; later calls do nothing). Nothing happens
        without a display. */
    static void start();

    /** Stops it (at shutdown, before the framework's display goes). */
    static void stop();

    /** Whether the watch runs. */
    static bool isRunning();
};
