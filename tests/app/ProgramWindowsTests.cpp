#include "ProgramOnItsDisplay.h"

#include "rack/catalogue/QLPlugInHostBridge.h"

#include <csignal>

namespace
{
using apptest::firstLine;
using apptest::ProgramOnItsDisplay;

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
