/*
 * Finds, lists, messages and activates windows of other programs, which are either X11 windows or
 * relays reached through a local socket. A relay's handle carries a marker bit, and the public
 * functions look at that bit to choose the path. One mutex-guarded state holds the relay names and
 * a test backend whose declared windows replace the X11 ones while it is on. The mutex is not
 * recursive, so functions that take it release it before calling one another or going to the X
 * server. Each X11 query opens and closes a display connection of its own.
 */
#include "platform/hostwindows/QLHostWindows.h"

#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLUTF8Text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace
{
// State shared by all functions here and guarded by lock. The relay table and the recorded
// activations are used with the test backend off too.
struct HostWindowTestState
{
    std::mutex lock;
    bool on = false;
    std::vector<QLHostWindow> declared;
    std::map<std::uintptr_t, std::vector<QLHostWindow>> declaredChildren;
    std::vector<std::uintptr_t> activations;
    // Counts up for top-level and child declarations alike and is not reset when they are removed,
    // so a handle from an earlier declaration does not come back.
    std::uintptr_t nextHandle = 0x7000;
    // Relay handles stand for socket names; they carry the top bit, which no X11 id has.
    std::map<std::uintptr_t, juce::String> relays;
    std::uintptr_t nextRelay = 1;
};

HostWindowTestState& hostWindowState()
{
    // Made on first use; the language makes that initialisation safe between threads.
    static HostWindowTestState state;
    return state;
}

// The highest bit of a handle: with 64-bit handles the first relay gets 0x8000000000000001.
constexpr std::uintptr_t relayBit = (std::uintptr_t) 1 << (sizeof (std::uintptr_t) * 8 - 1);

// Real and declared windows are both cut here, so their texts compare alike.
juce::String hostWindowLimited (const juce::String& text)
{
    return text.substring (0, QLHostWindows::maxTextLength);
}

// Works on the UTF-8 bytes, so the result is plain ASCII: "My App.1" becomes "My%20App%2E1" and
// "é" becomes "%C3%A9". As dots and slashes are escaped too, a title can neither add a path level
// nor be mistaken for the dot that joins class and title.
juce::String hostWindowEscape (const juce::String& text)
{
    juce::String escaped;
    for (auto c : text.toStdString())
    {
        const auto byte = (unsigned char) c;
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_'
            || byte == '-')
            escaped << (char) byte;
        else
            escaped << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    return escaped;
}

// Gives an empty text when the window is gone, the property is not set or its type is not the one
// asked for. The length is counted in 32-bit units, so at most 16384 bytes are read.
juce::String readTextProperty (Display* display, ::Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    juce::String text;

    if (XGetWindowProperty (display, window, property, 0, 4096, False, type, &actualType, &actualFormat, &count,
                            &after, &data) == Success && data != nullptr)
    {
        // Format 8 means single bytes; other formats are not text and leave the result empty.
        if (actualFormat == 8 && count > 0)
            text = QLUTF8Text::toString ((const char*) data, (int) count);
        // Xlib allocated the block, so it is freed whatever its format was.
        XFree (data);
    }
    return text;
}

std::vector<::Window> childWindows (Display* display, ::Window parent)
{
    std::vector<::Window> windows;
    ::Window rootReturn = 0, parentReturn = 0;
    ::Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree (display, parent, &rootReturn, &parentReturn, &children, &childCount) != 0 && children != nullptr)
    {
        // Copied because the array belongs to Xlib and is freed next. A parent without children
        // gives a null array and so an empty list.
        windows.assign (children, children + childCount);
        XFree (children);
    }
    return windows;
}

/** The windows a window's property names, at most maxCount; none for a window that is gone. */
std::vector<::Window> windowsNamedBy (Display* display, ::Window window, const char* property, long maxCount)
{
    std::vector<::Window> windows;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, window, XInternAtom (display, property, False), 0, maxCount, False, XA_WINDOW,
                            &actualType, &actualFormat, &count, &after, &data) == Success && data != nullptr)
    {
        // Xlib hands format 32 items over as unsigned longs, even where a long has 64 bits, so
        // they must not be read as 32-bit integers.
        if (actualFormat == 32)
            for (unsigned long i = 0; i < count; ++i)
                windows.push_back ((::Window) reinterpret_cast<unsigned long*> (data)[i]);
        XFree (data);
    }
    return windows;
}

/** Whether a window manager that keeps the client list runs now: it names a window of its own
    on the root, which names itself back. A manager that went leaves its list behind, naming
    windows that are gone. */
bool windowManagerRuns (Display* display, ::Window root)
{
    const auto own = windowsNamedBy (display, root, "_NET_SUPPORTING_WM_CHECK", 1);
    // The second read goes to the window the root names. If that one is gone the read fails and
    // gives an empty list, which differs from own, so a stale property does not count.
    return ! own.empty() && windowsNamedBy (display, own.front(), "_NET_SUPPORTING_WM_CHECK", 1) == own;
}

