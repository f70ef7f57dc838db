#include "platform/hostwindows/QLHostWindows.h"

#include "QLTestSupport.h"

namespace
{
TEST (QLHostWindows, TheTestBackendListsDeclaredWindowsAndRecordsActivations)
{
    QLHostWindows::useTestBackend (true);
    const auto a = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    const auto b = QLHostWindows::declareWindow ("REAPERwnd", juce::String::repeatedString ("t", 600));

    const auto windows = QLHostWindows::enumerate();
    ASSERT_EQ (windows.size(), 2u);
    EXPECT_EQ (windows[1].title.length(), QLHostWindows::maxTextLength);
    EXPECT_EQ (QLHostWindows::findWindow ("DigiAppWndClass"), a);
    EXPECT_EQ (QLHostWindows::findWindow ("DigiAppWndClass", "Pro Tools"), a);
    EXPECT_EQ (QLHostWindows::findWindow ("DigiAppWndClass", "Other"), 0u);
    EXPECT_EQ (QLHostWindows::findWindow ("REAPERwnd"), b);

    EXPECT_TRUE (QLHostWindows::activate (b));
    EXPECT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> ({ b }));

    std::int32_t reply = 7;
    EXPECT_EQ (QLHostWindows::sendCopyData (a, 1, "x", 1, reply), QLHostWindows::CopyDataResult::noWindow);
    EXPECT_EQ (reply, 0);

    QLHostWindows::removeDeclaredWindows();
    QLHostWindows::clearRecordedActivations();
    QLHostWindows::useTestBackend (false);
}

TEST (QLHostWindows, ARealWindowIsListedWithItsTitle)
{
    juce::Component window;
    window.setName ("QLHostWindows probe");
    window.setBounds (10, 10, 120, 80);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    std::uintptr_t handle = 0;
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
    QLHostWindows::activate (0);
    EXPECT_TRUE (log.contains ("Windows Activate LastError:"));
}

TEST (QLHostWindows, AWindowsChildrenAreListed)
{
    juce::Component window, child;
    window.setName ("QLHostWindows parent");
    window.setBounds (10, 10, 120, 80);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    child.setName ("QLHostWindows child");
    child.setBounds (0, 0, 40, 40);
    child.setVisible (true);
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
    EXPECT_TRUE (QLHostWindows::children (expected).empty());
}

TEST (QLHostWindows, RelayWindowNamesEscapeTheirSeparator)
{
    EXPECT_EQ (QLHostWindows::relaySocketName ("ptOpenWindowClass", "ptOpenWindow"), "windows/ptOpenWindowClass.ptOpenWindow");
    EXPECT_EQ (QLHostWindows::relaySocketName ("a.b", "c/d"), "windows/a%2Eb.c%2Fd");
}
}
