#include "ProgramOnItsDisplay.h"
#include "QLITunesLibraryXml.h"

#include "rack/catalogue/QLPlugInHostBridge.h"

#include <csignal>
#include <fstream>
#include <sstream>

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
    // Clicked and pressed again while the program runs (keys that came before the window took
    // them did nothing).
    int exitCode = -1;
    EXPECT_TRUE (started.repeatUntil ([&]
    {
        started.xdotool ({ "mousemove", "--window", started.window, juce::String (area.getWidth() / 2), juce::String (area.getHeight() / 3),
                           "click", "1", "sleep", "0.3", "key", "--clearmodifiers", "ctrl+q" });
    }, [&] { return (exitCode = started.program->waitForExit (50)) != -1; }));
    EXPECT_EQ (exitCode, 0);
}

/** The modes of the shared memory segments a process made, from the kernel's table (the mode
    holds 01000 once a segment is marked for removal). */
std::vector<int> sharedSegmentModesMadeBy (int pid)
{
    std::vector<int> modes;
    std::ifstream table ("/proc/sysvipc/shm");
    std::string line;
    std::getline (table, line);
    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        long key = 0, id = 0, size = 0;
        int mode = 0, creator = 0;
        if (fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator && creator == pid)
            modes.push_back (mode);
    }
    return modes;
}

// The pictures of the program's windows in shared memory are its user's alone, and go with the
// program: a killed program leaves none behind.
TEST (ProgramWindows, ThePicturesOfItsWindowsAreItsUsersAloneAndGoWithTheProgram)
{
    ProgramOnItsDisplay started (true);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto pid = started.program->pid;

    // The framework lets a window's picture go a few seconds after its last paint: the menu is
    // opened (and so painted) again until a picture is seen.
    std::vector<int> modes;
    ASSERT_TRUE (started.repeatUntil ([&] { started.clickAt (started.window, { 25, 9 }); },
                                      [&] { return ! (modes = sharedSegmentModesMadeBy (pid)).empty(); }));
    for (const int mode : modes)
    {
        EXPECT_EQ (mode & 0777, 0600) << std::oct << mode;
        EXPECT_NE (mode & 01000, 0) << "not marked for removal: " << std::oct << mode;
    }

    ::kill (pid, SIGKILL);
    started.program->waitForExit (60000);
    EXPECT_TRUE (qltest::waitFor ([&] { return sharedSegmentModesMadeBy (pid).empty(); }, 60000))
        << sharedSegmentModesMadeBy (pid).size() << " segments left";
}

/** The rows of a list drawn in light text on the dark list of a window's picture: the middle
    of each band of rows holding such text within the columns from `left` to `right`. */
std::vector<int> lightTextRows (const juce::Image& picture, int left, int right, int top, int bottom)
{
    std::vector<int> rows;
    int start = -1;
    for (int y = top; y <= bottom; ++y)
    {
        bool lit = false;
        for (int x = left; x < right && ! lit && y < bottom; ++x)
            lit = picture.getPixelAt (x, y).getBrightness() > 0.6f;
        if (lit && start < 0)
            start = y;
        else if (! lit && start >= 0)
        {
            rows.push_back ((start + y) / 2);
            start = -1;
        }
    }
    return rows;
}

