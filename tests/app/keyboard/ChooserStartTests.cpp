#include "../ProgramOnItsDisplay.h"

// Where choosers that name no folder of their own start, as a user meets them: in the home the
// first time, then in the folder the last one was answered in, never in the program's working
// folder. Each is answered with the keyboard alone.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

// The Spotting tab's Load/Save > Export Text, answered with a bare file name, saves into the
// home; answered with a whole path into another folder, it saves there, and the next one starts
// there. The Mirror's destination chooser, answered with Return alone (the folder it shows), then
// mirrors into that same folder.
TEST (ChooserStart, AChooserStartsInTheHomeThenWhereTheLastOneWasAnswered)
{
    ProgramOnItsDisplay started (true, {}, [] (const juce::File& home)
    {
        apptest::prepareHome (home, { apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 48000) });
        home.getChildFile ("Exports").createDirectory();
    });
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto home = started.home.get();
    const auto exports = home.getChildFile ("Exports");
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    auto menuShows = [&] { return started.windowNamed ("menu").isNotEmpty(); };

    // Points of the main window: the Spotting tab, its Load/Save menu and that menu's first item.
    const juce::Point<int> spottingTab { 1364, 113 }, loadSave { 1216, 136 }, exportText { 1236, 157 };
    auto exportAs = [&] (const juce::String& typed, const juce::File& expected)
    {
        started.clickAt (started.window, spottingTab);
        ASSERT_TRUE (started.chooseMenuItem (loadSave, exportText, menuShows,
                                             [&] { return started.windowNamed ("Export Text").isNotEmpty(); }));
        ASSERT_TRUE (started.waitUntilFocused ("Export Text"));
        keepShot (qltest::captureScreen (started.xserver.display), "export-text-chooser-" + expected.getFileNameWithoutExtension());
        started.xdotool ({ "type", "--delay", "40", typed });
        started.xdotool ({ "key", "Return" });
        EXPECT_TRUE (qltest::waitFor ([&] { return expected.existsAsFile(); }, 60000))
            << typed << " was not saved as " << expected.getFullPathName()
            << (workingFolder.getChildFile (typed).existsAsFile() ? " but in the working folder" : "");
        workingFolder.getChildFile (typed).deleteFile();
    };

    ASSERT_NO_FATAL_FAILURE (exportAs ("list.txt", home.getChildFile ("list.txt")));
    ASSERT_NO_FATAL_FAILURE (exportAs (exports.getChildFile ("first.txt").getFullPathName(), exports.getChildFile ("first.txt")));
    ASSERT_NO_FATAL_FAILURE (exportAs ("second.txt", exports.getChildFile ("second.txt")));

    // The row chosen, the toolbar's Mirror, its settings confirmed with OK, and Return in its
    // destination chooser.
    ASSERT_TRUE (started.chooseRow (136));
    juce::String mirror;
    ASSERT_TRUE (started.clickAt (started.window, { 592, 50 }, [&] { return (mirror = started.windowNamed ("Mirror Settings")).isNotEmpty(); }));
    const auto mirrorArea = started.areaOf (mirror);
    const juce::String destination ("Choose where you would like the files transferred.");
    ASSERT_TRUE (started.clickAt (mirror, { mirrorArea.getWidth() - 62, mirrorArea.getHeight() - 26 },
                                  [&] { return started.windowNamed (destination).isNotEmpty(); }));
    ASSERT_TRUE (started.waitUntilFocused (destination));
    keepShot (qltest::captureScreen (started.xserver.display), "mirror-destination-chooser");
    started.xdotool ({ "key", "Return" });
    EXPECT_TRUE (qltest::waitFor ([&] { return exports.findChildFiles (juce::File::findFiles, false, "Door Slam*").size() > 0; }, 60000))
        << "the mirror wrote nothing into " << exports.getFullPathName();
}
}
