#include "../ProgramOnItsDisplay.h"

// Command keys pressed on a real keyboard, under a window manager: a key written with Shift and
// a digit answers the press that types the digit's symbol, and the program's own keys work from
// its other windows.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

// With a sound chosen in the results, Ctrl+Shift+3 (which the keyboard sends as Ctrl+Shift+"#")
// runs Sampler > Load into Sampler Slot 3, whose sampler window comes up; Ctrl+Q pressed there
// quits the program, as it does from the main window.
TEST (CommandKeys, CtrlShiftADigitLoadsASamplerSlotAndCtrlQQuitsFromTheSamplerWindow)
{
    ProgramOnItsDisplay started (true, {}, [] (const juce::File& home)
    {
        apptest::prepareHome (home, { apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 48000) });
    });
    ASSERT_TRUE (started.started) << started.program->outputText();

    ASSERT_TRUE (started.chooseRow (136));
    const bool loaded = started.pressKeys ({ "ctrl+shift+3" }, [&] { return started.windowNamed ("Quillon Sampler").isNotEmpty(); });
    keepShot (qltest::captureScreen (started.xserver.display), "ctrl-shift-3-sampler");
    ASSERT_TRUE (loaded) << "Ctrl+Shift+3 opened no sampler";
    ASSERT_TRUE (started.waitUntilFocused ("Quillon Sampler"));

    const bool quit = qltest::waitFor ([&]
    {
        started.xdotool ({ "key", "--clearmodifiers", "ctrl+q" });
        return started.program->waitForExit (3000) == 0;
    }, 60000);
    EXPECT_TRUE (quit) << "Ctrl+Q in the sampler window did not quit";
}
}
