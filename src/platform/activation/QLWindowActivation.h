#pragma once

#include "QLJuce.h"

#include <functional>

/**
    Brings one of the program's windows to the front and gives it the keyboard focus: the peer's
    toFront, the focus on the given component, and a _NET_ACTIVE_WINDOW request to the window
    manager (X11's EWMH), which is what makes a desktop raise a window of a program that is not
    in front. A failed request is logged as "Windows Activate LastError:" with errno.

    Tests install a recorder, which then receives each activation in place of the window system.
*/
class QLWindowActivation
{
public:
    /** Activates the component's top-level peer; false when it has none (the caller decides
        what to report) or the window manager could not be asked. */
    static bool activate (juce::Component& component);

    /** Gives the keys to a component of one of the program's windows only if that window has
        the system's focus, as one step: the window server runs no other program's request from
        the look to the giving. Otherwise the window manager could hand the focus to a window
        just opened between the look and the framework's own, and the framework would then take
        it back for the window that had it (which is how a window of the program loses the keys
        to another that only meant to keep them inside). False when the window did not have the
        system's focus, and nothing was given. */
    static bool giveKeysWhileFocused (juce::Component& component);

    using Recorder = std::function<void (juce::Component& component)>;
    /** Installs a recorder (empty puts the window system back). */
    static void setRecorder (Recorder recorder);
};
