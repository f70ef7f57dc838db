#include "ProgramOnItsDisplay.h"

// The keyboard and the window's place, as a user of the program under a window manager meets
// them: a dialog answered with keys alone, the keys after a dialog has closed, and where the
// windows come up.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** xdotool on a display. */
juce::String xdotoolOn (const juce::String& display, const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "DISPLAY=" + display, "xdotool" };
    command.addArray (arguments);
    return qltest::runExternalTool (command).output;
}

/** A program's mapped window of exactly that title, empty when there is none. */
juce::String windowTitled (const juce::String& display, pid_t pid, const juce::String& title)
{
    return xdotoolOn (display, { "search", "--onlyvisible", "--all", "--pid", juce::String (pid), "--name", "^" + title + "$" })
               .upToFirstOccurrenceOf ("\n", false, false).trim();
}

/** A window's own area on the screen as the X server has it (xwininfo: the client window,
    without the window manager's frame). */
juce::Rectangle<int> ownArea (const juce::String& display, const juce::String& id)
{
    const auto info = qltest::commandOutput ({ "xwininfo", "-display", display, "-id", id });
    auto value = [&info] (const char* name)
    {
        return info.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
    };
    return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:"), value ("Width:"), value ("Height:") };
}

/** The share of the area's pixels that differ between two captures by more than a few steps. */
double changedShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            changed += std::abs (p.getRed() - q.getRed()) > 24 || std::abs (p.getGreen() - q.getGreen()) > 24
                       || std::abs (p.getBlue() - q.getBlue()) > 24 ? 1 : 0;
        }
    return area.isEmpty() ? 0.0 : changed / (double) (area.getWidth() * area.getHeight());
}

