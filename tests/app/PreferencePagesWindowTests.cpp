#include "MenuChoice.h"

// The preferences window of the running program under a window manager, opened and paged
// through with the mouse as a user does, judged from the screen.
namespace
{
using apptest::ProgramOnItsDisplay;

/** Where a window's client area is on the screen, as the X server has it (xwininfo's absolute
    position, which a window manager's frame does not shift). */
juce::Rectangle<int> clientOnScreen (const ProgramOnItsDisplay& started, const juce::String& id)
{
    const auto info = qltest::commandOutput ({ "xwininfo", "-display", started.xserver.display, "-id", id });
    auto value = [&info] (const char* name)
    {
        return info.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
    };
    return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:"), value ("Width:"), value ("Height:") };
}

/** The screen rows of the area that are (almost) all black: the window's background showing
    where a page has drawn nothing. */
juce::Array<int> blackRows (const juce::Image& screen, juce::Rectangle<int> area)
{
    juce::Array<int> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int black = 0;
        for (int x = area.getX(); x < area.getRight(); ++x)
            black += screen.getPixelAt (x, y).getBrightness() < 0.03f ? 1 : 0;
        if (black * 100 > area.getWidth() * 95)
            rows.add (y);
    }
    return rows;
}

/** Pixels of the scroll bar's light grey thumb (0xffd3d3d3) in the area. */
int thumbPixels (const juce::Image& screen, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = screen.getPixelAt (x, y);
            count += std::abs (c.getRed() - 0xd3) < 12 && std::abs (c.getGreen() - 0xd3) < 12 && std::abs (c.getBlue() - 0xd3) < 12 ? 1 : 0;
        }
    return count;
}

/** Whether the wheel over the middle of the window moves what the window shows. The pointer
    rests there before each turn of the wheel, so that the page under it has taken the move (a
    hover may redraw a control, which is then part of what the page showed before), and the
    wheel is turned again until the page has moved, on the window's area as the X server has it
    at that moment. */
bool scrollsWithTheWheel (const ProgramOnItsDisplay& started, const juce::String& window)
{
    juce::Image before;
    return qltest::waitFor ([&]
    {
        const auto area = clientOnScreen (started, window);
        if (area.getWidth() < 40 || area.getHeight() < 60)
            return false;
        started.xdotool ({ "mousemove", "--window", window, juce::String (area.getWidth() / 2), juce::String (area.getHeight() / 2),
                           "sleep", "0.3" });
        if (! before.isValid())
            before = qltest::captureScreen (started.xserver.display);
        started.xdotool ({ "click", "5", "click", "5", "click", "5", "sleep", "0.3" });
        const auto after = qltest::captureScreen (started.xserver.display);
        int changed = 0;
        for (int y = area.getY() + 40; y < area.getBottom() - 4; y += 3)
            for (int x = area.getX() + 10; x < area.getRight() - 20; x += 3)
                changed += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
        return changed > 200;
    }, 60000);
}

