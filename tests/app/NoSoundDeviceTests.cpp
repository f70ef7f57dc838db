#include "ProgramOnItsDisplay.h"

namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** Three sounds, and an ALSA configuration (in the home, given by ALSA_CONFIG_PATH) whose only
    output is a card that is not there: the sound system lists it but it never opens. */
void prepareHomeWithoutSoundCard (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Slam", "Rain Light", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 48000));
    apptest::prepareHome (home, sounds);
    home.getChildFile ("asound.conf").replaceWithText (
        "pcm.gone { @args [ CARD ] @args.CARD { type string default 9 } type hw card $CARD"
        " hint.description \"Sound card that is not there\" }\n");
}

juce::StringArray alsaWithoutSoundCard (const juce::File& home)
{
    return { "ALSA_CONFIG_PATH=" + home.getChildFile ("asound.conf").getFullPathName() };
}

/** How many of the program's windows of exactly that title are mapped. */
int windowsNamed (const ProgramOnItsDisplay& started, const juce::String& title)
{
    const auto ids = qltest::commandOutput ({ "env", "DISPLAY=" + started.xserver.display, "xdotool", "search", "--onlyvisible",
                                              "--all", "--pid", juce::String (started.program->pid), "--name", "^" + title + "$" });
    return juce::StringArray::fromTokens (ids, "\n", {}).size() - (ids.endsWithChar ('\n') ? 1 : 0);
}

bool isGrey (juce::Colour c)  { return std::abs (c.getRed() - 0xd3) < 6 && std::abs (c.getGreen() - 0xd3) < 6 && std::abs (c.getBlue() - 0xd3) < 6; }
}

// Without a sound card that opens, choosing records one after another says "Output Device Error"
// once, not at each one; Setup Output Device offers the Null device, and on it records are
// chosen with no further box.
TEST (NoSoundDevice, TheDeviceErrorIsToldOnceAndTheNullDeviceLetsRecordsBeChosen)
{
    ProgramOnItsDisplay started (false, {}, prepareHomeWithoutSoundCard, alsaWithoutSoundCard);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto display = started.xserver.display;
    const auto window = started.windowArea();
    const juce::String title ("Output Device Error");
    const int rowY[] = { 136, 150, 166 };
    const juce::Point<int> selectorGrey { 749, 400 };

    auto chooseRow = [&] (int row) { return started.chooseRow (rowY[row]); };
    // Quillon > Setup Output Device: the device panel is up once its light grey shows.
    auto openOutputSetup = [&]
    {
        const bool open = started.chooseMenuItem ({ 26, 8 }, { 90, 158 }, { window.getX() + 120, window.getY() + 190, 60, 20 }, [&]
        {
            return isGrey (qltest::captureScreen (display).getPixelAt (window.getX() + selectorGrey.x, window.getY() + selectorGrey.y));
        });
        if (! open)
            keepShot (qltest::captureScreen (display), "no-device-setup-not-open");
        ASSERT_TRUE (open) << "the output device panel opens";
    };

    started.xdotool ({ "windowactivate", "--sync", started.window });
    ASSERT_TRUE (chooseRow (1));
    ASSERT_TRUE (qltest::waitFor ([&] { return windowsNamed (started, title) > 0; }, 60000)) << "the device's rate of 0 is told";
    EXPECT_EQ (windowsNamed (started, title), 1);
    const auto box = started.windowNamed (title);
    const auto boxArea = started.areaOf (box);
    keepShot (qltest::captureScreen (display), "no-device-1-told");
    ASSERT_TRUE (started.clickAt (box, { boxArea.getWidth() / 2, boxArea.getHeight() - 25 },
                                  [&] { return windowsNamed (started, title) == 0; })) << "OK closes the box";

    // The next records: no box (one would hold the clicks on the list behind it).
    ASSERT_TRUE (chooseRow (2));
    ASSERT_TRUE (chooseRow (0)) << windowsNamed (started, title) << " boxes";
    ASSERT_NO_FATAL_FAILURE (openOutputSetup());
    EXPECT_EQ (windowsNamed (started, title), 0);

    // The device type's menu offers "Null" under the system's types; it is chosen: the menu,
    // once seen, is gone again (its box then names Null).
    juce::Image menu;
    bool menuSeen = false;
    auto typeMenuShows = [&]
    {
        menu = qltest::captureScreen (display);
        if (isGrey (menu.getPixelAt (window.getX() + 728, window.getY() + 148)))
            return false;
        if (! menuSeen)
            keepShot (menu, "no-device-2-types");
        menuSeen = true;
        return true;
    };
    ASSERT_TRUE (started.chooseMenuItem ({ 808, 119 }, { 728, 166 }, typeMenuShows, [&]
    {
        return menuSeen && isGrey (qltest::captureScreen (display).getPixelAt (window.getX() + 728, window.getY() + 148));
    })) << "the type menu opens and Null is chosen";
    keepShot (menu, "no-device-3-null");
    auto panelShows = [&] { return isGrey (qltest::captureScreen (display).getPixelAt (window.getX() + selectorGrey.x, window.getY() + selectorGrey.y)); };
    ASSERT_TRUE (started.pressKeys ({ "Escape" }, [&] { return ! panelShows(); }));

    // On the Null device records are chosen, and nothing more is told.
    ASSERT_TRUE (chooseRow (1));
    ASSERT_TRUE (chooseRow (2));
    ASSERT_NO_FATAL_FAILURE (openOutputSetup());
    keepShot (qltest::captureScreen (display), "no-device-4-null-chosen");
    EXPECT_EQ (windowsNamed (started, title), 0);

    // The player holds the sound: its play button (under the waveform) is drawn as brightly as
    // the always-enabled folder button beside it, not dimmed.
    auto brightest = [&] (const juce::Image& screen, juce::Rectangle<int> area)
    {
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = std::max (most, screen.getPixelAt (window.getX() + x, window.getY() + y).getBrightness());
        return most;
    };
    juce::Image screen;
    EXPECT_TRUE (qltest::waitFor ([&]
    {
        screen = qltest::captureScreen (display);
        return brightest (screen, { 45, 961, 12, 12 }) > 0.9f * brightest (screen, { 63, 960, 16, 14 });
    }, 60000)) << brightest (screen, { 45, 961, 12, 12 }) << " " << brightest (screen, { 63, 960, 16, 14 });
}