/** How many pixels of the area are dark (a light field's text). */
int inkIn (const juce::Image& screen, juce::Rectangle<int> area)
{
    int ink = 0;
    area = area.getIntersection (screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += screen.getPixelAt (x, y).getBrightness() < 0.4f ? 1 : 0;
    return ink;
}

/** Waits until the window of that title has the system's keyboard focus (the window manager
    gives a new window the focus a moment after it maps). */
bool waitUntilFocused (const juce::String& display, pid_t pid, const juce::String& title)
{
    return qltest::waitFor ([&]
    {
        const auto id = windowTitled (display, pid, title);
        return id.isNotEmpty() && xdotoolOn (display, { "getwindowfocus" }).trim() == id;
    }, 60000);
}

// With no library the program asks for one, and the user answers with the keyboard alone: the
// name field has the keys as the box opens, Return on an empty name is refused with a word in
// the box (which stays), Tab walks the box's controls round to the name again, and Return makes
// the library. The same box from Database > Create a New Database takes a typed name at once.
TEST (KeyboardFocus, ANewLibraryIsNamedAndMadeWithTheKeyboardAlone)
{
    qltest::PrivateXServer xserver;
    ASSERT_TRUE (xserver.display.isNotEmpty());
    apptest::WindowManager manager (xserver.display);
    ASSERT_TRUE (manager.running);
    qltest::TempFolder home;
    qltest::RunningProgram program (home.get(), {}, xserver.display);
    const auto& display = xserver.display;
    const auto log = home.child (".config/Quillon/QuillonLog.txt");
    const auto libraries = home.child (".config/REVedoDuru/Databases");

    juce::String box;
    ASSERT_TRUE (qltest::waitFor ([&] { return (box = windowTitled (display, program.pid, "Create a new Database")).isNotEmpty(); },
                                  60000)) << program.outputText();
    ASSERT_TRUE (waitUntilFocused (display, program.pid, "Create a new Database"));

    // Return with nothing typed: the box stays and its text changes to say why.
    const auto boxArea = ownArea (display, box);
    const auto before = qltest::captureScreen (display);
    xdotoolOn (display, { "key", "Return" });
    juce::Image refused;
    const bool said = qltest::waitFor ([&]
    {
        refused = qltest::captureScreen (display);
        return windowTitled (display, program.pid, "Create a new Database") == box
               && changedShare (before, refused, boxArea.withHeight (boxArea.getHeight() / 3)) > 0.005;
    }, 60000);
    keepShot (refused, "new-library-empty-name-refused");
    ASSERT_TRUE (said) << "the box closed or said nothing";
    EXPECT_TRUE (libraries.findChildFiles (juce::File::findFiles, false, "*.sqlite").isEmpty());

    // "Walk" typed at once lands in the name; four Tabs (template, OK, Cancel) come round to
    // it again with its text chosen, End leaves that, and "s" ends the name.
    xdotoolOn (display, { "type", "--delay", "60", "Walk" });
    for (int i = 0; i < 4; ++i)
        xdotoolOn (display, { "key", "Tab", "sleep", "0.2" });
    xdotoolOn (display, { "key", "End", "sleep", "0.2", "type", "s" });
    keepShot (qltest::captureScreen (display), "new-library-name-typed");
    xdotoolOn (display, { "key", "Return" });

    ASSERT_TRUE (qltest::waitFor ([&]
    {
        return log.loadFileAsString().contains ("Open Database:Walks")
               && windowTitled (display, program.pid, "Create a new Database").isEmpty();
    }, 60000)) << log.loadFileAsString();
    EXPECT_TRUE (libraries.getChildFile ("Walks.sqlite").existsAsFile());

    // Database > Create a New Database: the menu by the mouse, the box by the keys.
    juce::String window;
    ASSERT_TRUE (qltest::waitFor ([&] { return (window = windowTitled (display, program.pid, "Quillon Razi - build .*")).isNotEmpty(); },
                                  60000));
    const bool asked = qltest::waitFor ([&]
    {
        if (windowTitled (display, program.pid, "Create a new Database").isNotEmpty())
            return true;
        xdotoolOn (display, { "mousemove", "--window", window, "240", "9", "click", "1", "sleep", "1" });
        xdotoolOn (display, { "mousemove", "--window", window, "300", "79", "click", "1", "sleep", "1" });
        return windowTitled (display, program.pid, "Create a new Database").isNotEmpty();
    }, 60000);
    ASSERT_TRUE (asked);
    ASSERT_TRUE (waitUntilFocused (display, program.pid, "Create a new Database"));
    xdotoolOn (display, { "type", "--delay", "60", "Rain" });
    xdotoolOn (display, { "key", "Return" });
    ASSERT_TRUE (qltest::waitFor ([&] { return log.loadFileAsString().contains ("Open Database:Rain"); }, 60000))
        << log.loadFileAsString();
    EXPECT_TRUE (libraries.getChildFile ("Rain.sqlite").existsAsFile());
}

// The keys go back to the field that had them, without a click, whatever opened and closed:
// with the caret in the search box, a character typed after a chooser, a dialog and a menu have
// closed, while a notice shows (Tag Selected's "Tagging Into:" bubble) and after a tool window
// was closed by the window manager's Alt+F4, lands in the search box; after Alt+F4 (Alt let go
// of while no window of the program had the keys) a command key works too. Escape puts the
// notice away.
TEST (KeyboardFocus, ATypedCharacterLandsInTheFieldThatHadTheKeysAfterAnyWindow)
{
    ProgramOnItsDisplay started (true, {}, [] (const juce::File& home)
    {
        apptest::prepareHome (home, { apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 48000) });
    });
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto& display = started.xserver.display;
    const auto window = ownArea (display, started.window);
    // The search box's field in the toolbar, on the screen.
    const juce::Rectangle<int> searchBox { window.getX() + 125, window.getY() + 38, 350, 20 };
    const auto pid = started.program->pid;

    // The item is clicked only while its menu shows, so that no click lands on the window
    // beneath (a row of the list would take the keys).
    auto openFromMenu = [&] (juce::Point<int> menuTitle, juce::Point<int> item, const juce::String& title)
    {
        ASSERT_TRUE (started.chooseMenuItem (menuTitle, item, [&] { return windowTitled (display, pid, "menu").isNotEmpty(); },
                                             [&] { return windowTitled (display, pid, title).isNotEmpty(); })) << title;
        ASSERT_TRUE (waitUntilFocused (display, pid, title)) << title;
    };
    auto closeWith = [&] (const juce::String& title, const juce::StringArray& keys)
    {
        started.xdotool (keys);
        ASSERT_TRUE (qltest::waitFor ([&] { return windowTitled (display, pid, title).isEmpty(); }, 60000)) << title;
    };
    auto noticeShows = [&] { return windowTitled (display, pid, "Notice").isNotEmpty(); };

    struct Step { const char* name; std::function<void()> openAndClose; };
    const Step steps[] = {
        { "start", [] {} },
        { "chooser", [&]
          {
              openFromMenu ({ 240, 9 }, { 265, 169 }, "Import Text");
              closeWith ("Import Text", { "key", "Escape" });
          } },
        { "dialog", [&]
          {
              openFromMenu ({ 240, 9 }, { 300, 79 }, "Create a new Database");
              closeWith ("Create a new Database", { "key", "Escape" });
          } },
        { "menu", [&]
          {
              started.clickAt (started.window, { 240, 9 });
              ASSERT_TRUE (qltest::waitFor ([&] { return windowTitled (display, pid, "menu").isNotEmpty(); }, 60000));
              started.xdotool ({ "key", "Escape" });
              ASSERT_TRUE (qltest::waitFor ([&] { return windowTitled (display, pid, "menu").isEmpty(); }, 60000));
          } },
        { "notice", [&]
          {
              // Mark/Tag > Tag Selected by its key, typed into the search box that has the caret.
              ASSERT_TRUE (started.pressKeys ({ "ctrl+t" }, noticeShows)) << "no notice";
          } },
        { "tool-window-closed-by-alt-f4", [&]
          {
              openFromMenu ({ 183, 9 }, { 237, 149 }, "Tag to Database");
              closeWith ("Tag to Database", { "key", "alt+F4" });
          } },
    };

    // The row the notice's command tags, tagged once first: the first tagging brings the spot
    // list's tab forward and the list takes the keys as it shows the new item. Then the caret goes
    // into the search box, as a user's click puts it there.
    ASSERT_TRUE (started.chooseRow (136));
    ASSERT_TRUE (started.pressKeys ({ "ctrl+t" }, noticeShows)) << "no notice";
    const auto caretAt = juce::Point<int> (searchBox.getRight() - 20, searchBox.getCentreY()) - window.getPosition();

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // The box emptied, with the caret in it (the box selects its text whenever it gets the
        // keys, so what is typed then replaces it: the box starts empty to show what lands).
        started.clickAt (started.window, caretAt);
        ASSERT_TRUE (waitUntilFocused (display, pid, "Quillon Razi - build .*"));
        started.xdotool ({ "key", "--clearmodifiers", "ctrl+a", "BackSpace" });
        ASSERT_NO_FATAL_FAILURE (step.openAndClose());
        ASSERT_TRUE (waitUntilFocused (display, pid, "Quillon Razi - build .*"));

        // Three characters, typed again while the box shows none, as a user types again; keys
        // lost until a click, or until Alt is pressed alone, stay lost. What the empty box shows
        // is its dark ink, which a blinking caret changes by far less than three letters do.
        const auto inkBefore = inkIn (qltest::captureScreen (display), searchBox);
        juce::Image after;
        const bool landed = qltest::repeatUntil ([&] { started.xdotool ({ "type", "--delay", "60", "www" }); },
        [&]
        {
            after = qltest::captureScreen (display);
            return inkIn (after, searchBox) >= inkBefore + 30;
        });
        keepShot (after, juce::String ("keys-after-") + step.name);
        EXPECT_TRUE (landed) << "the typed characters did not reach the search box";
    }

    // A command key works after the window the window manager closed (with Alt held for the
    // program, Ctrl+T would be Ctrl+Alt+T); Escape, once the search box has passed it on, puts
    // the notice away.
    const bool shows = started.pressKeys ({ "ctrl+t" }, noticeShows);
    keepShot (qltest::captureScreen (display), "keys-notice-before-escape");
    ASSERT_TRUE (shows) << "Ctrl+T did nothing after Alt+F4";
    EXPECT_TRUE (started.pressKeys ({ "Escape" }, [&] { return ! noticeShows(); })) << "the notice stays";
}

