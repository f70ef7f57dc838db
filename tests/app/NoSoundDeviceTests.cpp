#include "ProgramOnItsDisplay.h"

namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** ALSA configurations (given to the program by ALSA_CONFIG_PATH) whose output device does not
    run: a card that is listed but is not there, and the plug-in of a sound server (Debian's
    PulseAudio plug-in, as a desktop has it) with no server to reach. */
struct SoundSetUp
{
    const char* name;
    const char* configuration;
};

const SoundSetUp setUpsThatDoNotRun[] = {
    { "a card that is not there",
      "pcm.gone { @args [ CARD ] @args.CARD { type string default 9 } type hw card $CARD"
      " hint.description \"Sound card that is not there\" }\n" },
    // The named device of Debian's plug-in configuration (alsa.conf.d/50-pulseaudio.conf): with
    // no server running, its hook leaves the default device alone and this one is listed first.
    { "a sound server's plug-in without its server",
      "pcm.pulse { @args [ DEVICE ] @args.DEVICE { type string default \"\" } type pulse device $DEVICE"
      " hint { show on description \"PulseAudio Sound Server\" } }\n"
      "ctl.pulse { @args [ DEVICE ] @args.DEVICE { type string default \"\" } type pulse device $DEVICE }\n" },
};

/** Three sounds, and the sound set-up in the home. */
void prepareHomeWithSoundSetUp (const juce::File& home, const SoundSetUp& setUp)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Slam", "Rain Light", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 48000));
    apptest::prepareHome (home, sounds);
    home.getChildFile ("asound.conf").replaceWithText (setUp.configuration);
}

/** The set-up's configuration, and a sound server address where no server listens (a server
    is never started for the test's home). */
juce::StringArray environmentWithSoundSetUp (const juce::File& home)
{
    return { "ALSA_CONFIG_PATH=" + home.getChildFile ("asound.conf").getFullPathName(),
             "PULSE_SERVER=unix:" + home.getChildFile ("run/no-sound-server").getFullPathName() };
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

// An output device that does not run is told once, as the program starts, and the Null device
// takes its place: records are then chosen with no box (one would hold the clicks on the list
// behind it), Setup Output Device opens, and the player holds the sound.
TEST (NoSoundDevice, ADeviceThatDoesNotRunIsToldOnceAtStartAndTheNullDevicePlays)
{
    for (const auto& setUp : setUpsThatDoNotRun)
    {
        SCOPED_TRACE (setUp.name);
        ProgramOnItsDisplay started (false, {}, [&] (const juce::File& home) { prepareHomeWithSoundSetUp (home, setUp); },
                                     environmentWithSoundSetUp);
        ASSERT_TRUE (started.started) << started.program->outputText();
        const auto display = started.xserver.display;
        const auto window = started.windowArea();
        const juce::String title ("Output Device Error");
        const int rowY[] = { 136, 150, 166 };
        const juce::Point<int> selectorGrey { 749, 400 };
        const auto shotName = [&] (const char* step) { return "no-device-" + juce::String ((int) (&setUp - setUpsThatDoNotRun)) + "-" + step; };

        auto chooseRow = [&] (int row) { return started.chooseRow (rowY[row]); };
        // Quillon > Setup Output Device: the device panel is up once its light grey shows.
        auto openOutputSetup = [&]
        {
            const bool open = started.chooseMenuItem ({ 26, 8 }, { 90, 158 }, { window.getX() + 120, window.getY() + 190, 60, 20 }, [&]
            {
                return isGrey (qltest::captureScreen (display).getPixelAt (window.getX() + selectorGrey.x, window.getY() + selectorGrey.y));
            });
            if (! open)
                keepShot (qltest::captureScreen (display), shotName ("setup-not-open"));
            ASSERT_TRUE (open) << "the output device panel opens";
        };

        ASSERT_TRUE (qltest::waitFor ([&] { return windowsNamed (started, title) > 0; }, 60000)) << "the device is told";
        EXPECT_EQ (windowsNamed (started, title), 1);
        const auto box = started.windowNamed (title);
        const auto boxArea = started.areaOf (box);
        keepShot (qltest::captureScreen (display), shotName ("1-told"));
        ASSERT_TRUE (started.clickAt (box, { boxArea.getWidth() / 2, boxArea.getHeight() - 25 },
                                      [&] { return windowsNamed (started, title) == 0; })) << "OK closes the box";
        const auto log = started.home.child (".config/Quillon/QuillonLog.txt");
        EXPECT_TRUE (log.loadFileAsString().contains ("playing into the Null device")) << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().contains ("deviceType=\"Null\""));

        // Records one after another: no box.
        started.xdotool ({ "windowactivate", "--sync", started.window });
        ASSERT_TRUE (chooseRow (1));
        ASSERT_TRUE (chooseRow (2));
        ASSERT_TRUE (chooseRow (0)) << windowsNamed (started, title) << " boxes";
        ASSERT_NO_FATAL_FAILURE (openOutputSetup());
        keepShot (qltest::captureScreen (display), shotName ("2-setup"));
        EXPECT_EQ (windowsNamed (started, title), 0);
        auto panelShows = [&] { return isGrey (qltest::captureScreen (display).getPixelAt (window.getX() + selectorGrey.x, window.getY() + selectorGrey.y)); };
        ASSERT_TRUE (started.pressKeys ({ "Escape" }, [&] { return ! panelShows(); }));
        ASSERT_TRUE (chooseRow (1));
        EXPECT_EQ (windowsNamed (started, title), 0);

        // The player holds the sound: its play button (under the waveform) is drawn as brightly
        // as the always-enabled folder button beside it, not dimmed.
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
        keepShot (screen, shotName ("3-playing"));
    }
}

