#include "RunningProgram.h"
#include "ProgramHome.h"
#include "ExternalTool.h"

#include "rack/catalogue/QLPlugInHostBridge.h"

#include <csignal>

namespace
{
using apptest::prepareHome;

/** The first line of a program's output, trimmed; empty when it printed nothing. */
juce::String firstLine (const juce::StringArray& command)
{
    return qltest::runExternalTool (command).output.upToFirstOccurrenceOf ("\n", false, false).trim();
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

/** The built program on a display of its own over a home with an empty library, once its
    main window is up. */
struct ProgramOnItsDisplay
{
    explicit ProgramOnItsDisplay (bool withWindowManager, const juce::File& copy = {})
    {
        prepareHome (home.get(), {});
        if (withWindowManager)
            manager = std::make_unique<WindowManager> (xserver.display);
        program = std::make_unique<qltest::RunningProgram> (home.get(), juce::StringArray(), xserver.display, copy);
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
    juce::Rectangle<int> windowArea() const
    {
        const auto geometry = xdotool ({ "getwindowgeometry", "--shell", window }).output;
        auto value = [&geometry] (const char* name)
        {
            return geometry.fromFirstOccurrenceOf (juce::String ("\n") + name + "=", false, false).getIntValue();
        };
        return { value ("X"), value ("Y"), value ("WIDTH"), value ("HEIGHT") };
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

// The first menu ends with Quit: chosen with the keyboard from the opened menu (Up from the
// top comes round to the last item), it ends the program as its interrupt does; so does
// Ctrl+Q. Under a window manager and on bare X.
TEST (ProgramWindows, TheFirstMenuEndsWithQuitAndCtrlQQuitsToo)
{
    for (bool withManager : { true, false })
    {
        ProgramOnItsDisplay started (withManager);
        ASSERT_TRUE (started.started) << started.program->outputText();
        if (withManager)
            ASSERT_TRUE (started.manager->running);

        const auto area = started.windowArea();
        // "Quillon", the menu bar's first name, at the window's top-left; tried again while the
        // program has not ended (a loaded machine may open the menu after the keys came).
        const bool quit = qltest::waitFor ([&]
        {
            started.xdotool ({ "windowactivate", "--sync", started.window });
            started.xdotool ({ "mousemove", "--window", started.window, "25", "9", "click", "1" });
            started.xdotool ({ "sleep", "0.5", "key", "Up", "sleep", "0.3", "key", "Return" });
            return started.program->waitForExit (3000) == 0;
        }, 60000);
        if (! quit)
        {
            const auto screen = qltest::captureScreen (started.xserver.display);
            const auto shot = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/quit-from-menu.png");
            shot.getParentDirectory().createDirectory();
            shot.deleteFile();
            juce::FileOutputStream out (shot);
            juce::PNGImageFormat().writeImageToStream (screen, out);
        }
        EXPECT_TRUE (quit) << "window manager: " << (int) withManager << " window " << area.toString();
    }

    ProgramOnItsDisplay started (false);
    ASSERT_TRUE (started.started);
    started.xdotool ({ "windowactivate", "--sync", started.window });
    const auto area = started.windowArea();
    started.xdotool ({ "mousemove", "--window", started.window, juce::String (area.getWidth() / 2), juce::String (area.getHeight() / 3),
                       "click", "1", "sleep", "0.3", "key", "--clearmodifiers", "ctrl+q" });
    EXPECT_EQ (started.program->waitForExit (60000), 0);
}

// The start command (scripts/run.sh) builds the program's target; building it builds every
// program the running program starts: the plug-in bridge.
TEST (StartCommand, BuildingTheProgramBuildsThePlugInBridgeItStarts)
{
    const auto script = juce::File (qltest::testPath ("source")).getChildFile ("../../scripts/run.sh").loadFileAsString();
    const auto target = script.fromFirstOccurrenceOf ("--target ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    ASSERT_EQ (target, "QLHQPlus") << script;

    const auto build = juce::File (qltest::testPath ("binary")).getChildFile ("../..");
    const auto commands = qltest::runExternalTool ({ "ninja", "-C", build.getFullPathName(), "-t", "commands", target }).output;
    ASSERT_TRUE (commands.contains ("QLHQPlus")) << commands.substring (0, 2000);
    const auto bridge = QLPlugInHostBridge::defaultProgram().getFileName();
    EXPECT_TRUE (commands.contains ("-o src/app/" + bridge + " ")) << bridge;
}

// A program whose bridge is missing says so when the rack opens: the box comes up in front of
// the rack window, though the window opens after it was posted; under a window manager and
// on bare X.
TEST (ProgramWindows, TheMissingBridgeBoxIsInFrontOfTheRackWindow)
{
    // The program alone in a folder, with its resources: no bridge beside it.
    qltest::TempFolder copy;
    const auto built = juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app");
    ASSERT_TRUE (built.getChildFile ("QLHQPlus").copyFileTo (copy.child ("QLHQPlus")));
    ASSERT_TRUE (copy.child ("QLHQPlus").setExecutePermission (true));
    ASSERT_TRUE (built.getChildFile ("Resources").createSymbolicLink (copy.child ("Resources"), true));

    for (bool withManager : { true, false })
    {
    ProgramOnItsDisplay started (withManager, copy.child ("QLHQPlus"));
    ASSERT_TRUE (started.started) << started.program->outputText();
    if (withManager)
        ASSERT_TRUE (started.manager->running);

    auto windowNamed = [&] (const char* name)
    {
        return firstLine ({ "env", "DISPLAY=" + started.xserver.display, "xdotool", "search", "--all", "--pid",
                            juce::String (started.program->pid), "--name", juce::String ("^") + name + "$" });
    };

    // Show Rack Window (Alt+V) once a click in the results gave the window the focus.
    juce::String box, rack;
    const bool shown = qltest::waitFor ([&]
    {
        const auto area = started.windowArea();
        started.xdotool ({ "windowactivate", "--sync", started.window });
        started.xdotool ({ "mousemove", "--window", started.window, juce::String (area.getWidth() / 2),
                           juce::String (area.getHeight() / 3), "click", "1", "sleep", "0.3", "key", "--clearmodifiers", "alt+v" });
        return qltest::waitFor ([&]
        {
            box = windowNamed ("Missing Component");
            rack = windowNamed ("Processing Rack");
            return box.isNotEmpty() && rack.isNotEmpty();
        }, 5000);
    }, 60000);
    ASSERT_TRUE (shown) << box << " " << rack;

    // The screen's stacking: the root's children as xwininfo lists them, the top-most first
    // (the manager's frame holds the rack window; the box, kept above, is the root's own).
    const auto display = started.xserver.display;
    auto topLevelOf = [&display] (const juce::String& decimal)
    {
        auto id = "0x" + juce::String::toHexString (decimal.getLargeIntValue());
        for (int depth = 0; depth < 8; ++depth)
        {
            const auto info = qltest::commandOutput ({ "xwininfo", "-display", display, "-id", id, "-tree" });
            const auto root = info.fromFirstOccurrenceOf ("Root window id: ", false, false).upToFirstOccurrenceOf (" ", false, false);
            const auto parent = info.fromFirstOccurrenceOf ("Parent window id: ", false, false).upToFirstOccurrenceOf (" ", false, false);
            if (parent.isEmpty() || parent == root)
                break;
            id = parent;
        }
        return id;
    };
    juce::StringArray stacking;
    for (auto& line : juce::StringArray::fromLines (qltest::commandOutput ({ "xwininfo", "-display", display, "-root", "-children" })))
        if (line.trim().startsWith ("0x"))
            stacking.add (line.trim().upToFirstOccurrenceOf (" ", false, false));
    auto indexOf = [&] (const juce::String& decimal) { return stacking.indexOf (topLevelOf (decimal)); };

    const auto screen = qltest::captureScreen (started.xserver.display);
    const auto shot = juce::File (qltest::testPath ("binary")).getChildFile (juce::String ("artefacts/missing-bridge-box")
                                                                             + (withManager ? "-managed" : "") + ".png");
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    juce::PNGImageFormat().writeImageToStream (screen, out);

    ASSERT_GE (indexOf (box), 0) << stacking.joinIntoString (" ");
    ASSERT_GE (indexOf (rack), 0) << stacking.joinIntoString (" ");
    EXPECT_LT (indexOf (box), indexOf (rack)) << "window manager: " << (int) withManager << " " << stacking.joinIntoString (" ");
    }
}
}