// Database > Scan Sounds answered with the keyboard alone: the chooser's file field has the keys
// as it opens, and a folder typed there with Return is the one scanned, not the folder the
// chooser opened on.
TEST (KeyboardFocus, AFolderTypedIntoTheScanChooserWithReturnIsTheOneScanned)
{
    ProgramOnItsDisplay started (true, {}, [] (const juce::File& home)
    {
        apptest::prepareHome (home, {});
        apptest::writeFixtureWav (home.getChildFile ("Typed Folder/Typed Sound.wav"), 4800);
    });
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto& display = started.xserver.display;
    const auto pid = started.program->pid;
    const auto log = started.home.child (".config/Quillon/QuillonLog.txt");
    const auto typedFolder = started.home.child ("Typed Folder").getFullPathName();

    ASSERT_TRUE (qltest::waitFor ([&]
    {
        if (windowTitled (display, pid, "Scan For Files").isNotEmpty())
            return true;
        started.clickAt (started.window, { 240, 9 });
        started.xdotool ({ "sleep", "1" });
        started.clickAt (started.window, { 265, 289 });
        started.xdotool ({ "sleep", "1" });
        return windowTitled (display, pid, "Scan For Files").isNotEmpty();
    }, 60000));
    ASSERT_TRUE (waitUntilFocused (display, pid, "Scan For Files"));

    started.xdotool ({ "type", "--delay", "40", typedFolder });
    keepShot (qltest::captureScreen (display), "scan-chooser-folder-typed");
    started.xdotool ({ "key", "Return" });

    // The first folder the scan enters is the one it was given.
    juce::String entered;
    ASSERT_TRUE (qltest::waitFor ([&]
    {
        entered = log.loadFileAsString().fromFirstOccurrenceOf ("Entering Directory:", false, false)
                      .upToFirstOccurrenceOf ("\n", false, false).trim();
        return entered.isNotEmpty();
    }, 60000)) << "nothing was scanned; the chooser is "
               << (windowTitled (display, pid, "Scan For Files").isEmpty() ? "closed" : "still open");
    EXPECT_EQ (entered, typedFolder);
    EXPECT_TRUE (windowTitled (display, pid, "Scan For Files").isEmpty());
}

