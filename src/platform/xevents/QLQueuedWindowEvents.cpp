#include "platform/xevents/QLQueuedWindowEvents.h"

// Xlib comes after the framework's headers: its macros (None, Bool, Status) would break them.
// This file is alone in its folder so that no unity batch carries the macros into other files.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

namespace juce
{
// The framework's hidden window for its own messages: events sent to it are read and dropped.
extern ::Window juce_messageWindowHandle;
}

namespace
{
class QueuedEventsWatch final : private juce::Timer
{
public:
    QueuedEventsWatch()  { startTimer (30); }
    ~QueuedEventsWatch() override  { stopTimer(); }

private:
    void timerCallback() override
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (system == nullptr || ! system->isX11Available())
            return;

        auto* display = system->getDisplay();
        if (display == nullptr || juce::juce_messageWindowHandle == 0)
            return;

        // QueuedAlready neither reads nor flushes: it only counts what waits in the queue.
        if (XEventsQueued (display, QueuedAlready) <= 0)
            return;

        XEvent wake {};
        wake.xclient.type = ClientMessage;
        wake.xclient.display = display;
        wake.xclient.window = juce::juce_messageWindowHandle;
        wake.xclient.message_type = XA_INTEGER;
        wake.xclient.format = 32;
        XSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
        XFlush (display);
    }
};

std::unique_ptr<QueuedEventsWatch>& watch()
{
    static std::unique_ptr<QueuedEventsWatch> running;
    return running;
}
}

void QLQueuedWindowEvents::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (watch() == nullptr && juce::XWindowSystem::getInstance()->isX11Available())
        watch() = std::make_unique<QueuedEventsWatch>();
}

void QLQueuedWindowEvents::stop()
{
    watch().reset();
}

bool QLQueuedWindowEvents::isRunning()
{
    return watch() != nullptr;
}
