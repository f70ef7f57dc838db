#pragma once

#include "QLTestSupport.h"

#include <X11/Xlib.h>
// Xlib names an event type KeyPress.
#undef KeyPress

namespace focustest
{
/** A top-level window with two fields: `list`, where the keyboard goes when nothing had it, and
    `search`. The bare window takes the keyboard too, as the program's main window does. */
struct TwoFieldWindow final : juce::Component
{
    TwoFieldWindow()
    {
        addAndMakeVisible (search);
        addAndMakeVisible (list);
        search.setBounds (10, 10, 200, 24);
        list.setBounds (10, 44, 200, 100);
        setWantsKeyboardFocus (true);
        setBounds (100, 100, 240, 160);
    }

    juce::TextEditor search { "search" }, list { "list" };
};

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
