#include "MenuChoice.h"

// Commands of the running program that once did nothing, or said nothing, chosen as a user
// chooses them (the menus, under a window manager) and judged by what the user gets.
namespace
{
using apptest::ProgramOnItsDisplay;

// Help > Save Logs on a program's first run, when no earlier log has been archived yet: the
// chooser opens, and what it saves is a zip of the current log and the preferences.
TEST (CommandsAnswer, SaveLogsOnAFirstRunSavesTheLogsItHas)
{
    ProgramOnItsDisplay started (true);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto quillon = started.home.child (".config/Quillon");
    ASSERT_FALSE (quillon.getChildFile ("LogArchiveVantor.sqlite").exists());

    // "Help" on the menu bar, its last item "Save Logs".
    juce::String chooser;
    const bool chosen = apptest::chooseMenuItemAgainAndAgain (started, { 587, 9 }, { 624, 79 }, { 590, 50, 180, 50 }, [&]
    {
        return (chooser = started.windowNamed ("LogFile Export")).isNotEmpty();
    });
    ASSERT_TRUE (chosen);

    // Save, with the name it offers, in the home (a fresh home has no desktop folder).
    const auto zip = started.home.child ("debuglog.zip");
    const bool saved = qltest::waitFor ([&]
    {
        if (started.windowNamed ("LogFile Export").isNotEmpty())
            started.xdotool ({ "windowactivate", "--sync", chooser, "key", "Return" });
        return qltest::waitFor ([&] { return zip.existsAsFile(); }, 2000);
    }, 60000);
    ASSERT_TRUE (saved);

    const auto listing = qltest::commandOutput ({ "unzip", "-l", zip.getFullPathName() });
    EXPECT_TRUE (listing.contains ("CurrentHQLog.txt")) << listing;
    EXPECT_TRUE (listing.contains ("prefs_.xml")) << listing;
    EXPECT_FALSE (listing.contains ("LogArchiveVantor.sqlite")) << listing;
    EXPECT_TRUE (qltest::commandOutput ({ "unzip", "-p", zip.getFullPathName(), "CurrentHQLog.txt" }).contains ("Open Database:Fixture"));
}
}

namespace
{
/** A library of three sounds whose first has a Description with a misspelt word. */
void prepareDescribedHome (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Slam", "Rain Light", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 4800));
    apptest::prepareHome (home, sounds);
    const auto library = home.getChildFile (".config/REVedoDuru/Databases/Fixture.sqlite");
    qltest::runExternalTool ({ "sqlite3", library.getFullPathName(),
                               "update Vorlanmetadata set Description = 'Heavy stones fallng' where Filename = 'Door Slam.wav'" });
}
}

// Edit > Spellcheck Selection (Ctrl+E) in the real window: a click on a Description cell chooses
// the field, and Ctrl+E then opens the spell checker on it (it stayed grey before any field was
// current, and no click made one current).
TEST (CommandsAnswer, AClickOnADescriptionCellLetsCtrlEOpenTheSpellChecker)
{
    ProgramOnItsDisplay started (true, {}, prepareDescribedHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto library = started.home.child (".config/REVedoDuru/Databases/Fixture.sqlite");
    ASSERT_EQ (qltest::commandOutput ({ "sqlite3", library.getFullPathName(), "select count(*) from Vorlanmetadata where Description like '%fallng'" }).trim(),
               "1");

    // The first row's Description cell (the column after Artwork and Filename), then Ctrl+E,
    // again until the checker's window comes.
    juce::String checker;
    const bool opened = qltest::waitFor ([&]
    {
        started.xdotool ({ "windowactivate", "--sync", started.window });
        started.clickAt (started.window, { 700, 132 });
        started.xdotool ({ "sleep", "0.5", "key", "--clearmodifiers", "ctrl+e" });
        return qltest::waitFor ([&] { return (checker = started.windowNamed ("Quillon Spellcheck")).isNotEmpty(); }, 3000);
    }, 60000);
    apptest::keepShot (qltest::captureScreen (started.xserver.display), "spellcheck-from-ctrl-e");
    EXPECT_TRUE (opened);
}