// Prefers the manager's list, because a manager may put client windows inside frames of its own,
// and the root's children would then be the frames. Without a manager, or with an empty list, the
// root's children are taken.
std::vector<::Window> clientWindows (Display* display)
{
    const auto root = DefaultRootWindow (display);
    if (windowManagerRuns (display, root))
        if (auto windows = windowsNamedBy (display, root, "_NET_CLIENT_LIST", 65536); ! windows.empty())
            return windows;
    return childWindows (display, root);
}

// Xlib's default handler ends the program on an error such as a window that has just closed. Xlib
// ignores the value returned here.
int ignoreXErrors (Display*, XErrorEvent*)  { return 0; }

// A window that closes meanwhile still gives an entry, with its handle and empty texts. It relies
// on the caller having installed ignoreXErrors.
QLHostWindow describeWindow (Display* display, ::Window window, Atom netName, Atom utf8)
{
    QLHostWindow entry;
    entry.handle = (std::uintptr_t) window;

    XClassHint hint {};
    // Xlib allocates both strings, so the name must be freed too although only the class is kept.
    if (XGetClassHint (display, window, &hint) != 0)
    {
        if (hint.res_class != nullptr)
            entry.className = hostWindowLimited (QLUTF8Text::toString (hint.res_class));
        if (hint.res_name != nullptr)
            XFree (hint.res_name);
        if (hint.res_class != nullptr)
            XFree (hint.res_class);
    }

    auto title = readTextProperty (display, window, netName, utf8);
    // Older programs set only WM_NAME, whose type varies, so any type is accepted for it.
    if (title.isEmpty())
        title = readTextProperty (display, window, XA_WM_NAME, AnyPropertyType);
    entry.title = hostWindowLimited (title);
    return entry;
}

/** Reads the class and title of each window the list gives, on a display connection of its own. */
template <typename ListWindows>
std::vector<QLHostWindow> readWindowsX11 (ListWindows&& listWindows)
{
    std::vector<QLHostWindow> found;
    auto* display = XOpenDisplay (nullptr);
    // Without an X server the result is an empty list, not an error.
    if (display == nullptr)
        return found;

    // Windows may go away while they are read; their errors are not ours to report.
    auto* previous = XSetErrorHandler (ignoreXErrors);
    const auto netName = XInternAtom (display, "_NET_WM_NAME", False);
    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);

    for (auto window : listWindows (display))
        found.push_back (describeWindow (display, window, netName, utf8));

    // Waits until the server has handled all requests, so that late errors still meet
    // ignoreXErrors. The handler is shared by the whole process, hence the previous one is put
    // back.
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return found;
}

std::vector<QLHostWindow> enumerateX11()
{
    return readWindowsX11 ([] (Display* display) { return clientWindows (display); });
}

std::vector<QLHostWindow> childrenX11 (::Window parent)
{
    return readWindowsX11 ([parent] (Display* display) { return childWindows (display, parent); });
}

// True means the request was sent, not that a window manager acted on it.
bool sendActiveWindowRequest (::Window window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    auto* previous = XSetErrorHandler (ignoreXErrors);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source 2: a pager, the kind of request window managers honour for other programs' windows.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;

    XRaiseWindow (display, window);
    // Sent to the root with the substructure masks, because that is where a window manager listens
    // for such requests.
    const auto sent = XSendEvent (display, DefaultRootWindow (display), False,
                                  SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Pushes the raise and the event out, and collects their errors, before the handler and the
    // connection go.
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return sent != 0;
}

// The same socket name gets the same handle each time, so callers can compare handles. Entries
// stay in the table after the relay has gone.
std::uintptr_t relayHandleFor (const juce::String& socketName)
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    for (const auto& [handle, name] : state.relays)
        if (name == socketName)
            return handle;
    const auto handle = relayBit | state.nextRelay++;
    state.relays[handle] = socketName;
    return handle;
}

juce::String relayName (std::uintptr_t handle)
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    const auto found = state.relays.find (handle);
    return found == state.relays.end() ? juce::String() : found->second;
}

// Looks only for the socket's file; whether a relay answers there shows when sendCopyData
// connects.
bool relaySocketExists (const juce::String& socketName)
{
    const auto path = qlsock::socketPath (socketName.toStdString());
    return ! path.empty() && juce::File (QLUTF8Text::toString (path.c_str())).exists();
}
}

juce::String QLHostWindows::relaySocketName (const juce::String& className, const juce::String& title)
{
    // Class "App" with title "Main 1" gives "windows/App.Main%201".
    return "windows/" + hostWindowEscape (className) + "." + hostWindowEscape (title);
}

std::vector<QLHostWindow> QLHostWindows::enumerate()
{
    {
        // The inner block frees the lock before the X11 calls, which may wait for the server.
        auto& state = hostWindowState();
        const std::lock_guard<std::mutex> held (state.lock);
        if (state.on)
            return state.declared;
    }
    return enumerateX11();
}

