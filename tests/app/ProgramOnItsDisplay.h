#pragma once

#include "ExternalTool.h"
#include "ProgramHome.h"
#include "RunningProgram.h"

#include <algorithm>
#include <functional>
#include <memory>

// The built program on an X server of its own, optionally under a window manager, for tests
// that drive it as a user does (xdotool) and look at the screen.
namespace apptest
{
/** The first line of a program's output, trimmed; empty when it printed nothing. */
inline juce::String firstLine (const juce::StringArray& command)
{
    return qltest::runExternalTool (command).output.upToFirstOccurrenceOf ("\n", false, false).trim();
}

/** Keeps a capture of the screen beside the test ("artefacts/<name>.png") for a look. */
inline void keepShot (const juce::Image& screen, const juce::String& name)
{
    const auto shot = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/" + name + ".png");
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    juce::PNGImageFormat().writeImageToStream (screen, out);
}

/** A window's client area on the screen (the window as xdotool or the X server names it), as
    xwininfo reads it: under a window manager, xdotool's getwindowgeometry counts the frame's
    offset twice (20 pixels too low under openbox's title bar). Empty for a window that is gone. */
inline juce::Rectangle<int> clientAreaOn (const juce::String& display, const juce::String& id)
{
    const auto info = qltest::runExternalTool ({ "xwininfo", "-display", display, "-id", id }).output;
    auto value = [&info] (const char* name)
    {
        return info.fromFirstOccurrenceOf (juce::String (name) + ":", false, false).trim().getIntValue();
    };
    return { value ("Absolute upper-left X"), value ("Absolute upper-left Y"), value ("Width"), value ("Height") };
}

/** The frame a window manager put around a window (its _NET_FRAME_EXTENTS), none on bare X. */
inline juce::BorderSize<int> frameOn (const juce::String& display, const juce::String& id)
{
    const auto extents = qltest::runExternalTool ({ "xprop", "-display", display, "-id", id, "_NET_FRAME_EXTENTS" })
                             .output.fromFirstOccurrenceOf ("=", false, false);
    auto values = juce::StringArray::fromTokens (extents, ",", "");
    values.trim();
    if (values.size() != 4)
        return {};
    return { values[2].getIntValue(), values[0].getIntValue(), values[3].getIntValue(), values[1].getIntValue() };
}

/** A window manager (Debian's openbox) on a display, as a desktop has one: it frames, stacks
    and focuses the windows, which bare Xvfb does not. */
class WindowManager
{
public:
    explicit WindowManager (const juce::String& display)
    {
        process.start (juce::StringArray { "env", "DISPLAY=" + display, "openbox", "--sm-disable" }, 0);
        // Running once it owns the screen's window-manager selection.
        running = qltest::waitFor ([&]
        {
            return qltest::commandOutput ({ "xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id");
        }, 60000);
    }

    ~WindowManager()  { process.kill(); }

    bool running = false;

private:
    juce::ChildProcess process;
};

/** The built program on a display of its own once its main window is up. The home holds an
    empty library unless `prepare` is given, which then makes the home itself (prepareHome and
    whatever else the test needs there); `environment` gives further "NAME=value" entries of the
    program's environment for that home; `screenSize` the display's size ("WxH"). */
struct ProgramOnItsDisplay
{
    explicit ProgramOnItsDisplay (bool withWindowManager, const juce::File& copy = {},
                                  const std::function<void (const juce::File& home)>& prepare = {},
                                  const std::function<juce::StringArray (const juce::File& home)>& environment = {},
                                  const juce::String& screenSize = "1920x1080")
        : xserver (screenSize), programCopy (copy), environmentOf (environment)
    {
        if (prepare)
            prepare (home.get());
        else
            prepareHome (home.get(), {});
        if (withWindowManager)
            manager = std::make_unique<WindowManager> (xserver.display);
        start();
    }

    /** Starts the program again on the same home and display once the one before has ended
        (the test has quit it); false when it did not end or the new one shows no main window. */
    bool restart()
    {
        if (program->waitForExit (qltest::waitMilliseconds) == -1)
            return false;
        start();
        return started;
    }

    /** The main window's client area on the screen. */
    juce::Rectangle<int> windowArea() const  { return areaOf (window); }

    /** A window's client area on the screen (clientAreaOn). */
    juce::Rectangle<int> areaOf (const juce::String& id) const  { return clientAreaOn (xserver.display, id); }

    /** The frame the window manager put around a window (frameOn). */
    juce::BorderSize<int> frameOf (const juce::String& id) const  { return frameOn (xserver.display, id); }

    /** A window's client area once it has stayed the same for a second (the window manager may
        still be placing it), as areaOf reads it; an empty area for a window that is gone. */
    juce::Rectangle<int> settledAreaOf (const juce::String& id) const
    {
        auto last = areaOf (id);
        qltest::waitFor ([&]
        {
            juce::Thread::sleep (1000);
            const auto now = areaOf (id);
            const bool same = now == last;
            last = now;
            return same;
        }, qltest::waitMilliseconds);
        return last;
    }

