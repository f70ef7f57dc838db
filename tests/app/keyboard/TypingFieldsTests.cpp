#include "../ProgramOnItsDisplay.h"

// Fields that open for typing, as a user of the program under a window manager meets them: what
// is typed as the field shows lands in it, not in the main window's command keys.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

void prepareSoundsHome (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Creak", "Rain Light", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 48000));
    apptest::prepareHome (home, sounds);
}

juce::Colour pixelOf (const ProgramOnItsDisplay& started, juce::Point<int> inWindow)
{
    const auto at = started.windowArea().getPosition() + inWindow;
    return qltest::captureScreen (started.xserver.display).getPixelAt (at.x, at.y);
}

// In the Spotting tab, Edit > Rename Selection on the list's folder opens its rename field with
// the keys: the name typed at once (with the characters a shell or a markup would read) and
// Return rename the folder, which the spot list's store keeps (sqlite3 reads it), and none of the
// typed letters runs a command of the main window (Shift+R would open "Capture Identified
// Regions").
TEST (TypingFields, TheSpotListsRenameFieldFromItsMenuTakesTheNameTypedAtOnce)
{
    ProgramOnItsDisplay started (true, {}, prepareSoundsHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto spots = started.home.child (".config/REVedoDuru/Spotting/spots.sqlite");

    // Points of the main window: the Spotting tab, the list's first row (its far end, past the
    // title) and the list's Edit menu with its Rename Selection item.
    const juce::Point<int> spottingTab { 1364, 113 }, row { 1420, 179 }, editTitle { 1159, 136 }, renameItem { 1217, 252 };
    auto rowSelected = [&]
    {
        const auto c = pixelOf (started, row);
        return c.getBlue() > 180 && c.getRed() > 120 && c.getRed() < 220;
    };
    ASSERT_TRUE (started.clickAt (started.window, spottingTab, [&]
    {
        started.clickAt (started.window, row);
        return rowSelected();
    })) << "the Spotting tab's folder was not chosen";

    auto fieldShows = [&] { return pixelOf (started, row) == juce::Colours::white; };
    // A popup menu is a window of the program named "menu".
    const bool opened = started.chooseMenuItem (editTitle, renameItem, [&] { return started.windowNamed ("menu").isNotEmpty(); },
                                                fieldShows);
    keepShot (qltest::captureScreen (started.xserver.display), "spot-list-rename-field");
    ASSERT_TRUE (opened) << "no rename field";
    ASSERT_TRUE (started.waitUntilFocused ("Quillon Razi - build .*"));

    const juce::String name ("Reel 2 & Chase's <cut>");
    started.xdotool ({ "type", "--delay", "60", name });
    keepShot (qltest::captureScreen (started.xserver.display), "spot-list-rename-typed");
    started.xdotool ({ "key", "Return" });

    juce::String stored;
    const bool renamed = qltest::waitFor ([&]
    {
        stored = qltest::runExternalTool ({ "sqlite3", spots.getFullPathName(), "SELECT title FROM folders WHERE folder_id > 0" }).output.trim();
        return stored == name;
    }, 60000);
    EXPECT_TRUE (renamed) << "the store holds " << stored.quoted();
    EXPECT_TRUE (started.windowNamed ("Capture Identified Regions").isEmpty()) << "a typed letter ran a command";
}

// Ctrl+Shift+F opens Advanced Find with the keys in its value box: "door" typed at once and
// Return search the library for it (the log names the search), and the window goes.
TEST (TypingFields, AdvancedFindTakesTheValueTypedAsItOpens)
{
    ProgramOnItsDisplay started (true, {}, prepareSoundsHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto log = started.home.child (".config/Quillon/QuillonLog.txt");

    // The results list takes the keys as a user's click gives them to it.
    ASSERT_TRUE (started.chooseRow (136));
    ASSERT_TRUE (started.pressKeys ({ "ctrl+shift+f" }, [&] { return started.windowNamed ("Advanced Find").isNotEmpty(); }));
    ASSERT_TRUE (started.waitUntilFocused ("Advanced Find"));

    started.xdotool ({ "type", "--delay", "60", "door" });
    keepShot (qltest::captureScreen (started.xserver.display), "advanced-find-typed");
    started.xdotool ({ "key", "Return" });

    EXPECT_TRUE (qltest::waitFor ([&] { return log.loadFileAsString().contains ("\"value\": \"door\""); }, 60000))
        << log.loadFileAsString().fromLastOccurrenceOf ("start-up script", false, false);
    EXPECT_TRUE (qltest::waitFor ([&] { return started.windowNamed ("Advanced Find").isEmpty(); }, 60000));
}
}
