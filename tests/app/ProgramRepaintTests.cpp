#include "ProgramOnItsDisplay.h"

namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** The share of the area's pixels that two captures show alike (each channel within a few
    steps), leaving out those inside `except`. */
double likeness (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, juce::Rectangle<int> except = {})
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int alike = 0, looked = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (except.contains (x, y))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            ++looked;
            alike += std::abs (p.getRed() - q.getRed()) <= 8 && std::abs (p.getGreen() - q.getGreen()) <= 8
                     && std::abs (p.getBlue() - q.getBlue()) <= 8 ? 1 : 0;
        }
    // An area wholly left out (a box that lay over another window only) shows nothing unlike.
    return looked > 0 ? alike / (double) looked : 1.0;
}

/** The program over a library of one sound, transfers going to "Transfers" in its home. */
void prepareOneSoundHome (const juce::File& home)
{
    const auto sound = apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 48000 * 20);
    apptest::prepareHome (home, { sound });
    home.getChildFile ("Transfers").createDirectory();
    QLApplication::setSupportFolderOverride (home.getChildFile (".config/REVedoDuru"));
    QLApplication::getInstance()->valuePrefs.setProperty ("xferPath", home.getChildFile ("Transfers").getFullPathName(), nullptr);
    QLApplication::setSupportFolderOverride ({});
}

/** Waits until the screen's area stays the same over two looks and answers the capture. */
juce::Image settledScreen (const juce::String& display, juce::Rectangle<int> area)
{
    juce::Image last = qltest::captureScreen (display), now;
    qltest::waitFor ([&]
    {
        juce::Thread::sleep (300);
        now = qltest::captureScreen (display);
        const bool same = likeness (last, now, area) == 1.0;
        last = now;
        return same;
    }, 60000);
    return last;
}

// The transfer window of Spot To DAW (the toolbar's button) goes once the file is written, and
// the main window draws again what it covered, by itself: without a mouse move (the notice that
// no DAW took the file is left out). A few spots in
// turn, under a window manager and on bare X.
TEST (ProgramRepaint, TheSpotToDAWWindowLeavesNothingBehind)
{
    for (bool withManager : { false, true })
    {
        ProgramOnItsDisplay started (withManager, {}, prepareOneSoundHome);
        ASSERT_TRUE (started.started) << started.program->outputText();
        const auto suffix = juce::String (withManager ? "-managed" : "-bare");
        const auto display = started.xserver.display;

        // The row is chosen (the player loads it), then the mouse rests on the toolbar's last
        // button, "Spot to DAW".
        const auto window = started.windowArea();
        const juce::Point<int> row { 300, 136 }, spotButton { window.getWidth() - 56, 46 };
        started.xdotool ({ "windowactivate", "--sync", started.window });
        ASSERT_TRUE (started.chooseRow (row.y)) << suffix;
        started.xdotool ({ "mousemove", "--window", started.window, juce::String (spotButton.x), juce::String (spotButton.y) });

        // Where the transfer window comes: the middle of the screen, over the results and the player.
        const auto screenArea = qltest::captureScreen (display).getBounds();
        const auto covered = juce::Rectangle<int> (850, 320).withCentre (screenArea.getCentre())
                                 .getIntersection (window.withTrimmedBottom (60));
        const auto transfers = started.home.child ("Transfers");

        for (int round = 0; round < 5; ++round)
        {
            const auto before = settledScreen (display, covered);
            transfers.deleteRecursively();
            transfers.createDirectory();

            // Clicked again while neither the transfer window nor its file has come.
            ASSERT_TRUE (started.repeatUntil ([&] { started.xdotool ({ "click", "1" }); }, [&]
            {
                return transfers.getNumberOfChildFiles (juce::File::findFiles) > 0 || started.windowNamed ("Transfer").isNotEmpty();
            })) << round << suffix;
            ASSERT_TRUE (qltest::waitFor ([&]
            {
                return transfers.getNumberOfChildFiles (juce::File::findFiles) > 0 && started.windowNamed ("Transfer").isEmpty();
            }, 60000)) << round << suffix;
            // The home's "No DAW" takes no spots: the notice that says where the file went stays
            // over the window until a click, and is left out of the comparison.
            juce::String notice;
            ASSERT_TRUE (qltest::waitFor ([&] { return (notice = started.windowNamed ("Notice")).isNotEmpty(); }, 60000)) << round << suffix;
            const auto noticeArea = started.areaOf (notice);

            juce::Image now;
            const bool redrawn = qltest::waitFor ([&]
            {
                now = qltest::captureScreen (display);
                return likeness (before, now, covered, noticeArea) > 0.98;
            }, 60000);
            keepShot (now, "spot-to-daw-" + juce::String (round) + suffix);
            ASSERT_TRUE (redrawn) << "round " << round << suffix << ": " << likeness (before, now, covered, noticeArea) << " alike in "
                                  << covered.toString();
        }
    }
}

