#include "platform/activation/QLWindowActivation.h"

#include <X11/Xlib.h>

#include <cerrno>

namespace
{
QLWindowActivation::Recorder& windowActivationRecorder()
{
    static QLWindowActivation::Recorder recorder;
    return recorder;
}

/** Asks the window manager to activate the window (EWMH _NET_ACTIVE_WINDOW, source 1: an
    application). */
bool windowActivationSendActiveWindow (::Window window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;

    const auto sent = XSendEvent (display, DefaultRootWindow (display), False,
                                  SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display);
    XCloseDisplay (display);
    return sent != 0;
}
}

void QLWindowActivation::setRecorder (Recorder recorder)
{
    windowActivationRecorder() = std::move (recorder);
}

bool QLWindowActivation::activate (juce::Component& component)
{
    if (auto& recorder = windowActivationRecorder())
    {
        recorder (component);
        return true;
    }

    auto* peer = component.getPeer();
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return false;

    peer->toFront (true);
    if (component.isShowing())
        component.grabKeyboardFocus();

    errno = 0;
    if (! windowActivationSendActiveWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle()))
    {
        juce::Logger::writeToLog ("Windows Activate LastError:" + juce::String (errno));
        return false;
    }

    return true;
}
