#include "ExternalTool.h"
#include "QLTestSupport.h"

#include "platform/displays/QLDialogPlacement.h"
#include "platform/owners/QLWindowOwner.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

namespace
{
TEST (QLWindowOwner, TheOwnedWindowNamesItsOwnerAndAWindowOffTheDesktopIsRefused)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    qltest::LogCapture log;

    juce::DocumentWindow owner ("Owner", juce::Colours::grey, juce::DocumentWindow::allButtons, true);
    juce::DocumentWindow owned ("Owned", juce::Colours::grey, juce::DocumentWindow::closeButton, true);
    owner.setBounds (10, 10, 300, 200);
    owned.setBounds (40, 40, 100, 80);
    owner.setVisible (true);
    owned.setVisible (true);
    ASSERT_NE (owner.getPeer(), nullptr);

    EXPECT_EQ (QLWindowOwner::getWindowOwner (owned), 0u);
    ASSERT_TRUE (QLWindowOwner::setWindowOwner (owned, owner));
    EXPECT_EQ (QLWindowOwner::getWindowOwner (owned), (juce::pointer_sized_uint) owner.getPeer()->getNativeHandle());

    // Still on screen: the owner was not made the owned window's parent.
    EXPECT_EQ (owned.getParentComponent(), nullptr);
    EXPECT_TRUE (owned.isOnDesktop());

    juce::Component notOnDesktop;
    EXPECT_FALSE (QLWindowOwner::setWindowOwner (notOnDesktop, owner));
    EXPECT_FALSE (QLWindowOwner::setWindowOwner (owned, notOnDesktop));
    int refusals = 0;
    for (auto& line : log.lines())
        refusals += line.contains ("setWindowOwner needs two windows") ? 1 : 0;
    EXPECT_EQ (refusals, 2);
}
}

extern char** environ;

namespace
{
/** Debian's openbox on the test's display, held still and let go as a window manager on a busy
    machine is (SIGSTOP, SIGCONT); ended with the test. */
struct StoppableWindowManager
{
    StoppableWindowManager()
    {
        char openbox[] = "openbox", flag[] = "--sm-disable";
        char* argv[] = { openbox, flag, nullptr };
        if (posix_spawnp (&pid, "openbox", nullptr, nullptr, argv, environ) != 0)
            pid = -1;
        // Up once the window it names as the window manager's exists and names it: the name of
        // a window manager that ran before stays on the root window after it ended.
        running = pid > 0 && qltest::waitUntil ([]
        {
            const auto check = qltest::runExternalTool ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).output
                                   .fromFirstOccurrenceOf ("window id # ", false, false).trim();
            return check.isNotEmpty()
                && qltest::runExternalTool ({ "xprop", "-id", check, "_NET_WM_NAME" }).output.contains ("Openbox");
        });
    }

    ~StoppableWindowManager()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGCONT);
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }

    pid_t pid = -1;
    bool running = false;
};

juce::String idOf (juce::Component& window)
{
    return juce::String ((juce::int64) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
}

/** The window's map state as xwininfo reads it from the X server ("IsViewable", "IsUnMapped"). */
juce::String mapStateOf (juce::Component& window)
{
    return qltest::runExternalTool ({ "xwininfo", "-id", idOf (window) }).output.fromFirstOccurrenceOf ("Map State:", false, false)
                                                                              .upToFirstOccurrenceOf ("\n", false, false).trim();
}

/** Whether the window manager has framed the window and shows it. */
bool framedAndShown (juce::Component& window)
{
    return mapStateOf (window) == "IsViewable"
        && qltest::runExternalTool ({ "xprop", "-id", idOf (window), "_NET_FRAME_EXTENTS" }).output.contains ("=");
}

// A window shown and hidden again while the window manager is too busy to handle its map (a
// progress window of a job that ends at once) stays hidden once the window manager gets to it:
// it had mapped the window afterwards, over the question the program asked next.
TEST (QLWindowOwner, AWindowHiddenBeforeTheWindowManagerMappedItStaysHidden)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    StoppableWindowManager manager;
    ASSERT_TRUE (manager.running);

    // The window manager frames the windows shown: it is up.
    auto makeWindow = [] (const char* name, juce::Rectangle<int> area)
    {
        auto window = std::make_unique<juce::DocumentWindow> (name, juce::Colours::grey, juce::DocumentWindow::closeButton, false);
        window->setUsingNativeTitleBar (true);
        window->addToDesktop();
        QLDialogPlacement::placeClientAt (*window, area);
        return window;
    };
    auto main = makeWindow ("Main", { 20, 40, 600, 400 });
    main->setVisible (true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return framedAndShown (*main); }));

    auto progress = makeWindow ("Progress", { 100, 100, 300, 120 });
    ASSERT_EQ (kill (manager.pid, SIGSTOP), 0);
    progress->setVisible (true);
    qltest::runMessageLoopFor (200);   // the window's map request waits in the stopped window manager
    progress->setVisible (false);
    qltest::runMessageLoopFor (200);
    ASSERT_EQ (kill (manager.pid, SIGCONT), 0);

    // The window manager handles its requests in order: once it has framed a window shown after
    // them, it has handled the hidden window's too.
    auto question = makeWindow ("Question", { 150, 150, 300, 120 });
    question->setVisible (true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return framedAndShown (*question); }));
    qltest::runMessageLoopFor (300);

    EXPECT_FALSE (progress->isVisible());
    EXPECT_EQ (mapStateOf (*progress), "IsUnMapped");
}
}