/** The program's home for the placement test: a library, kept between starts. */
struct KeptHome
{
    KeptHome()  { apptest::prepareHome (home.get(), { apptest::writeFixtureWav (home.get().getChildFile ("Sounds/Door Slam.wav"), 48000) }); }
    qltest::TempFolder home;
};

/** Starts the program on the display, waits for its main window and answers its id. */
juce::String startAndFindWindow (std::unique_ptr<qltest::RunningProgram>& program, const juce::File& home,
                                 const juce::String& display)
{
    program = std::make_unique<qltest::RunningProgram> (home, juce::StringArray(), display);
    const auto log = home.getChildFile (".config/Quillon/QuillonLog.txt");
    juce::String window;
    qltest::waitFor ([&]
    {
        window = windowTitled (display, program->pid, "Quillon Razi - build .*");
        return window.isNotEmpty() && log.loadFileAsString().contains ("The start-up script has run");
    }, 60000);
    return window;
}

/** The window's own area once it has stayed the same for a second (the window manager may
    still be placing it). */
juce::Rectangle<int> settledArea (const juce::String& display, const juce::String& window)
{
    auto last = ownArea (display, window);
    qltest::waitFor ([&]
    {
        xdotoolOn (display, { "sleep", "1" });
        const auto now = ownArea (display, window);
        const bool same = now == last;
        last = now;
        return same;
    }, 60000);
    return last;
}