// Every page of the preferences fills its tab: no band of the window's black below a short
// page (Daemon, Live Relink, Waveform had them once the window had grown for a taller page),
// and a page taller than the window (Scanning/Embedding in the window's first size) has a
// scroll bar that brings its foot into view. Pages are taken in the order that showed the
// faults: a tall page first in the window's first size, then the window grown by Transfers.
TEST (PreferencePages, EveryPageFillsItsTabAndATallPageScrolls)
{
    ProgramOnItsDisplay started (true);
    ASSERT_TRUE (started.started) << started.program->outputText();
    ASSERT_TRUE (started.manager->running);

    // Quillon > Show Preferences (the menu's fourth item).
    juce::String prefs;
    const bool opened = apptest::chooseMenuItemAgainAndAgain (started, { 25, 9 }, { 80, 99 }, { 20, 60, 150, 40 }, [&]
    {
        return (prefs = started.windowNamed ("Application Preferences")).isNotEmpty();
    });
    ASSERT_TRUE (opened);

    struct Page { const char* name; int tabX; bool tall; };
    // The tab names' places along the window's tab bar (the tabs keep their text's width).
    const Page pages[] = {
        { "Scanning/Embedding", 140, true }, { "Transfers", 255, false }, { "Watched Folders", 356, false },
        { "Database Order", 478, false }, { "Field Order", 582, false }, { "Waveform", 669, false },
        { "Colours", 744, false }, { "Live Relink", 822, false }, { "Autosuggest", 914, false },
        { "Daemon", 1000, false }, { "HTTP", 1066, false }
    };

    for (const auto& page : pages)
    {
        juce::Image screen;
        juce::Array<int> black;
        juce::Rectangle<int> area;
        int thumb = 0;
        // Clicked again until the page is drawn as it should be: a click may come before the
        // window takes it, and a page is drawn a moment after its tab is chosen.
        const bool drawn = qltest::waitFor ([&]
        {
            started.clickAt (prefs, { page.tabX, 14 });
            juce::Thread::sleep (300);
            screen = qltest::captureScreen (started.xserver.display);
            // The tab's area, below the tab bar and inside its outline.
            area = clientOnScreen (started, prefs).withTrimmedTop (32).reduced (2, 0).withTrimmedBottom (2);
            black = blackRows (screen, area);
            thumb = thumbPixels (screen, area.withTrimmedLeft (area.getWidth() - 14));
            return black.isEmpty() && (! page.tall || thumb > 100);
        }, 60000);
        apptest::keepShot (screen, juce::String ("preference-page-") + juce::File::createLegalFileName (page.name));
        EXPECT_TRUE (drawn) << page.name << ": " << black.size() << " black rows from " << black[0] << " in "
                            << area.toString() << ", thumb " << thumb;

        // The tall page's foot comes into view with the wheel over it, before another page
        // has grown the window.
        if (page.tall)
            EXPECT_TRUE (scrollsWithTheWheel (started, prefs)) << page.name;
    }
}
}

namespace
{
// On a screen too short for them, the Transfers and HTTP pages make the window no taller than
// the room below its top: the window stays where it is, its tabs under the pointer that chose
// the page (a window that grew and moved had put the main window's toolbar there), it lies
// whole on the screen with its frame, and the page scrolls with its scroll bar and the wheel.
TEST (PreferencePages, OnAShortScreenTheTallPagesScrollAndTheTabsStayWhereTheyWere)
{
    ProgramOnItsDisplay started (true, {}, {}, {}, "1280x600");
    ASSERT_TRUE (started.started) << started.program->outputText();
    ASSERT_TRUE (started.manager->running);

    juce::String prefs;
    ASSERT_TRUE (apptest::chooseMenuItemAgainAndAgain (started, { 25, 9 }, { 80, 99 }, { 20, 60, 150, 40 }, [&]
    {
        return (prefs = started.windowNamed ("Application Preferences")).isNotEmpty();
    }));
    const auto opened = started.settledAreaOf (prefs);
    const juce::Rectangle<int> screen (0, 0, 1280, 600);

    struct Page { const char* name; int tabX; };
    for (const auto& page : { Page { "Transfers", 255 }, Page { "HTTP", 1066 } })
    {
        SCOPED_TRACE (page.name);
        // Chosen once its page shows the thumb of a scroll bar along the window's right edge.
        juce::Image shot;
        int thumb = 0;
        const bool chosen = qltest::waitFor ([&]
        {
            started.clickAt (prefs, { page.tabX, 14 });
            juce::Thread::sleep (300);
            shot = qltest::captureScreen (started.xserver.display);
            const auto area = clientOnScreen (started, prefs).withTrimmedTop (32);
            thumb = thumbPixels (shot, area.withTrimmedLeft (area.getWidth() - 16));
            return thumb > 100;
        }, 60000);
        apptest::keepShot (shot, juce::String ("preference-page-short-screen-") + page.name);
        EXPECT_TRUE (chosen) << "no scroll bar: thumb " << thumb;

        const auto area = started.settledAreaOf (prefs);
        EXPECT_EQ (area.getPosition(), opened.getPosition()) << area.toString() << ", opened at " << opened.toString();
        EXPECT_TRUE (screen.contains (started.frameOf (prefs).addedTo (area))) << started.frameOf (prefs).addedTo (area).toString();
        EXPECT_TRUE (scrollsWithTheWheel (started, prefs));
    }
}
}
