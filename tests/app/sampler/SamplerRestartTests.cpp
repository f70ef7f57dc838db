#include "../OutputRecording.h"
#include "../ProgramOnItsDisplay.h"

// What the user put into the sampler is there again in the next run of the built program: the
// program on a display of its own under a window manager, driven with xdotool, judged from what
// the sampler plays into the Null device's recording.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** The home: a library of one sound, the Null output recording into "played.f32". */
void prepareRecordedHome (const juce::File& home)
{
    ASSERT_NO_FATAL_FAILURE (apptest::prepareHome (home, { apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 48000) }));
    apptest::setHomePreferences (home, [&home] (QLApplication& app)
    {
        app.setPreference ("testOutputDevice", "Null");
        app.setPreference ("testOutputRecording", home.getChildFile ("played.f32").getFullPathName());
    });
}
}

// The chosen sound goes to slot 1 (Sampler > Load into Sampler Slot 1), the program quits with
// Ctrl+Q and starts again; the sampler opened from the toolbar plays that sound when its
// keyboard is played. The sampler kept its state at the quit, but the next opening
// looked for it in a folder named by a preference nothing sets, so that its slots came back empty.
TEST (SamplerRestart, ASoundInASlotIsThereAgainAfterAQuitAndAStart)
{
    ProgramOnItsDisplay started (true, {}, prepareRecordedHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto& home = started.home.get();
    const apptest::output::Recording recording { home.getChildFile ("played.f32") };
    const juce::String samplerTitle ("Quillon Sampler");

    started.xdotool ({ "windowactivate", "--sync", started.window });
    ASSERT_TRUE (started.chooseRow (136));
    ASSERT_TRUE (started.chooseMenuItem ({ 535, 8 }, { 605, 30 }, [&] { return started.menuIsOpen(); },
                                         [&] { return started.windowNamed (samplerTitle).isNotEmpty(); }))
        << "Sampler > Load into Sampler Slot 1 opens the sampler";
    const auto folder = home.getChildFile (".config/REVedoDuru/Ferrite");
    ASSERT_TRUE (qltest::waitFor ([&] { return folder.getChildFile ("backup.fe88").existsAsFile(); }, qltest::waitMilliseconds))
        << "the sound reached slot 1";

    started.quit();
    ASSERT_TRUE (started.restart()) << "the program starts again";
    ASSERT_TRUE (folder.getChildFile ("lastrackstate.fe88").existsAsFile()) << "the quit kept the sampler's state";

    started.xdotool ({ "windowactivate", "--sync", started.window });
    ASSERT_TRUE (started.openWindowWith ({ 645, 45 }, samplerTitle)) << "the toolbar's Sampler opens the sampler";
    const auto sampler = started.windowNamed (samplerTitle);
    const auto area = started.settledAreaOf (sampler);
    // Once the window has its place and size, a click on the keyboard (along the window's foot)
    // plays its key and gives it the keys, then "a" (C4) is held as a user holds it: either
    // note is the slot's sound. Both are made again until one sounds.
    const juce::Point<int> key { 60, area.getHeight() - 12 };
    juce::int64 before = 0;
    const bool sounded = started.repeatUntil ([&]
    {
        before = recording.numFrames();
        started.xdotool ({ "keyup", "a" });
        started.clickAt (sampler, key);
        started.xdotool ({ "keydown", "a" });
        qltest::waitFor ([&] { return recording.firstSounding (before) >= 0; }, 5000);
    }, [&] { return recording.firstSounding (before) >= 0; });
    started.xdotool ({ "keyup", "a" });
    keepShot (qltest::captureScreen (started.xserver.display), "sampler-after-restart");
    EXPECT_TRUE (sounded) << "slot 1 came back empty; recorded " << recording.numFrames() << " frames, from " << before;
}
