#include "platform/editorwindow/QLWindowClassHolder.h"

// Xlib comes after the framework's headers: its macros (None, Bool, Status) would break them.
// This file is alone in its folder so that no unity batch carries the macros into other files.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
/** The layer's own display connection: window ids are the server's, so what is set through it
    applies to the window the framework made through its own connection. */
struct QLEditorDisplay
{
    QLEditorDisplay() : display (XOpenDisplay (nullptr)) {}
    ~QLEditorDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display;
};

::Window qlEditorWindowOf (const juce::ComponentPeer* peer)
{
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** _NET_WM_STATE holds `state` (read from the window's own property). */
bool qlHasWindowState (Display* display, ::Window window, Atom state)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom (display, "_NET_WM_STATE", 0);
    bool found = false;
    if (XGetWindowProperty (display, window, property, 0, 64, 0, XA_ATOM, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (type == XA_ATOM && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                found = found || ((Atom*) data)[i] == state;
        XFree (data);
    }
    return found;
}
}

QLWindowClassHolder::QLWindowClassHolder (juce::Component& c, const std::function<juce::ComponentPeer* (int)>& makeFrameworkPeer)
    : juce::ComponentPeer (c, windowStyle),
      framework (makeFrameworkPeer (windowStyle))
{
    jassert (framework != nullptr);
    setTitle (c.getName());
}

QLWindowClassHolder::~QLWindowClassHolder()
{
    framework.reset();
}

void* QLWindowClassHolder::getNativeHandle() const
{
    return framework != nullptr ? framework->getNativeHandle() : nullptr;
}

void QLWindowClassHolder::setVisible (bool shouldBeVisible)
{
    if (framework == nullptr)
        return;

    if (shouldBeVisible)
    {
        // A user time of 0 asks the window manager to map the window without activating it.
        QLEditorDisplay connection;
        if (auto window = qlEditorWindowOf (framework.get()); window != 0 && connection.display != nullptr)
        {
            const long zero = 0;
            XChangeProperty (connection.display, window, XInternAtom (connection.display, "_NET_WM_USER_TIME", 0), XA_CARDINAL,
                             32, PropModeReplace, (const unsigned char*) &zero, 1);
            XSync (connection.display, 0);
        }
    }
    framework->setVisible (shouldBeVisible);
}

void QLWindowClassHolder::setTitle (const juce::String& title)
{
    if (framework != nullptr)
        framework->setTitle (title);
}

void QLWindowClassHolder::setBounds (const juce::Rectangle<int>& newBounds, bool isNowFullScreen)
{
    if (framework == nullptr || newBounds == framework->getBounds())
        return;
    ++boundsSent;
    framework->setBounds (newBounds, isNowFullScreen);
}

juce::Rectangle<int> QLWindowClassHolder::getBounds() const
{
    return framework != nullptr ? framework->getBounds() : juce::Rectangle<int>();
}

juce::Point<float> QLWindowClassHolder::localToGlobal (juce::Point<float> relativePosition)
{
    return framework != nullptr ? framework->localToGlobal (relativePosition) : relativePosition;
}

juce::Point<float> QLWindowClassHolder::globalToLocal (juce::Point<float> screenPosition)
{
    return framework != nullptr ? framework->globalToLocal (screenPosition) : screenPosition;
}

void QLWindowClassHolder::setMinimised (bool shouldBeMinimised)
{
    if (framework != nullptr && shouldBeMinimised != framework->isMinimised())
        framework->setMinimised (shouldBeMinimised);
}

bool QLWindowClassHolder::isMinimised() const
{
    return framework != nullptr && framework->isMinimised();
}

bool QLWindowClassHolder::contains (juce::Point<int> localPos, bool trueIfInAChildWindow) const
{
    return framework != nullptr && framework->contains (localPos, trueIfInAChildWindow);
}

juce::ComponentPeer::OptionalBorderSize QLWindowClassHolder::getFrameSizeIfPresent() const
{
    return OptionalBorderSize { getFrameSize() };
}

juce::BorderSize<int> QLWindowClassHolder::getFrameSize() const
{
    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (framework.get());
    if (window == 0 || connection.display == nullptr)
        return {};

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    juce::BorderSize<int> frame;
    const Atom extents = XInternAtom (connection.display, "_NET_FRAME_EXTENTS", 0);
    if (XGetWindowProperty (connection.display, window, extents, 0, 4, 0, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && count == 4)
        {
            const auto* values = (const long*) data;   // left, right, top, bottom
            frame = juce::BorderSize<int> ((int) values[2], (int) values[0], (int) values[3], (int) values[1]);
        }
        XFree (data);
    }
    return frame;
}

void QLWindowClassHolder::toFront (bool)
{
    setMinimised (false);

    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (framework.get());
    if (window != 0 && connection.display != nullptr)
    {
        auto* display = connection.display;
        const Atom state = XInternAtom (display, "_NET_WM_STATE", 0);
        const Atom above = XInternAtom (display, "_NET_WM_STATE_ABOVE", 0);

        // The window manager keeps the state of a mapped window on a request; without one the
        // property itself is what says the window stays above.
        XEvent request {};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = state;
        request.xclient.format = 32;
        request.xclient.data.l[0] = 1;   // _NET_WM_STATE_ADD
        request.xclient.data.l[1] = (long) above;
        request.xclient.data.l[3] = 1;   // a normal application
        XSendEvent (display, DefaultRootWindow (display), 0, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        if (! qlHasWindowState (display, window, above))
            XChangeProperty (display, window, state, XA_ATOM, 32, PropModeAppend, (const unsigned char*) &above, 1);
        XSync (display, 0);
    }

    if (framework != nullptr)
        framework->toFront (false);
}

bool QLWindowClassHolder::isKeptAbove() const
{
    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (framework.get());
    return window != 0 && connection.display != nullptr
        && qlHasWindowState (connection.display, window, XInternAtom (connection.display, "_NET_WM_STATE_ABOVE", 0));
}

bool QLWindowClassHolder::sendCloseRequest() const
{
    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (framework.get());
    if (window == 0 || connection.display == nullptr)
        return false;

    auto* display = connection.display;
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", 0);
    request.xclient.format = 32;
    request.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", 0);
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, 0, NoEventMask, &request);
    XSync (display, 0);
    return true;
}

void QLWindowClassHolder::repaint (const juce::Rectangle<int>& area)
{
    if (framework != nullptr)
        framework->repaint (area);
}

void QLWindowClassHolder::performAnyPendingRepaintsNow()
{
    if (framework != nullptr)
        framework->performAnyPendingRepaintsNow();
}