// Under a window manager the main window comes up where it was left, start after start: at its
// first place, and where the user moved it; its bottom toolbar stays on the screen. A dialog
// and the Mirror window open over it, wherever it is.
TEST (WindowPlacement, TheMainWindowComesBackWhereItWasLeftAndDialogsOpenOverIt)
{
    qltest::PrivateXServer xserver;
    ASSERT_TRUE (xserver.display.isNotEmpty());
    apptest::WindowManager manager (xserver.display);
    ASSERT_TRUE (manager.running);
    const auto& display = xserver.display;
    KeptHome kept;
    const auto home = kept.home.get();

    auto quit = [&] (qltest::RunningProgram& program, const juce::String& window)
    {
        const bool ended = qltest::waitFor ([&]
        {
            xdotoolOn (display, { "windowactivate", "--sync", window });
            xdotoolOn (display, { "mousemove", "--window", window, "700", "300", "click", "1", "sleep", "0.3",
                                  "key", "--clearmodifiers", "ctrl+q" });
            return program.waitForExit (3000) == 0;
        }, 60000);
        ASSERT_TRUE (ended);
    };

    std::unique_ptr<qltest::RunningProgram> program;
    juce::Rectangle<int> left;
    for (int start = 0; start < 5; ++start)
    {
        SCOPED_TRACE (start);
        const auto window = startAndFindWindow (program, home, display);
        ASSERT_TRUE (window.isNotEmpty()) << program->outputText();
        // After the first start the window is expected where it was left: waited for (the
        // program places it once it has read its settings, on a busy machine a while later).
        auto area = settledArea (display, window);
        if (start > 0)
            qltest::waitFor ([&] { return (area = ownArea (display, window)) == left; }, 60000);
        const auto screen = qltest::captureScreen (display);
        keepShot (screen, "placement-start-" + juce::String (start));

        EXPECT_LE (area.getBottom(), screen.getHeight()) << area.toString();
        if (start > 0)
            EXPECT_EQ (area.toString(), left.toString()) << "came back elsewhere than it was left";
        left = area;

        if (start == 2)
        {
            // The user moves the window (again, when the move came before the window manager
            // had placed it); it comes back there.
            ASSERT_TRUE (qltest::waitFor ([&]
            {
                xdotoolOn (display, { "windowmove", "--sync", window, "200", "60" });
                left = settledArea (display, window);
                return left.getPosition() != area.getPosition();
            }, 60000)) << left.toString();
        }

        if (start == 4)
        {
            // Database > Create a New Database: its box opens over the window.
            juce::String box;
            ASSERT_TRUE (qltest::waitFor ([&]
            {
                if ((box = windowTitled (display, program->pid, "Create a new Database")).isNotEmpty())
                    return true;
                xdotoolOn (display, { "mousemove", "--window", window, "240", "9", "click", "1", "sleep", "1" });
                xdotoolOn (display, { "mousemove", "--window", window, "300", "79", "click", "1", "sleep", "1" });
                return (box = windowTitled (display, program->pid, "Create a new Database")).isNotEmpty();
            }, 60000));
            auto boxArea = settledArea (display, box);
            qltest::waitFor ([&] { return (boxArea = ownArea (display, box)).getCentre().getDistanceFrom (area.getCentre()) <= 30; }, 60000);
            keepShot (qltest::captureScreen (display), "placement-dialog");
            EXPECT_LE (boxArea.getCentre().getDistanceFrom (area.getCentre()), 30) << boxArea.toString() << " over " << area.toString();
            xdotoolOn (display, { "key", "Escape" });
            ASSERT_TRUE (qltest::waitFor ([&] { return windowTitled (display, program->pid, "Create a new Database").isEmpty(); }, 60000));

            // The first row chosen, the toolbar's Mirror opens its window over the main window.
            juce::String mirror;
            ASSERT_TRUE (qltest::waitFor ([&]
            {
                if ((mirror = windowTitled (display, program->pid, "Mirror Settings")).isNotEmpty())
                    return true;
                xdotoolOn (display, { "mousemove", "--window", window, "290", "136", "click", "1", "sleep", "0.5" });
                xdotoolOn (display, { "mousemove", "--window", window, "592", "50", "click", "1", "sleep", "1" });
                return (mirror = windowTitled (display, program->pid, "Mirror Settings")).isNotEmpty();
            }, 60000));
            auto mirrorArea = settledArea (display, mirror);
            qltest::waitFor ([&] { return (mirrorArea = ownArea (display, mirror)).getCentre().getDistanceFrom (area.getCentre()) <= 30; }, 60000);
            keepShot (qltest::captureScreen (display), "placement-mirror");
            EXPECT_LE (mirrorArea.getCentre().getDistanceFrom (area.getCentre()), 30) << mirrorArea.toString() << " over " << area.toString();
            xdotoolOn (display, { "mousemove", "--window", mirror, juce::String (mirrorArea.getWidth() - 171),
                                  juce::String (mirrorArea.getHeight() - 26), "click", "1" });
            ASSERT_TRUE (qltest::waitFor ([&] { return windowTitled (display, program->pid, "Mirror Settings").isEmpty(); }, 60000));
        }

        quit (*program, window);
    }
}
}

namespace
{
/** The program's windows of exactly that title, in the order xdotool lists them. */
juce::StringArray windowsTitled (const juce::String& display, pid_t pid, const juce::String& title)
{
    auto lines = juce::StringArray::fromLines (xdotoolOn (display, { "search", "--onlyvisible", "--all", "--pid", juce::String (pid),
                                                                     "--name", "^" + title + "$" }));
    lines.trim();
    lines.removeEmptyStrings();
    return lines;
}

juce::Point<int> pointer (const juce::String& display)
{
    const auto shell = xdotoolOn (display, { "getmouselocation", "--shell" });
    auto value = [&shell] (const char* name)
    {
        return shell.fromFirstOccurrenceOf (juce::String (name) + "=", false, false).getIntValue();
    };
    return { value ("X"), value ("Y") };
}

/** A field of the library's record of that file name, as sqlite3 reads it from the file. */
juce::String storedField (const juce::File& library, const juce::String& fileName, const juce::String& field)
{
    return qltest::runExternalTool ({ "sqlite3", library.getFullPathName(),
                                      "SELECT \"" + field + "\" FROM Vorlanmetadata WHERE Filename = '" + fileName + "'" }).output.trim();
}

void prepareTwoSoundHome (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Creak", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 48000));
    apptest::prepareHome (home, sounds);

    // The CatID assignment's fields, which a library without them refuses.
    const auto library = home.getChildFile (".config/REVedoDuru/Databases/Fixture.sqlite");
    EXPECT_EQ (qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), "ALTER TABLE Vorlanmetadata ADD COLUMN `CatID` text;"
                                          " ALTER TABLE Vorlanmetadata ADD COLUMN `SubCategory` text;" }).exitCode, 0);
}
}

