#include "ProgramOnItsDisplay.h"

// Where the program's tool windows come up on the screen under a window manager, judged from
// the geometry the window manager reports (xwininfo, _NET_FRAME_EXTENTS) and screenshots: whole
// on the screen with their frames, over the main window, back where they were left when opened
// again and after a restart, and closed with Escape.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** One window of the main window's commands: the title it shows, how the user opens it,
    whether it is one window kept for the whole run (a tool window) or made for each use (a
    dialog such as a chooser), and the size it opens at where that is fixed (its own area). */
struct ToolWindow
{
    const char* title;
    std::function<void (const ProgramOnItsDisplay&)> open;
    bool kept = true;
    juce::Point<int> size {};
};

/** Clicks a menu's title, then its item once the menu shows, until the window of that title is
    up. Points are in the main window's coordinates; `light` is an area of the open menu, in the
    same coordinates, away from its items' highlight. */
bool openFromMenu (const ProgramOnItsDisplay& started, juce::Point<int> title, juce::Point<int> item, juce::Rectangle<int> light,
                   const juce::String& shown)
{
    const auto area = started.windowArea();
    return started.chooseMenuItem (title, item, light.translated (area.getX(), area.getY()),
                                   [&] { return started.windowNamed (shown).isNotEmpty(); });
}

/** Clicks a toolbar button of the main window until the window of that title is up: clicked
    again only after a long wait, since a second click on its button closes a window that was
    just slow to come up. */
bool openFromToolbar (const ProgramOnItsDisplay& started, juce::Point<int> button, const juce::String& shown)
{
    return qltest::waitFor ([&]
    {
        started.clickAt (started.window, button);
        return qltest::waitFor ([&] { return started.windowNamed (shown).isNotEmpty(); }, 15000);
    }, qltest::waitMilliseconds);
}

/** The tool windows of this test, opened as a user does on a 1280 by 800 screen. */
std::vector<ToolWindow> toolWindows()
{
    // Parts of the View menu and the first menu, open, below the items chosen here.
    static const juce::Rectangle<int> viewMenu { 175, 200, 100, 60 }, firstMenu { 10, 150, 100, 60 },
                                      databaseMenu { 220, 260, 100, 20 };
    return {
        { "Tag to Database", [] (const ProgramOnItsDisplay& s) { EXPECT_TRUE (openFromMenu (s, { 183, 9 }, { 236, 149 }, viewMenu, "Tag to Database")); } },
        { "UCS Tagger", [] (const ProgramOnItsDisplay& s) { EXPECT_TRUE (openFromMenu (s, { 183, 9 }, { 236, 69 }, viewMenu, "UCS Tagger")); } },
        { "Quillon Sampler", [] (const ProgramOnItsDisplay& s) { EXPECT_TRUE (openFromToolbar (s, { 587, 50 }, "Quillon Sampler")); } },
        { "Processing Rack", [] (const ProgramOnItsDisplay& s) { EXPECT_TRUE (openFromToolbar (s, { 753, 50 }, "Processing Rack")); } },
        { "Application Preferences", [] (const ProgramOnItsDisplay& s)
          { EXPECT_TRUE (openFromMenu (s, { 27, 9 }, { 79, 99 }, firstMenu, "Application Preferences")); } },
        // The program's own file chooser, as Database > Import Text opens it.
        { "Import Text", [] (const ProgramOnItsDisplay& s) { EXPECT_TRUE (openFromMenu (s, { 240, 9 }, { 265, 169 }, databaseMenu, "Import Text")); },
          false },
        // A modal editor of its own title bar, 600 by 700, made for each use.
        { "Library Weighting", [] (const ProgramOnItsDisplay& s)
          { EXPECT_TRUE (openFromMenu (s, { 27, 9 }, { 79, 179 }, { 10, 60, 100, 40 }, "Library Weighting")); }, false, { 600, 700 } },
    };
}

/** The window of that title once it is up and settled, with its client area; empty when it did
    not come up. */
std::pair<juce::String, juce::Rectangle<int>> shownWindow (const ProgramOnItsDisplay& started, const juce::String& title)
{
    juce::String id;
    qltest::waitFor ([&] { return (id = started.windowNamed (title)).isNotEmpty(); }, qltest::waitMilliseconds);
    return { id, id.isEmpty() ? juce::Rectangle<int>() : started.settledAreaOf (id) };
}

/** Presses Escape in the window (given the keys first, as a click on its frame would) until it
    is gone. */
bool closesWithEscape (const ProgramOnItsDisplay& started, const juce::String& id, const juce::String& title)
{
    return started.repeatUntil ([&]
    {
        started.xdotool ({ "windowactivate", "--sync", id });
        started.xdotool ({ "key", "--clearmodifiers", "Escape" });
    }, [&] { return started.windowNamed (title).isEmpty(); });
}

