#include "ProgramOnItsDisplay.h"

namespace
{
using apptest::ProgramOnItsDisplay;

/** The share of the area's pixels that two captures show alike (each channel within a few
    steps). */
double likeness (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    if (area.isEmpty())
        return 0.0;

    int alike = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            alike += std::abs (p.getRed() - q.getRed()) <= 8 && std::abs (p.getGreen() - q.getGreen()) <= 8
                     && std::abs (p.getBlue() - q.getBlue()) <= 8 ? 1 : 0;
        }
    return alike / (double) (area.getWidth() * area.getHeight());
}

void keepShot (const juce::Image& screen, const juce::String& name)
{
    const auto shot = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/" + name + ".png");
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    juce::PNGImageFormat().writeImageToStream (screen, out);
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
// the main window draws again what it covered, by itself: without a mouse move. A few spots in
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
        started.xdotool ({ "mousemove", "--window", started.window, juce::String (row.x), juce::String (row.y), "click", "1" });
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

            started.xdotool ({ "click", "1" });
            ASSERT_TRUE (qltest::waitFor ([&]
            {
                return transfers.getNumberOfChildFiles (juce::File::findFiles) > 0 && started.windowNamed ("Transfer").isEmpty();
            }, 60000)) << round << suffix;

            juce::Image now;
            const bool redrawn = qltest::waitFor ([&]
            {
                now = qltest::captureScreen (display);
                return likeness (before, now, covered) > 0.98;
            }, 60000);
            keepShot (now, "spot-to-daw-" + juce::String (round) + suffix);
            ASSERT_TRUE (redrawn) << "round " << round << suffix << ": " << likeness (before, now, covered) << " alike in "
                                  << covered.toString();
        }
    }
}
}