    /** The program's window of exactly that title, empty when none is mapped. */
    juce::String windowNamed (const juce::String& title) const
    {
        return firstLine ({ "env", "DISPLAY=" + xserver.display, "xdotool", "search", "--onlyvisible", "--all", "--pid",
                            juce::String (program->pid), "--name", "^" + title + "$" });
    }

    /** Waits until the program's window of exactly that title has the system's keyboard focus
        (up to 60 s: the window manager hands it over a moment after a window maps or a menu
        closes), as a user sees the window before typing. */
    bool waitUntilFocused (const juce::String& title) const
    {
        return qltest::waitFor ([&]
        {
            const auto id = windowNamed (title);
            return id.isNotEmpty() && xdotool ({ "getwindowfocus" }).output.trim() == id;
        }, 60000);
    }

    /** A click at a point of a window (as xdotool names it), in that window's coordinates, once
        the window shows (up to 60 s; a click on a window not yet mapped goes nowhere). A window
        that is gone is not waited for. */
    void clickAt (const juce::String& id, juce::Point<int> at) const
    {
        qltest::waitFor ([&]
        {
            const auto info = qltest::runExternalTool ({ "xwininfo", "-display", xserver.display, "-id", id }).output;
            return info.isEmpty() || info.contains ("IsViewable");
        }, qltest::waitMilliseconds);
        xdotool ({ "mousemove", "--window", id, juce::String (at.x), juce::String (at.y), "click", "1" });
    }

    /** The click, made again until `taken` holds (up to 60 s; see qltest::repeatUntil): a click
        that lands before the window takes it is made again, as a user makes it. */
    bool clickAt (const juce::String& id, juce::Point<int> at, const std::function<bool()>& taken) const
    {
        return repeatUntil ([&] { clickAt (id, at); }, taken);
    }

    /** Clicks the results list's row at `y` (in the main window) until it shows chosen (up to
        60 s): its band (500 by 8 pixels from x 250) drawn mostly unlike the list's empty
        background, which shows at `emptyY` below the rows. A row the program chose by itself
        (as the list took the focus) counts as chosen too: clicking it again changes nothing. */
    bool chooseRow (int y, int emptyY = 400) const
    {
        const auto area = windowArea();
        const juce::Rectangle<int> band (area.getX() + 250, area.getY() + y - 4, 500, 8);
        juce::Image screen;
        auto looksChosen = [&]
        {
            screen = qltest::captureScreen (xserver.display);
            const auto empty = screen.getPixelAt (band.getX() + 50, area.getY() + emptyY);
            int unlike = 0, looked = 0;
            for (int py = band.getY(); py < band.getBottom(); ++py)
                for (int px = band.getX(); px < band.getRight(); px += 4, ++looked)
                    unlike += screen.getPixelAt (px, py) != empty ? 1 : 0;
            return unlike * 4 > looked * 3;
        };
        const bool chosen = clickAt (window, { 290, y }, looksChosen);
        if (! chosen)
            keepShot (screen, "row-not-chosen-" + juce::String (y));
        return chosen;
    }

    /** Keys as xdotool names them ("Escape", "ctrl+q"), pressed in turn to the focused window,
        and pressed again until `taken` holds (up to 60 s). */
    bool pressKeys (const juce::StringArray& keys, const std::function<bool()>& taken) const
    {
        return repeatUntil ([&]
        {
            juce::StringArray arguments { "key", "--clearmodifiers" };
            arguments.addArray (keys);
            xdotool (arguments);
        }, taken);
    }

    /** qltest::repeatUntil for what the program shows: `taken` is looked at every 50 ms, as
        qltest::waitFor does (each look runs a program of its own). */
    static bool repeatUntil (const std::function<void()>& act, const std::function<bool()>& taken)
    {
        return qltest::repeatUntil (act, [&]
        {
            if (taken())
                return true;
            juce::Thread::sleep (50);
            return false;
        });
    }

    /** Whether a menu shows: its light background over the dark window covers most of
        `menuArea` (on the screen). */
    bool menuShows (juce::Rectangle<int> menuArea) const
    {
        const auto screen = qltest::captureScreen (xserver.display);
        int light = 0;
        for (int y = menuArea.getY(); y < menuArea.getBottom(); ++y)
            for (int x = menuArea.getX(); x < menuArea.getRight(); ++x)
                light += screen.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
        return light * 2 > menuArea.getWidth() * menuArea.getHeight();
    }

    /** Clicks a button of the main window that opens the window of that title (and, clicked
        again, closes it) until that window shows (up to 60 s); a window the program has made
        since the last click but not yet shown is waited for (ten seconds) rather than clicked
        away again. */
    bool openWindowWith (juce::Point<int> button, const juce::String& title) const
    {
        auto made = [&]
        {
            return firstLine ({ "env", "DISPLAY=" + xserver.display, "xdotool", "search", "--all", "--pid",
                                juce::String (program->pid), "--name", "^" + title + "$" });
        };
        const auto before = made();
        double lastClick = 0.0;
        return repeatUntil ([&]
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto window = made();
            if (window.isEmpty() || window == before || now - lastClick > 10000.0)
            {
                clickAt (this->window, button);
                lastClick = now;
            }
        },
        [&] { return windowNamed (title).isNotEmpty(); });
    }

