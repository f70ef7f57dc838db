/*
 * Tests the listing, finding and activating of top-level windows, first against an in-memory
 * backend and then against real windows on the X server. The backend switch is global, so the
 * first test clears what it declared and turns it off again before the others ask for real
 * windows. Those open JUCE components and poll until the server reports them, matching by native
 * handle or title. The last test checks how a relay socket name is built from a window's class and
 * title.
 */
#include "platform/hostwindows/QLHostWindows.h"

#include "QLTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
TEST (QLHostWindows, TheTestBackendListsDeclaredWindowsAndRecordsActivations)
{
    QLHostWindows::useTestBackend (true);
    const auto a = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    // Longer than the limit on purpose: the listing must cut the title to maxTextLength.
    const auto b = QLHostWindows::declareWindow ("REAPERwnd", juce::String::repeatedString ("t", 600));

    const auto windows = QLHostWindows::enumerate();
    ASSERT_EQ (windows.size(), 2u);
    EXPECT_EQ (windows[1].title.length(), QLHostWindows::maxTextLength);
    EXPECT_EQ (QLHostWindows::findWindow ("DigiAppWndClass"), a);
    EXPECT_EQ (QLHostWindows::findWindow ("DigiAppWndClass", "Pro Tools"), a);
    // A title, when given, has to match as well as the class; 0 means no window was found.
    EXPECT_EQ (QLHostWindows::findWindow ("DigiAppWndClass", "Other"), 0u);
    EXPECT_EQ (QLHostWindows::findWindow ("REAPERwnd"), b);

    EXPECT_TRUE (QLHostWindows::activate (b));
    EXPECT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> ({ b }));

    // Starts at a value other than 0, so the check below proves that the reply is reset even when
    // nothing could be sent.
    std::int32_t reply = 7;
    EXPECT_EQ (QLHostWindows::sendCopyData (a, 1, "x", 1, reply), QLHostWindows::CopyDataResult::noWindow);
    EXPECT_EQ (reply, 0);

    QLHostWindows::removeDeclaredWindows();
    QLHostWindows::clearRecordedActivations();
    QLHostWindows::useTestBackend (false);
}

/** The properties a window manager that was killed leaves on the root: a client list and a
    check naming windows that are gone. Put there for the scope when no manager runs. */
class LeftByAGoneWindowManager
{
public:
    // Opens its own connection and keeps it until the destructor, as the properties are removed
    // over it. Each early return leaves placed false, so nothing is removed later that was not put
    // there.
    LeftByAGoneWindowManager()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        root = DefaultRootWindow (display);
        check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        list = XInternAtom (display, "_NET_CLIENT_LIST", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Success alone does not mean the property exists: a missing one also returns Success, but
        // with no items. Hence the count is what decides, after the data has been freed.
        if (XGetWindowProperty (display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
            && data != nullptr)
        {
            XFree (data);
            if (count > 0)
                return;   // a manager runs, or one left its check already: nothing is put there
        }
        // Window ids of this display's first client, long gone in a server that started for the tests.
        const unsigned long gone[] = { 0x20000c, 0x200020 };
        // Format 32 data is passed to Xlib as an array of longs, even where a long has 64 bits.
        // The check gets the first id and the client list both.
        XChangeProperty (display, root, check, XA_WINDOW, 32, PropModeReplace, (const unsigned char*) gone, 1);
        XChangeProperty (display, root, list, XA_WINDOW, 32, PropModeReplace, (const unsigned char*) gone, 2);
        // Waits until the server has handled the changes; without it they could still be on their
        // way when the listing, on another connection, reads the root.
        XSync (display, False);
        placed = true;
    }

    ~LeftByAGoneWindowManager()
    {
        if (display == nullptr)
            return;
        if (placed)
        {
            XDeleteProperty (display, root, check);
            XDeleteProperty (display, root, list);
            XSync (display, False);
        }
        XCloseDisplay (display);
    }

private:
    Display* display = nullptr;
    ::Window root = 0;
    Atom check = None, list = None;
    bool placed = false;
};

TEST (QLHostWindows, ARealWindowIsListedWithItsTitle)
{
    // Also when a window manager that went left its client list behind.
    const LeftByAGoneWindowManager leftBehind;
    // Declared after the leftovers, so it is destroyed before they are removed and they stay in
    // place for the whole test.
    juce::Component window;
    window.setName ("QLHostWindows probe");
    window.setBounds (10, 10, 120, 80);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    std::uintptr_t handle = 0;
    // Cleared on each attempt, so a failure prints just the final listing and not a pile of
    // repeated ones.
    juce::StringArray lastListing;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        lastListing.clear();
        for (const auto& listed : QLHostWindows::enumerate())
        {
            lastListing.add (juce::String::toHexString ((juce::int64) listed.handle) + " " + listed.className.quoted() + " " + listed.title.quoted());
            if (listed.title == "QLHostWindows probe")
                handle = listed.handle;
        }
        return handle != 0;
    })) << "display " << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << ", probe "
        << juce::String::toHexString ((juce::int64) window.getPeer()->getNativeHandle()) << ", last listing of "
        << lastListing.size() << ":\n" << lastListing.joinIntoString ("\n").substring (0, 4000);
    EXPECT_EQ (handle, (std::uintptr_t) window.getPeer()->getNativeHandle());

    qltest::LogCapture log;
    QLHostWindows::activate (handle);
    EXPECT_FALSE (log.contains ("Windows Activate LastError:"));
    // Comes after the check that nothing was logged, because both calls write to the same capture
    // and this one must fail.
    QLHostWindows::activate (0);
    EXPECT_TRUE (log.contains ("Windows Activate LastError:"));
}

TEST (QLHostWindows, AWindowsChildrenAreListed)
{
    // The child is declared last and so destroyed first, before the native window it is attached
    // to.
    juce::Component window, child;
    window.setName ("QLHostWindows parent");
    window.setBounds (10, 10, 120, 80);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    child.setName ("QLHostWindows child");
    child.setBounds (0, 0, 40, 40);
    child.setVisible (true);
    // Passing the parent's native handle makes this a native child window, not a second top-level
    // one.
    child.addToDesktop (0, window.getPeer()->getNativeHandle());

    const auto parent = (std::uintptr_t) window.getPeer()->getNativeHandle();
    const auto expected = (std::uintptr_t) child.getPeer()->getNativeHandle();
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        for (const auto& listed : QLHostWindows::children (parent))
            if (listed.handle == expected)
                return true;
        return false;
    }));
    // A window without children gives an empty list, and does not list itself.
    EXPECT_TRUE (QLHostWindows::children (expected).empty());
}

// The dot joins class and title, so a dot inside either becomes %2E; otherwise "a.b" with "c" and
// "a" with "b.c" would share a name. A slash becomes %2F, so it adds no path level below
// "windows/".
TEST (QLHostWindows, RelayWindowNamesEscapeTheirSeparator)
{
    EXPECT_EQ (QLHostWindows::relaySocketName ("ptOpenWindowClass", "ptOpenWindow"), "windows/ptOpenWindowClass.ptOpenWindow");
    EXPECT_EQ (QLHostWindows::relaySocketName ("a.b", "c/d"), "windows/a%2Eb.c%2Fd");
}
}
