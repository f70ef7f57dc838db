#pragma once

#include "QLTestSupport.h"

#include <X11/Xlib.h>
// Xlib names an event type KeyPress.
#undef KeyPress

namespace focustest
{
/** Gives a window the system's keyboard focus from outside the program, as a window manager
    does when the window that had it goes. */
inline bool focusFromOutside (juce::Component& window)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XSetInputFocus (display, (::Window) (juce::pointer_sized_uint) window.getWindowHandle(), RevertToParent, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

/** The name of what has the keys now, for a failure's message. */
inline juce::String focusedName()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? focused->getName() : juce::String ("nothing");
}
}