// On an 800-pixel-high screen every tool window, and the program's file chooser, opens whole on
// the screen with its frame (the UCS Tagger's default 1200 by 800 made shorter), over the main
// window; Escape closes it, and opened again it comes up where it was, not a title bar higher
// each time (nor at the screen's corner).
TEST (ToolWindows, OpenWholeOverTheMainWindowCloseWithEscapeAndReopenWhereTheyWere)
{
    ProgramOnItsDisplay started (true, {}, {}, {}, "1280x800");
    ASSERT_TRUE (started.started) << started.program->outputText();
    ASSERT_TRUE (started.manager->running);
    const juce::Rectangle<int> screen (0, 0, 1280, 800);
    const auto main = started.settledAreaOf (started.window);

    for (const auto& tool : toolWindows())
    {
        SCOPED_TRACE (tool.title);
        tool.open (started);
        auto [id, first] = shownWindow (started, tool.title);
        ASSERT_TRUE (id.isNotEmpty());
        const auto frame = started.frameOf (id);
        keepShot (qltest::captureScreen (started.xserver.display), juce::String ("tool-window-") + tool.title);
        EXPECT_TRUE (screen.contains (frame.addedTo (first))) << first.toString() << " framed " << frame.addedTo (first).toString();
        EXPECT_TRUE (main.contains (first.getCentre())) << first.toString() << " over " << main.toString();
        if (tool.kept)
            EXPECT_GT (frame.getTop(), 0) << "framed by the window manager";
        if (! tool.size.isOrigin())
            EXPECT_EQ (juce::Point<int> (first.getWidth(), first.getHeight()).toString(), tool.size.toString()) << "its size";

        for (int again = 0; again < 2; ++again)
        {
            ASSERT_TRUE (closesWithEscape (started, id, tool.title));
            tool.open (started);
            const auto [reopened, area] = shownWindow (started, tool.title);
            EXPECT_EQ (area.toString(), first.toString()) << "opened again, time " << again + 1;
            if (tool.kept)
                ASSERT_EQ (reopened, id) << "the same window";
            id = reopened;
        }
        ASSERT_TRUE (closesWithEscape (started, id, tool.title));
    }
}

// A tool window moved by its user comes back where it was left: closed and opened again, and
// after the program has quit and started again.
TEST (ToolWindows, ComeBackWhereTheyWereMovedToAfterACloseAndARestart)
{
    ProgramOnItsDisplay started (true, {}, {}, {}, "1280x800");
    ASSERT_TRUE (started.started) << started.program->outputText();
    ASSERT_TRUE (started.manager->running);
    auto tools = toolWindows();
    tools.erase (std::remove_if (tools.begin(), tools.end(), [] (const ToolWindow& t) { return ! t.kept; }), tools.end());

    // Moved where no window manager would put it by itself: towards the top left, as far as the
    // window stays whole on the screen with its frame (a window as tall as the screen only
    // sideways).
    std::map<juce::String, juce::Rectangle<int>> left;
    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.title);
        tool.open (started);
        // Named, not bound: the lambdas below take them, which a structured binding cannot be in C++17.
        const auto shown = shownWindow (started, tool.title);
        const auto& id = shown.first;
        const auto& first = shown.second;
        ASSERT_TRUE (id.isNotEmpty());
        const auto frame = started.frameOf (id);
        // xdotool moves the frame's corner there, as a drag of the title bar does.
        const auto framed = frame.addedTo (first);
        const juce::Point<int> target (12, juce::jlimit (0, juce::jmax (0, 800 - framed.getHeight()), 8));
        // Moved again until the move holds: a window that has just opened may still be waiting
        // for the window manager to place it, and takes a move then for that placement (and is
        // put back, so xdotool is not asked to wait for the move it made).
        juce::Rectangle<int> moved;
        started.repeatUntil ([&] { started.xdotool ({ "windowmove", id, juce::String (target.x), juce::String (target.y) }); },
                             [&] { return (moved = started.settledAreaOf (id)).getPosition() != first.getPosition(); });
        ASSERT_NE (moved.getPosition(), first.getPosition());

        ASSERT_TRUE (closesWithEscape (started, id, tool.title));
        tool.open (started);
        const auto [reopened, area] = shownWindow (started, tool.title);
        EXPECT_EQ (area.toString(), moved.toString()) << "opened again after the move";
        left[tool.title] = area;
        ASSERT_TRUE (closesWithEscape (started, reopened, tool.title));
    }

    started.quit();
    ASSERT_TRUE (started.restart()) << started.program->outputText();
    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.title);
        tool.open (started);
        const auto [id, area] = shownWindow (started, tool.title);
        ASSERT_TRUE (id.isNotEmpty());
        keepShot (qltest::captureScreen (started.xserver.display), juce::String ("tool-window-restarted-") + tool.title);
        // The preferences window keeps nothing across starts: it opens where it first did.
        if (juce::String (tool.title) != "Application Preferences")
            EXPECT_EQ (area.toString(), left[tool.title].toString()) << "after the restart";
        ASSERT_TRUE (closesWithEscape (started, id, tool.title));
    }
}
}