/** The program over a library of three sounds and an empty folder "Empty" beside them, with a
    site's own "mirror" module that fails to load, so that the Mirror window raises its "ERROR"
    box as it opens. */
void prepareThreeSoundHomeWithBrokenMirror (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Slam", "Rain Light", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 48000));
    apptest::prepareHome (home, sounds);
    home.getChildFile ("Empty").createDirectory();
    home.getChildFile (".config/REVedoDuru/mirror.lua").replaceWithText ("error ('a broken mirror module')\n");
}

/** Waits until the program's window of that title is mapped and answers it. */
juce::String waitForWindow (const ProgramOnItsDisplay& started, const juce::String& title)
{
    juce::String id;
    qltest::waitFor ([&] { return (id = started.windowNamed (title)).isNotEmpty(); }, 60000);
    return id;
}

/** Waits until what the area showed before is drawn there again (leaving out `except`), keeps
    the screen for a look and answers whether it came back. */
bool redrawnAsBefore (const ProgramOnItsDisplay& started, const juce::Image& before, juce::Rectangle<int> area,
                      const juce::String& shotName, juce::Rectangle<int> except = {})
{
    juce::Image now;
    const bool redrawn = qltest::waitFor ([&]
    {
        now = qltest::captureScreen (started.xserver.display);
        return likeness (before, now, area, except) > 0.98;
    }, 60000);
    keepShot (now, shotName);
    if (! redrawn)
        keepShot (before, shotName + "-before");
    if (! redrawn)
        ADD_FAILURE() << shotName << ": " << likeness (before, now, area, except) << " alike in " << area.toString();
    return redrawn;
}

