#pragma once

#include "ExternalTool.h"
#include "ProgramHome.h"
#include "RunningProgram.h"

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
    program's environment for that home. */
struct ProgramOnItsDisplay
{
    explicit ProgramOnItsDisplay (bool withWindowManager, const juce::File& copy = {},
                                  const std::function<void (const juce::File& home)>& prepare = {},
                                  const std::function<juce::StringArray (const juce::File& home)>& environment = {})
    {
        if (prepare)
            prepare (home.get());
        else
            prepareHome (home.get(), {});
        if (withWindowManager)
            manager = std::make_unique<WindowManager> (xserver.display);
        program = std::make_unique<qltest::RunningProgram> (home.get(), juce::StringArray(), xserver.display, copy,
                                                            environment ? environment (home.get()) : juce::StringArray());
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

    /** The main window's client area on the screen. */
    juce::Rectangle<int> windowArea() const  { return areaOf (window); }

    /** A window's client area on the screen (the window as xdotool names it). */
    juce::Rectangle<int> areaOf (const juce::String& id) const
    {
        const auto geometry = xdotool ({ "getwindowgeometry", "--shell", id }).output;
        auto value = [&geometry] (const char* name)
        {
            return geometry.fromFirstOccurrenceOf (juce::String ("\n") + name + "=", false, false).getIntValue();
        };
        return { value ("X"), value ("Y"), value ("WIDTH"), value ("HEIGHT") };
    }

    /** The program's window of exactly that title, empty when none is mapped. */
    juce::String windowNamed (const juce::String& title) const
    {
        return firstLine ({ "env", "DISPLAY=" + xserver.display, "xdotool", "search", "--onlyvisible", "--all", "--pid",
                            juce::String (program->pid), "--name", "^" + title + "$" });
    }

    /** A click at a point of a window (as xdotool names it), in that window's coordinates. */
    void clickAt (const juce::String& id, juce::Point<int> at) const
    {
        xdotool ({ "mousemove", "--window", id, juce::String (at.x), juce::String (at.y), "click", "1" });
    }

    /** Chooses a menu's item as a user does: clicks the menu's title in the main window and,
        whenever the menu shows (its light background over the dark window at `menuArea`, on
        the screen), clicks the item, until `chosen` holds (up to 60 s). A menu takes no click
        that comes too soon after it opened: it stays open, and the item is clicked again. */
    bool chooseMenuItem (juce::Point<int> title, juce::Point<int> item, juce::Rectangle<int> menuArea,
                         const std::function<bool()>& chosen) const
    {
        clickAt (window, title);
        return qltest::waitFor ([&]
        {
            if (chosen())
                return true;
            const auto screen = qltest::captureScreen (xserver.display);
            int light = 0;
            for (int y = menuArea.getY(); y < menuArea.getBottom(); ++y)
                for (int x = menuArea.getX(); x < menuArea.getRight(); ++x)
                    light += screen.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
            if (light * 2 > menuArea.getWidth() * menuArea.getHeight())
                clickAt (window, item);
            return false;
        }, 60000);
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
};
}
