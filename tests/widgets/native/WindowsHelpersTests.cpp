#include "widgets/native/WindowsHelpers.h"

#include "QLTestChild.h"
#include "QLTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace
{
    TEST (WindowsHelpers, AComponentWithoutAWindowIsNotMinimisedAndTheFaultIsLogged)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        qltest::LogCapture log;
        juce::Component loose;
        minimiseWindow (loose);
        EXPECT_TRUE (log.contains ("minimiseWindow: the component has no window"));
    }

    /** A display of the test's own with a window manager on it (iconifying is the window
        manager's work), so that the manager disturbs no other test's windows. */
    struct ManagedDisplay
    {
        qltest::TempFolder folder;
        juce::ChildProcess server, manager;
        juce::String name;

        bool start()
        {
            if (! juce::File ("/usr/bin/Xvfb").existsAsFile() || ! juce::File ("/usr/bin/openbox").existsAsFile())
                return false;
            // The server takes a free display number itself and writes it once it listens: two
            // tests that looked for a free number at once could otherwise share one server, and
            // the first to end would take the other's windows with it.
            const auto numberFile = folder.get().getChildFile ("display");
            if (! server.start (juce::StringArray { "/bin/sh", "-c", "exec /usr/bin/Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>'"
                                                                     + numberFile.getFullPathName() + "'" }, 0))
                return false;
            if (! qltest::waitUntil ([&] { return numberFile.loadFileAsString().trim().containsOnly ("0123456789")
                                                  && numberFile.loadFileAsString().trim().isNotEmpty(); }))
                return false;
            name = ":" + numberFile.loadFileAsString().trim();

            const juce::String previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
            setenv ("DISPLAY", name.toRawUTF8(), 1);
            const bool started = manager.start (juce::StringArray { "/usr/bin/openbox" }, 0);
            setenv ("DISPLAY", previous.toRawUTF8(), 1);
            // The window manager is up once it has named its check window on the root.
            return started && qltest::waitUntil ([this]
            {
                juce::ChildProcess xprop;
                if (! xprop.start (juce::StringArray { "xprop", "-display", name, "-root", "_NET_SUPPORTING_WM_CHECK" }))
                    return false;
                if (xprop.readAllProcessOutput().contains ("window id"))
                    return true;
                juce::Thread::sleep (20);
                return false;
            }) && manager.isRunning();
        }

        ~ManagedDisplay()
        {
            manager.kill();
            if (server.isRunning())
            {
                // Killed, the server leaves its lock and socket behind: once it has gone they are
                // removed here, as it would have on a polite stop.
                server.kill();
                server.waitForProcessToFinish (qltest::waitMilliseconds);
                const auto number = name.fromFirstOccurrenceOf (":", false, false);
                ::unlink (("/tmp/.X" + number + "-lock").toRawUTF8());
                ::unlink (("/tmp/.X11-unix/X" + number).toRawUTF8());
            }
        }
    };
}

QLTEST_CHILD_PROCESS (minimiseOnManagedDisplay)
{
    juce::ignoreUnused (arguments);
    juce::Component window;
    window.setBounds (40, 40, 200, 100);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasMinimiseButton);
    window.setVisible (true);
    // Managed once the window manager has told the frame it put round the window.
    qltest::waitUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->getFrameSize().getTop() > 0; });
    if (window.getPeer() == nullptr || window.getPeer()->isMinimised())
    {
        std::cout << "not shown" << std::endl;
        return 1;
    }
    minimiseWindow (window);
    const bool iconified = qltest::waitUntil ([&] { return window.getPeer()->isMinimised(); });
    std::cout << (iconified ? "iconified" : "still shown") << std::endl;
    window.removeFromDesktop();
    return 0;
}

namespace
{
    TEST (WindowsHelpers, AWindowOnTheDesktopIsIconified)
    {
        ManagedDisplay display;
        if (! display.start())
            GTEST_SKIP() << "no Xvfb with openbox to iconify windows";

        const juce::String previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        setenv ("DISPLAY", display.name.toRawUTF8(), 1);
        qltest::ChildProcess child ("minimiseOnManagedDisplay", {});
        setenv ("DISPLAY", previous.toRawUTF8(), 1);
        ASSERT_TRUE (child.isStarted());

        juce::String line;
        // The child waits up to a minute for the frame and another for the icon.
        ASSERT_TRUE (child.readLine (line, 3 * qltest::waitMilliseconds));
        EXPECT_EQ (line, "iconified");
        EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
    }

    TEST (WindowsHelpers, TheFolderOfAFileAndTheFolderItselfGiveTheSamePortablePath)
    {
        qltest::TempFolder folder;
        const auto doors = folder.get().getChildFile ("SFX/Doors");
        ASSERT_TRUE (doors.createDirectory());
        const auto creak = doors.getChildFile ("creak.wav");
        creak.replaceWithText ("x");
        EXPECT_EQ (getPathComponents (creak), getPathComponents (doors));
        EXPECT_TRUE (getPathComponents (creak).endsWith ("/SFX/Doors"));
    }
}
