#include "platform/activation/QLWindowActivation.h"

// Xlib comes after the framework's headers: its macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>

#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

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

/** The window server held on the framework's own connection, whose requests go on being
    served, so that no other program's request runs meanwhile; the hold ends however the
    holder's scope does. */
class ServerHeld
{
public:
    explicit ServerHeld (::Display* d) : display (d)
    {
        if (display != nullptr)
            XGrabServer (display);
    }

    ~ServerHeld()
    {
        if (display != nullptr)
        {
            XUngrabServer (display);
            XFlush (display);
        }
    }

private:
    ::Display* const display;

    JUCE_DECLARE_NON_COPYABLE (ServerHeld)
};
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

bool QLWindowActivation::giveKeysWhileFocused (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    // A first look without the hold: a window without the focus (a handover that waits for it
    // looks often) holds nobody up.
    if (! peer->isFocused())
        return false;

    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    const ServerHeld held (system != nullptr && system->isX11Available() ? system->getDisplay() : nullptr);

    if (! peer->isFocused())
        return false;
    component.grabKeyboardFocus();
    return true;
}