// A new user's plain day on a machine whose sound server is not there: start (the device told
// once), scan a folder of sounds, search, play one, open the sampler and the rack, quit. The
// program's log holds no assertion of the program or of the framework it calls.
TEST (NoSoundDevice, APlainDayLeavesNoAssertionInTheLog)
{
    const auto& setUp = setUpsThatDoNotRun[1];
    ProgramOnItsDisplay started (true, {}, [&] (const juce::File& home)
    {
        for (auto* name : { "Door Slam", "Rain Light", "Wind Gust" })
            apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 48000);
        apptest::prepareHome (home, {});
        home.getChildFile ("asound.conf").replaceWithText (setUp.configuration);
    }, environmentWithSoundSetUp);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto& home = started.home.get();
    const auto window = started.windowArea();
    const auto support = home.getChildFile (".config/REVedoDuru");
    const auto log = home.getChildFile (".config/Quillon/QuillonLog.txt");
    auto count = [] (const juce::File& database, const juce::String& table)
    {
        return qltest::runExternalTool ({ "sqlite3", "-readonly", database.getFullPathName(), "select count(*) from " + table })
                   .output.trim().getIntValue();
    };

    // The device is told once; OK.
    const juce::String told ("Output Device Error");
    ASSERT_TRUE (qltest::waitFor ([&] { return windowsNamed (started, told) > 0; }, qltest::waitMilliseconds));
    const auto box = started.windowNamed (told);
    const auto boxArea = started.areaOf (box);
    ASSERT_TRUE (started.clickAt (box, { boxArea.getWidth() / 2, boxArea.getHeight() - 25 },
                                  [&] { return windowsNamed (started, told) == 0; })) << "OK closes the box";

    // Database > Scan Sounds, the folder typed into its chooser: three records.
    started.xdotool ({ "windowactivate", "--sync", started.window });
    ASSERT_TRUE (started.chooseMenuItem ({ 240, 8 }, { 270, 288 }, [&] { return started.menuIsOpen(); },
                                         [&] { return started.windowNamed ("Scan For Files").isNotEmpty(); }));
    ASSERT_TRUE (started.answerChooser ("Scan For Files", home.getChildFile ("Sounds")));
    const auto library = support.getChildFile ("Databases/Fixture.sqlite");
    ASSERT_TRUE (qltest::waitFor ([&] { return count (library, "Vorlanmetadata") == 3; }, qltest::waitMilliseconds));

    // A search typed into the search box (Ctrl+F), then the one row found played with the
    // play button under the waveform.
    const auto metrics = support.getChildFile ("metrics.sqlite");
    ASSERT_TRUE (started.pressKeys ({ "ctrl+f" }, [&] { return true; }));
    started.xdotool ({ "type", "--delay", "40", "Rain" });
    ASSERT_TRUE (started.pressKeys ({ "Return" }, [&] { return count (metrics, "log_searches") > 0; })) << "the search is made";
    ASSERT_TRUE (started.chooseRow (136));
    // Played, the button shows pause in place of play.
    const juce::Rectangle<int> button (window.getX() + 45, window.getY() + 961, 12, 12);
    const auto stopped = qltest::captureScreen (started.xserver.display);
    auto playing = [&]
    {
        const auto now = qltest::captureScreen (started.xserver.display);
        int changed = 0;
        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
                changed += now.getPixelAt (x, y) != stopped.getPixelAt (x, y) ? 1 : 0;
        return changed > 10;
    };
    ASSERT_TRUE (started.clickAt (started.window, { 51, 967 }, playing)) << "the play button plays the sound";
    keepShot (qltest::captureScreen (started.xserver.display), "plain-day-played");

    // The toolbar's Sampler and DSP Rack open their windows.
    ASSERT_TRUE (started.openWindowWith ({ 645, 45 }, "Quillon Sampler"));
    ASSERT_TRUE (started.openWindowWith ({ 847, 45 }, "Processing Rack"));
    keepShot (qltest::captureScreen (started.xserver.display), "plain-day-windows");

    // The rack's window opens at the screen's corner, over the main window's first menu: the
    // toolbar's DSP Rack puts it away again (a click that has not yet taken is waited for, not
    // made again, which would open the window anew).
    const juce::String rackTitle ("Processing Rack");
    ASSERT_TRUE (started.repeatUntil ([&]
    {
        started.clickAt (started.window, { 847, 45 });
        qltest::waitFor ([&] { return started.windowNamed (rackTitle).isEmpty(); }, 10000);
    }, [&] { return started.windowNamed (rackTitle).isEmpty(); })) << "the toolbar's DSP Rack closes its window";

    // Quillon > Quit.
    started.xdotool ({ "windowactivate", "--sync", started.window });
    ASSERT_TRUE (started.chooseMenuItem ({ 26, 8 }, { 40, 299 }, [&] { return started.menuIsOpen(); },
                                         [&] { return started.program->waitForExit (200) == 0; }))
        << started.program->outputText();

    const auto text = log.loadFileAsString();
    juce::StringArray assertions;
    for (const auto& line : juce::StringArray::fromLines (text + "\n" + started.program->outputText()))
        if (line.contains ("Assertion"))
            assertions.add (line);
    EXPECT_TRUE (assertions.isEmpty()) << assertions.joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("Init Ferrite Window"));
}
