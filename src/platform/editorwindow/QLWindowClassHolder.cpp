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

::Window qlEditorWindowOf (const QLWindowClassHolder& holder)
{
    return qlEditorWindowOf (holder.getPeer());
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

QLWindowClassHolder::QLWindowClassHolder (juce::Component& c) : component (c) {}

juce::ComponentPeer* QLWindowClassHolder::makePeer (const std::function<juce::ComponentPeer* (int)>& makeFrameworkPeer)
{
    auto* peer = makeFrameworkPeer (windowStyle);
    jassert (peer != nullptr);

    // A user time of 0 asks the window manager to map the window without activating it; the
    // property stays on the window, so every later showing is without activation too.
    QLEditorDisplay connection;
    if (auto window = qlEditorWindowOf (peer); window != 0 && connection.display != nullptr)
    {
        const long zero = 0;
        XChangeProperty (connection.display, window, XInternAtom (connection.display, "_NET_WM_USER_TIME", 0), XA_CARDINAL,
                         32, PropModeReplace, (const unsigned char*) &zero, 1);
        XSync (connection.display, 0);
    }
    if (peer != nullptr)
        peer->setTitle (component.getName());
    return peer;
}

juce::ComponentPeer* QLWindowClassHolder::getPeer() const
{
    return component.isOnDesktop() ? component.getPeer() : nullptr;
}

void QLWindowClassHolder::setBounds (const juce::Rectangle<int>& newBounds, bool isNowFullScreen)
{
    auto* peer = getPeer();
    if (peer == nullptr || newBounds == peer->getBounds())
        return;
    ++boundsSent;
    peer->setBounds (newBounds, isNowFullScreen);
}

juce::Rectangle<int> QLWindowClassHolder::getBounds() const
{
    auto* peer = getPeer();
    return peer != nullptr ? peer->getBounds() : juce::Rectangle<int>();
}

bool QLWindowClassHolder::isMinimised() const
{
    auto* peer = getPeer();
    return peer != nullptr && peer->isMinimised();
}

juce::BorderSize<int> QLWindowClassHolder::getFrameSize() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return {};
}

int QLWindowClassHolder::getStyleFlags() const
{
    auto* peer = getPeer();
    return peer != nullptr ? peer->getStyleFlags() : 0;
}

juce::StringArray QLWindowClassHolder::getAvailableRenderingEngines() const
{
    auto* peer = getPeer();
    return peer != nullptr ? peer->getAvailableRenderingEngines() : juce::StringArray();
}

void QLWindowClassHolder::toFront()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    if (peer->isMinimised())
        peer->setMinimised (false);

    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (peer);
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

    peer->toFront (false);
}

bool QLWindowClassHolder::isKeptAbove() const
{
    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (*this);
    return window != 0 && connection.display != nullptr
        && qlHasWindowState (connection.display, window, XInternAtom (connection.display, "_NET_WM_STATE_ABOVE", 0));
}

bool QLWindowClassHolder::sendCloseRequest() const
{
    QLEditorDisplay connection;
    const auto window = qlEditorWindowOf (*this);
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