    /** Whether one of the program's menus is open: the framework maps each as a window named
        "menu" (what the screen shows may lag while the machine is busy). */
    bool menuIsOpen() const  { return windowNamed ("menu").isNotEmpty(); }

    /** Chooses a menu's item as a user does: clicks the menu's title in the main window and,
        whenever the menu shows (menuShows (menuArea)), clicks the item, until `chosen` holds
        (up to 60 s). */
    bool chooseMenuItem (juce::Point<int> title, juce::Point<int> item, juce::Rectangle<int> menuArea,
                         const std::function<bool()>& chosen) const
    {
        return chooseMenuItem (title, item, [this, menuArea] { return menuShows (menuArea); }, chosen);
    }

    /** Chooses a menu's item as a user does: clicks the point that opens the menu (a title, a
        box) in the main window and, whenever `menuShown` holds, clicks the item, until `chosen`
        holds (up to 60 s). A menu takes no click that comes too soon after it opened: it stays
        open, and the item is clicked again. A click on the title that came before the window
        took it opens nothing: while no menu shows, the title is clicked again, after a pause
        that doubles from three seconds (a second click on the title of a menu about to show
        would close it), and not within ten seconds of a click on the item (whose result may
        come late). */
    bool chooseMenuItem (juce::Point<int> title, juce::Point<int> item, const std::function<bool()>& menuShown,
                         const std::function<bool()>& chosen) const
    {
        return chooseMenuItemOf (window, title, item, menuShown, chosen);
    }

    /** chooseMenuItem for a menu of another of the program's windows (as xdotool names it), the
        points in that window. */
    bool chooseMenuItemOf (const juce::String& menuWindow, juce::Point<int> title, juce::Point<int> item,
                           const std::function<bool()>& menuShown, const std::function<bool()>& chosen) const
    {
        auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        double pause = 3000.0, nextTitleClick = now() + pause;
        clickAt (menuWindow, title);
        return qltest::waitFor ([&]
        {
            if (chosen())
                return true;
            if (menuShown())
            {
                clickAt (menuWindow, item);
                nextTitleClick = std::max (nextTitleClick, now() + 10000.0);
            }
            else if (now() >= nextTitleClick)
            {
                clickAt (menuWindow, title);
                pause = std::min (pause * 2.0, 16000.0);
                nextTitleClick = now() + pause;
            }
            return false;
        }, qltest::waitMilliseconds);
    }

    /** Answers the program's file chooser of that title (the framework's own, a window of its
        own): the path typed into its file box (above its buttons) and Return, until the chooser
        has gone (up to 60 s). */
    bool answerChooser (const juce::String& title, const juce::File& answer) const
    {
        if (! qltest::waitFor ([&] { return windowNamed (title).isNotEmpty(); }, qltest::waitMilliseconds))
            return false;
        const auto chooser = windowNamed (title);
        const auto area = areaOf (chooser);
        clickAt (chooser, { area.getWidth() / 2 + 25, area.getHeight() - 63 });
        xdotool ({ "key", "--clearmodifiers", "ctrl+a", "type", "--delay", "20", answer.getFullPathName() });
        return pressKeys ({ "Return" }, [&] { return windowNamed (title).isEmpty(); });
    }

    /** Quits as a user does: a click in the main window, then Ctrl+Q, again until the main
        window is gone (up to 60 s); false when it stayed. */
    bool quit() const
    {
        return repeatUntil ([&]
        {
            xdotool ({ "windowactivate", "--sync", window });
            xdotool ({ "mousemove", "--window", window, "700", "300", "click", "1", "sleep", "0.3", "key", "--clearmodifiers", "ctrl+q" });
        }, [&] { return windowNamed ("Quillon Razi - build .*").isEmpty(); });
    }

    /** xdotool with the program's display. */
    qltest::ExternalToolRun xdotool (const juce::StringArray& arguments) const
    {
        juce::StringArray command { "env", "DISPLAY=" + xserver.display, "xdotool" };
        command.addArray (arguments);
        return qltest::runExternalTool (command);
    }

    qltest::PrivateXServer xserver;
    qltest::TempFolder home;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<qltest::RunningProgram> program;
    juce::String window;
    bool started = false;

private:
    void start()
    {
        window = {};
        program = std::make_unique<qltest::RunningProgram> (home.get(), juce::StringArray(), xserver.display, programCopy,
                                                            environmentOf ? environmentOf (home.get()) : juce::StringArray());
        const auto log = home.child (".config/Quillon/QuillonLog.txt");
        started = qltest::waitFor ([&]
        {
            if (! log.loadFileAsString().contains ("Open Database:Fixture"))
                return false;
            window = firstLine ({ "env", "DISPLAY=" + xserver.display, "xdotool", "search", "--all", "--pid",
                                  juce::String (program->pid), "--name", "^Quillon Razi - build " });
            return window.isNotEmpty();
        }, 60000);
    }

    juce::File programCopy;
    std::function<juce::StringArray (const juce::File& home)> environmentOf;
};
}
