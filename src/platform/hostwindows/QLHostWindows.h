#pragma once

#include "QLJuce.h"

#include <cstdint>
#include <vector>

/**
    The desktop's top-level windows of other programs, as the DAW window finder reads them: each
    with its handle, class and title. On X11 the list is the window manager's _NET_CLIENT_LIST
    (the root's children when there is none), the class is WM_CLASS's class part and the title
    _NET_WM_NAME (WM_NAME when absent), at most 511 characters of each.

    Relay windows (the small windows a DAW-side helper opens to take requests) are local sockets
    named "windows/" + escaped class + "." + escaped title; findWindow finds them as windows, and
    sendCopyData reaches them: a frame of u32 tag, u32 wParam, u32 length and the bytes, answered by
    an i32.

    Tests install the test backend: enumeration then lists the declared windows and activation
    records the handle in place of asking the window manager.
*/
struct QLHostWindow
{
    std::uintptr_t handle = 0;
    juce::String className;
    juce::String title;
};

class QLHostWindows
{
public:
    static constexpr int maxTextLength = 511;

    static std::vector<QLHostWindow> enumerate();

    /** The child windows of a window, in the system's order (X11: XQueryTree, bottom to top),
        read like the top-level ones; empty for a window without children or one that is gone. */
    static std::vector<QLHostWindow> children (std::uintptr_t parent);

    /** The first window of the class whose title is the given one (an empty title: any title);
        0 when there is none. A relay window of that class and title is found first. */
    static std::uintptr_t findWindow (const juce::String& className, const juce::String& title = {});

    /** Raises and activates a window (_NET_ACTIVE_WINDOW); false when that cannot be asked, after
        logging "Windows Activate LastError:" with errno. */
    static bool activate (std::uintptr_t handle);

    /** True for a handle that findWindow gave for a relay socket. */
    static bool isRelayWindow (std::uintptr_t handle);

    enum class CopyDataResult { sent, noWindow };
    /** Sends a copy-data message to a relay window and reads its answer into reply. noWindow
        when the handle is no relay or nobody serves it; a relay that closes without answering
        answers 0. */
    static CopyDataResult sendCopyData (std::uintptr_t handle, std::uint32_t tag, const void* data,
                                        std::size_t size, std::int32_t& reply, std::uint32_t wParam = 0);

    /** The socket name of a relay window of that class and title. */
    static juce::String relaySocketName (const juce::String& className, const juce::String& title);

    //==============================================================================
    /** Test backend: on, enumeration lists only declared windows and activations are recorded. */
    static void useTestBackend (bool on);
    /** Declares a window of another program; its handle. */
    static std::uintptr_t declareWindow (const juce::String& className, const juce::String& title);
    /** Declares a child window of a declared window (appended to its children); its handle. */
    static std::uintptr_t declareChildWindow (std::uintptr_t parent, const juce::String& className,
                                              const juce::String& title);
    static void removeDeclaredWindows();
    static std::vector<std::uintptr_t> getRecordedActivations();
    static void clearRecordedActivations();
};
