#include "platform/owners/QLWindowOwner.h"

// Xlib comes after the framework's headers: its macros (None, Bool, Status) would break them.
// This file is alone in its folder so that no unity batch carries the macros into other files.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

namespace
{
// The program's own connection to the display for the hint: window ids are the server's, so a
// hint set through it applies to the windows the framework made through its connection.
struct QLOwnerDisplay
{
    QLOwnerDisplay() : display (XOpenDisplay (nullptr)) {}
    ~QLOwnerDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

::Window qlNativeWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
}

bool QLWindowOwner::setWindowOwner (juce::Component& owned, juce::Component& owner)
{
    return setWindowOwner (owned, (juce::pointer_sized_uint) qlNativeWindowOf (owner));
}

bool QLWindowOwner::setWindowOwner (juce::Component& owned, juce::pointer_sized_uint owner)
{
    const auto ownedWindow = qlNativeWindowOf (owned);
    const auto ownerWindow = (::Window) owner;

    if (ownedWindow == 0 || ownerWindow == 0)
    {
        jassertfalse;
        juce::Logger::writeToLog ("JUCE Assertion failure: setWindowOwner needs two windows on the desktop");
        return false;
    }

    QLOwnerDisplay connection;

    if (connection.display == nullptr)
        return false;

    XSetTransientForHint (connection.display, ownedWindow, ownerWindow);
    XSync (connection.display, 0);
    return true;
}

bool QLWindowOwner::raise (juce::Component& window)
{
    const auto native = qlNativeWindowOf (window);
    if (native == 0)
        return false;

    QLOwnerDisplay connection;
    if (connection.display == nullptr)
        return false;

    XRaiseWindow (connection.display, native);
    XSync (connection.display, 0);
    return true;
}

bool QLWindowOwner::withdraw (juce::Component& window)
{
    const auto native = qlNativeWindowOf (window);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr && system->isX11Available() ? system->getDisplay() : nullptr;
    if (native == 0 || display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const bool sent = XWithdrawWindow (display, native, DefaultScreen (display)) != 0;
    XFlush (display);
    return sent;
}

juce::pointer_sized_uint QLWindowOwner::getWindowOwner (juce::Component& owned)
{
    const auto ownedWindow = qlNativeWindowOf (owned);
    QLOwnerDisplay connection;

    if (ownedWindow == 0 || connection.display == nullptr)
        return 0;

    ::Window ownerWindow = 0;
    if (XGetTransientForHint (connection.display, ownedWindow, &ownerWindow) == 0)
        return 0;

    return (juce::pointer_sized_uint) ownerWindow;
}