std::vector<QLHostWindow> QLHostWindows::children (std::uintptr_t parent)
{
    // Zero is no window, and a relay handle is not an X11 id, so neither may reach the X server.
    if (parent == 0 || (parent & relayBit) != 0)
        return {};

    {
        auto& state = hostWindowState();
        const std::lock_guard<std::mutex> held (state.lock);
        if (state.on)
        {
            const auto found = state.declaredChildren.find (parent);
            return found == state.declaredChildren.end() ? std::vector<QLHostWindow>() : found->second;
        }
    }
    return childrenX11 ((::Window) parent);
}

// A relay is looked for first, also while the test backend is on, but only for a non-empty title,
// since the title is part of its socket name. Then the first listed window with exactly that class
// and title wins; an empty title matches any. Zero means not found.
std::uintptr_t QLHostWindows::findWindow (const juce::String& className, const juce::String& title)
{
    if (title.isNotEmpty())
    {
        const auto socketName = relaySocketName (className, title);
        if (relaySocketExists (socketName))
            return relayHandleFor (socketName);
    }

    for (const auto& window : enumerate())
        if (window.className == className && (title.isEmpty() || window.title == title))
            return window.handle;
    return 0;
}

bool QLHostWindows::isRelayWindow (std::uintptr_t handle)
{
    // True for a handle that relayHandleFor gave out, even if the relay has ended since.
    return (handle & relayBit) != 0 && relayName (handle).isNotEmpty();
}

// Only relay handles can be sent to; any other gives noWindow, as does a relay that cannot be
// connected to. Once connected the result is sent, and reply stays 0 unless the whole answer
// arrives.
QLHostWindows::CopyDataResult QLHostWindows::sendCopyData (std::uintptr_t handle, std::uint32_t tag, const void* data,
                                                           std::size_t size, std::int32_t& reply, std::uint32_t wParam)
{
    reply = 0;
    const auto name = relayName (handle);
    if (name.isEmpty())
        return CopyDataResult::noWindow;

    const int socket = qlsock::connectTo (name.toStdString());
    if (socket < 0)
        return CopyDataResult::noWindow;

    // The frame is the tag, wParam and the size, then the data itself; the size tells the relay
    // how many bytes follow.
    std::vector<std::uint8_t> frame;
    qlsock::putU32 (frame, tag);
    qlsock::putU32 (frame, wParam);
    qlsock::putU32 (frame, (std::uint32_t) size);
    frame.insert (frame.end(), static_cast<const std::uint8_t*> (data), static_cast<const std::uint8_t*> (data) + size);

    // A window message is handled synchronously; a relay that takes longer than this is hung.
    std::uint8_t answer[4] {};
    if (qlsock::writeAll (socket, frame.data(), frame.size())
        && qlsock::readExactly (socket, answer, sizeof (answer), 5000) == qlsock::ReadResult::ok)
        reply = (std::int32_t) qlsock::getU32 (answer);

    qlsock::closeSocket (socket);
    return CopyDataResult::sent;
}

bool QLHostWindows::activate (std::uintptr_t handle)
{
    {
        auto& state = hostWindowState();
        const std::lock_guard<std::mutex> held (state.lock);
        // A relay has no X11 window to raise, so its activation is only recorded and reported as
        // done, as for every handle under the test backend.
        if (state.on || (handle & relayBit) != 0)
        {
            state.activations.push_back (handle);
            return true;
        }
    }

    errno = 0;
    if (handle == 0 || ! sendActiveWindowRequest ((::Window) handle))
    {
        juce::Logger::writeToLog ("Windows Activate LastError:" + juce::String (errno));
        return false;
    }
    return true;
}

// Switching leaves the declared windows and recorded activations as they are.
void QLHostWindows::useTestBackend (bool on)
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    state.on = on;
}

// May be called before the test backend is on; the window is listed only while it is.
std::uintptr_t QLHostWindows::declareWindow (const juce::String& className, const juce::String& title)
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    QLHostWindow window { state.nextHandle++, hostWindowLimited (className), hostWindowLimited (title) };
    state.declared.push_back (window);
    return window.handle;
}

std::uintptr_t QLHostWindows::declareChildWindow (std::uintptr_t parent, const juce::String& className,
                                                  const juce::String& title)
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    QLHostWindow window { state.nextHandle++, hostWindowLimited (className), hostWindowLimited (title) };
    // Kept apart from the top-level windows: children returns it for this parent, while enumerate
    // and findWindow do not see it.
    state.declaredChildren[parent].push_back (window);
    return window.handle;
}

// Recorded activations and relay handles stay, and the backend remains on or off as it was.
void QLHostWindows::removeDeclaredWindows()
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    state.declared.clear();
    state.declaredChildren.clear();
}

std::vector<std::uintptr_t> QLHostWindows::getRecordedActivations()
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    // The copy is made while the lock is still held.
    return state.activations;
}

void QLHostWindows::clearRecordedActivations()
{
    auto& state = hostWindowState();
    const std::lock_guard<std::mutex> held (state.lock);
    state.activations.clear();
}