// A right-click on a row opens its menu beside the pointer, with no submenu open and nothing
// under the pointer; letting the button go assigns nothing. The first submenu ("CatID Assign")
// opens once the pointer rests on its item, beside the menu rather than over it, and its entry
// chosen is stored (sqlite3 reads it) and shown at once in the Metadata panel.
TEST (RowMenu, ItsFirstSubmenuOpensOnlyWhenThePointerRestsOnItAndItsChoiceIsShown)
{
    ProgramOnItsDisplay started (true, {}, prepareTwoSoundHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto& display = started.xserver.display;
    const auto pid = started.program->pid;
    const auto window = ownArea (display, started.window);
    const auto library = started.home.child (".config/REVedoDuru/Databases/Fixture.sqlite");
    // The Metadata panel, on the screen.
    const juce::Rectangle<int> panel { window.getX() + 1145, window.getY() + 150, 350, 400 };

    // The first row chosen, then the right-click on it, made again until the menu shows.
    started.clickAt (started.window, { 290, 136 });
    juce::StringArray menus;
    ASSERT_TRUE (qltest::waitFor ([&]
    {
        if (! (menus = windowsTitled (display, pid, "menu")).isEmpty())
            return true;
        started.xdotool ({ "mousemove", "--window", started.window, "290", "136", "click", "3", "sleep", "1" });
        return ! (menus = windowsTitled (display, pid, "menu")).isEmpty();
    }, 60000));
    const auto menu = ownArea (display, menus[0]);
    const auto at = pointer (display);
    EXPECT_FALSE (menu.contains (at)) << menu.toString() << " under the pointer at " << at.toString();

    // The pointer rests where the click was: this pause is the case itself.
    started.xdotool ({ "sleep", "1.5" });
    const auto beforeChoice = qltest::captureScreen (display);
    keepShot (beforeChoice, "row-menu-open");
    EXPECT_EQ (windowsTitled (display, pid, "menu").size(), 1) << "a submenu opened by itself";
    EXPECT_EQ (storedField (library, "Door Creak.wav", "Category"), "");

    // On "CatID Assign", its first item, the submenu opens beside the menu.
    started.xdotool ({ "mousemove", juce::String (menu.getX() + 40), juce::String (menu.getY() + 10) });
    juce::StringArray both;
    ASSERT_TRUE (qltest::waitFor ([&] { return (both = windowsTitled (display, pid, "menu")).size() == 2; }, 60000));
    both.removeString (menus[0]);
    const auto submenu = ownArea (display, both[0]);
    keepShot (qltest::captureScreen (display), "row-menu-submenu");
    EXPECT_FALSE (submenu.intersects (menu.reduced (4))) << submenu.toString() << " over " << menu.toString();

    // Its first entry, chosen: stored, and shown in the panel without another click.
    started.xdotool ({ "mousemove", juce::String (submenu.getX() + 40), juce::String (submenu.getY() + 12),
                       "sleep", "0.5", "click", "1" });
    juce::String category;
    ASSERT_TRUE (qltest::waitFor ([&] { return (category = storedField (library, "Door Creak.wav", "Category")).isNotEmpty(); },
                                  60000));
    juce::Image shown;
    const bool panelShowsIt = qltest::waitFor ([&]
    {
        shown = qltest::captureScreen (display);
        return changedShare (beforeChoice, shown, panel) > 0.0005;
    }, 20000);
    keepShot (shown, "row-menu-assigned");
    EXPECT_TRUE (panelShowsIt) << "stored " << category << ", the panel did not change";
    EXPECT_EQ (storedField (library, "Wind Gust.wav", "Category"), "");
}