// The scan's "Scan For Files" chooser, closed, and the Mirror window's "ERROR" box, confirmed
// with OK, leave nothing behind: what they covered of the main window (and of the Mirror window
// under the box) is drawn again by itself, without a mouse move. Under a window manager and on
// bare X.
TEST (ProgramRepaint, TheScanChooserAndTheMirrorErrorBoxLeaveNothingBehind)
{
    for (bool withManager : { false, true })
    {
        ProgramOnItsDisplay started (withManager, {}, prepareThreeSoundHomeWithBrokenMirror);
        ASSERT_TRUE (started.started) << started.program->outputText();
        const auto suffix = juce::String (withManager ? "-managed" : "-bare");
        const auto display = started.xserver.display;
        const auto window = started.windowArea();
        started.xdotool ({ "windowactivate", "--sync", started.window });
        // The first row chosen, as a scan leaves it (and Mirror works on the selection).
        ASSERT_TRUE (started.chooseRow (136)) << suffix;

        // Database > Scan Sounds opens the chooser; Escape closes it, and the next time the scan
        // of the empty folder runs and ends. The pointer rests where the menu's item was, over
        // the empty part of the list.
        for (bool scan : { false, true })
        {
            const auto shotName = juce::String (scan ? "scan-finished" : "scan-chooser-closed") + suffix;
            const juce::Point<int> scanItem { 269, 289 };
            started.xdotool ({ "mousemove", "--window", started.window, juce::String (scanItem.x), juce::String (scanItem.y) });
            const auto before = settledScreen (display, window);
            juce::String chooser;
            ASSERT_TRUE (started.chooseMenuItem ({ 240, 8 }, scanItem, { window.getX() + 400, window.getY() + 300, 40, 20 },
                                                 [&] { return (chooser = started.windowNamed ("Scan For Files")).isNotEmpty(); }))
                << suffix;
            const auto covered = started.areaOf (chooser);
            keepShot (settledScreen (display, covered), shotName + "-open");
            // Where the pointer rests at the end, something under it may be drawn as hovered.
            juce::Rectangle<int> hovered;
            if (scan)
            {
                // The folder's path typed into the file box and Return go into the folder; Open
                // scans it. Typed again (over what the box holds) and clicked again while the
                // chooser stays: going into the same folder twice is going into it once.
                const juce::Point<int> fileBox { covered.getWidth() / 2, covered.getHeight() - 62 },
                                       open { covered.getWidth() - 56, covered.getHeight() - 23 };
                ASSERT_TRUE (started.repeatUntil ([&]
                {
                    started.clickAt (chooser, fileBox);
                    started.xdotool ({ "key", "--clearmodifiers", "ctrl+a" });
                    started.xdotool ({ "type", started.home.child ("Empty").getFullPathName() });
                    started.xdotool ({ "key", "Return" });
                    started.clickAt (chooser, open);
                }, [&] { return started.windowNamed ("Scan For Files").isEmpty(); })) << shotName;
                hovered = window.withY (covered.getY() + open.y - 8).withHeight (16);
                ASSERT_TRUE (qltest::waitFor ([&]
                {
                    return started.home.child (".config/Quillon/QuillonLog.txt").loadFileAsString()
                               .contains ("Entering Directory:" + started.home.child ("Empty").getFullPathName());
                }, 60000)) << shotName;
            }
            else
            {
                ASSERT_TRUE (started.pressKeys ({ "Escape" }, [&] { return started.windowNamed ("Scan For Files").isEmpty(); }))
                    << shotName;
            }
            // Nothing but the main window is left.
            ASSERT_TRUE (qltest::waitFor ([&]
            {
                const auto shown = qltest::commandOutput ({ "env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--all",
                                                            "--pid", juce::String (started.program->pid), "--name", "." });
                return shown.trim() == started.window;
            }, 60000)) << shotName;
            // The chooser and the menu under the menu bar (whose look follows the focus).
            const juce::Rectangle<int> menu { window.getX() + 200, window.getY() + 20, 270, 600 };
            redrawnAsBefore (started, before, covered.getUnion (menu).getIntersection (window), shotName, hovered);
        }


        // The toolbar's Mirror opens the Mirror window, whose module fails: its "ERROR" box comes,
        // and OK closes it over the Mirror window and the main window. Cancel then closes the
        // Mirror window too.
        {
            const auto before = settledScreen (display, window);
            ASSERT_TRUE (started.clickAt (started.window, { 592, 50 }, [&]
            {
                return started.windowNamed ("ERROR").isNotEmpty() || started.windowNamed ("Mirror Settings").isNotEmpty();
            })) << suffix;
            const auto box = waitForWindow (started, "ERROR");
            ASSERT_TRUE (box.isNotEmpty()) << suffix;
            const auto mirror = waitForWindow (started, "Mirror Settings");
            ASSERT_TRUE (mirror.isNotEmpty()) << suffix;
            const auto boxArea = started.areaOf (box), mirrorArea = started.areaOf (mirror);
            keepShot (settledScreen (display, boxArea), "mirror-error-open" + suffix);

            ASSERT_TRUE (started.clickAt (box, { boxArea.getWidth() / 2, boxArea.getHeight() - 29 },
                                          [&] { return started.windowNamed ("ERROR").isEmpty(); })) << suffix;
            // Beside the Mirror window the box covered the main window; over it, the Mirror
            // window's own picture comes back (as it shows once the box is gone and settled).
            redrawnAsBefore (started, before, boxArea.getIntersection (window), "mirror-error-closed" + suffix,
                             mirrorArea.expanded (8));

            ASSERT_TRUE (started.clickAt (mirror, { mirrorArea.getWidth() - 171, mirrorArea.getHeight() - 26 },
                                          [&] { return started.windowNamed ("Mirror Settings").isEmpty(); })) << suffix;
            redrawnAsBefore (started, before, mirrorArea.getUnion (boxArea).getIntersection (window), "mirror-closed" + suffix);
        }
    }
}
}