// Database > Import iTunes as a user goes through it: the item beside Import Text, the chooser
// given the library file's path and Return, the Playlist Picker listing the library's three
// playlists, "Weather" clicked and OK. The library (read by sqlite3) then holds that playlist's
// tracks whose files are there, with the iTunes library's comments and genres.
TEST (ProgramWindows, ImportITunesImportsThePlaylistPickedInThePicker)
{
    ProgramOnItsDisplay started (true, {}, [] (const juce::File& home)
    {
        apptest::prepareHome (home, {});
        const auto media = home.getChildFile ("Music/iTunes/iTunes Media");
        for (auto* name : { "door slam.wav", "gate.wav", "wind.wav", "rain.wav" })
            apptest::writeFixtureWav (media.getChildFile (name), 4800);
        home.getChildFile ("Music/iTunes/iTunes Music Library.xml").replaceWithText (qltest::iTunesLibraryXml (media));
    });
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto xml = started.home.child ("Music/iTunes/iTunes Music Library.xml");
    const auto library = started.home.child (".config/REVedoDuru/Databases/Fixture.sqlite");

    const auto title = juce::String ("Select the iTunes XML file");
    ASSERT_TRUE (qltest::waitFor ([&]
    {
        if (started.windowNamed (title).isNotEmpty())
            return true;
        started.clickAt (started.window, { 240, 9 });
        started.xdotool ({ "sleep", "1" });
        started.clickAt (started.window, { 265, 189 });
        started.xdotool ({ "sleep", "1" });
        return started.windowNamed (title).isNotEmpty();
    }, 60000));
    // The chooser's file field has the keys once the chooser has the focus.
    ASSERT_TRUE (qltest::waitFor ([&] { return started.xdotool ({ "getwindowfocus" }).output.trim() == started.windowNamed (title); }, 60000));
    started.xdotool ({ "type", "--delay", "40", xml.getFullPathName() });
    started.xdotool ({ "key", "Return" });

    juce::String picker;
    ASSERT_TRUE (qltest::waitFor ([&] { return (picker = started.windowNamed ("Playlist Picker")).isNotEmpty(); }, 60000))
        << (started.windowNamed (title).isEmpty() ? "the chooser closed" : "the chooser is still open");

    // The picker opens at its size, whole on the screen with its frame, over the main window
    // (it came up at the screen's corner).
    const auto placed = started.settledAreaOf (picker);
    const auto framed = started.frameOf (picker).addedTo (placed);
    EXPECT_EQ (juce::Point<int> (placed.getWidth(), placed.getHeight()).toString(), "400, 400");
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1920, 1080).contains (framed)) << framed.toString();
    EXPECT_TRUE (started.windowArea().contains (placed.getCentre())) << placed.toString() << " over " << started.windowArea().toString();

    // The list shows the three playlists, a row each; the third is clicked and OK pressed.
    const auto area = started.areaOf (picker);
    std::vector<int> rows;
    juce::Image shot;
    const bool listed = qltest::waitFor ([&]
    {
        shot = qltest::captureScreen (started.xserver.display);
        rows = lightTextRows (shot, area.getX() + 2, area.getX() + 120, area.getY() + 30, area.getBottom() - 45);
        return rows.size() == 3;
    }, 60000);
    apptest::keepShot (shot, "itunes-playlist-picker");
    ASSERT_TRUE (listed) << rows.size() << " rows in " << area.toString();
    const juce::Point<int> weather { 40, rows[2] - area.getY() };
    const auto chosen = [&]
    {
        const auto now = qltest::captureScreen (started.xserver.display);
        return now.getPixelAt (area.getX() + 200, rows[2]) != shot.getPixelAt (area.getX() + 200, rows[2]);
    };
    ASSERT_TRUE (started.clickAt (picker, weather, chosen));
    started.clickAt (picker, { area.getWidth() - 60, area.getHeight() - 20 },
                     [&] { return started.windowNamed ("Playlist Picker").isEmpty(); });

    const juce::String query ("SELECT Filename, Description, Category FROM Vorlanmetadata ORDER BY Filename");
    juce::String imported;
    EXPECT_TRUE (qltest::waitFor ([&]
    {
        imported = qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), query }).output.trim();
        return imported.isNotEmpty();
    }, 60000));
    EXPECT_EQ (imported, "rain.wav|Rain on Roof comment|\nwind.wav|Wind Howl comment|Ambience");
    apptest::keepShot (qltest::captureScreen (started.xserver.display), "itunes-imported");
}

// The start command (scripts/run.sh) builds the program's target; building it builds every
// program and library the install puts in place from the build folder (the plug-in bridge the
// running program starts, the companion libraries the DAWs load), so that the README's install
// and package commands work after the start command on a fresh clone.
TEST (StartCommand, BuildingTheProgramBuildsEveryProgramAndLibraryTheInstallPutsInPlace)
{
    const auto script = juce::File (qltest::testPath ("source")).getChildFile ("../../scripts/run.sh").loadFileAsString();
    const auto target = script.fromFirstOccurrenceOf ("--target ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    ASSERT_EQ (target, "QLHQPlus") << script;

    const auto build = juce::File (qltest::testPath ("binary")).getChildFile ("../..");
    const auto commands = qltest::runExternalTool ({ "ninja", "-C", build.getFullPathName(), "-t", "commands", target }).output;
    ASSERT_TRUE (commands.contains ("QLHQPlus")) << commands.substring (0, 2000);

    // The install's rules as CMake wrote them: each built file it copies, by its path.
    juce::StringArray installed;
    const auto rules = build.getChildFile ("cmake_install.cmake").loadFileAsString();
    for (auto& line : juce::StringArray::fromLines (rules))
        for (auto* kind : { "TYPE PROGRAM", "TYPE EXECUTABLE", "TYPE MODULE", "TYPE SHARED_LIBRARY" })
            if (line.contains ("file(INSTALL") && line.contains (kind))
            {
                const juce::File file (line.fromLastOccurrenceOf ("FILES \"", false, false).upToFirstOccurrenceOf ("\"", false, false));
                if (file.isAChildOf (build))
                    installed.add (file.getRelativePathFrom (build));
            }
    const auto bridge = QLPlugInHostBridge::defaultProgram().getFileName();
    EXPECT_TRUE (installed.contains ("src/app/" + bridge)) << installed.joinIntoString (", ");
    EXPECT_GE (installed.size(), 5) << installed.joinIntoString (", ");
    for (auto& file : installed)
        EXPECT_TRUE (file == "src/app/QLHQPlus" || commands.contains ("-o " + file + " ")) << file << " is installed but not built";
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

// A new user's first run under a window manager: the box asks for the first library, the name
// is typed and OK pressed, the library opens; then each click on a name of the menu bar opens
// its menu, and the menu stays open. Before each click the window is left alone for longer than
// the framework keeps the drawing buffer of a window that does not draw (three seconds): the
// first drawing after that once sent the window's bounds again, and the window manager's answer
// closed the menu that the click had just opened.
TEST (ProgramWindows, AfterTheFirstLibraryIsMadeEachClickOnTheMenuBarOpensAMenu)
{
    qltest::PrivateXServer xserver;
    ASSERT_TRUE (xserver.display.isNotEmpty());
    apptest::WindowManager manager (xserver.display);
    ASSERT_TRUE (manager.running);
    qltest::TempFolder home;
    qltest::RunningProgram program (home.get(), {}, xserver.display);

    auto xdotool = [&] (const juce::StringArray& arguments)
    {
        juce::StringArray command { "env", "DISPLAY=" + xserver.display, "xdotool" };
        command.addArray (arguments);
        return qltest::runExternalTool (command).output;
    };
    auto windowNamed = [&] (const juce::String& pattern)
    {
        return xdotool ({ "search", "--onlyvisible", "--all", "--pid", juce::String (program.pid), "--name", pattern })
                   .upToFirstOccurrenceOf ("\n", false, false).trim();
    };
    auto sizeOf = [&] (const juce::String& id)
    {
        const auto geometry = xdotool ({ "getwindowgeometry", "--shell", id });
        auto value = [&geometry] (const char* name)
        {
            return geometry.fromFirstOccurrenceOf (juce::String ("\n") + name + "=", false, false).getIntValue();
        };
        return juce::Point<int> (value ("WIDTH"), value ("HEIGHT"));
    };

    juce::String box;
    ASSERT_TRUE (qltest::waitFor ([&] { return (box = windowNamed ("^Create a new Database$")).isNotEmpty(); },
                                  qltest::waitMilliseconds)) << program.outputText();
    // The box's name field and its OK button, where the box lays them out (350 by 234).
    ASSERT_EQ (sizeOf (box), juce::Point<int> (350, 234));
    xdotool ({ "mousemove", "--window", box, "175", "115", "click", "1", "type", "--delay", "50", "Walk" });
    xdotool ({ "mousemove", "--window", box, "130", "207", "click", "1" });

    const auto log = home.child (".config/Quillon/QuillonLog.txt");
    juce::String window;
    ASSERT_TRUE (qltest::waitFor ([&]
    {
        window = windowNamed ("^Quillon Razi - build ");
        return windowNamed ("^Create a new Database$").isEmpty() && log.loadFileAsString().contains ("Open Database:Walk")
               && window.isNotEmpty();
    }, qltest::waitMilliseconds)) << log.loadFileAsString();

    // "Quillon" and "Database" on the bar, in the window's client area.
    const std::pair<const char*, int> names[] = { { "Quillon", 25 }, { "Database", 240 }, { "Quillon", 25 } };
    constexpr double stillSeconds = 4.0;

    for (const auto& [name, x] : names)
    {
        // The user looks away: this pause is the case itself, not a wait for the program.
        xdotool ({ "sleep", juce::String (stillSeconds) });
        xdotool ({ "mousemove", "--window", window, juce::String (x), "9", "click", "1" });

        // Open once it has come and is still there a moment later (a menu that closed at once
        // may still be found in the first look).
        const bool open = qltest::waitFor ([&]
        {
            if (windowNamed ("^menu$").isEmpty())
                return false;
            xdotool ({ "sleep", "0.5" });
            return windowNamed ("^menu$").isNotEmpty();
        }, qltest::waitMilliseconds);
        ASSERT_TRUE (open) << name;

        xdotool ({ "key", "Escape" });
        ASSERT_TRUE (qltest::waitFor ([&] { return windowNamed ("^menu$").isEmpty(); }, qltest::waitMilliseconds)) << name;
    }
}
}
