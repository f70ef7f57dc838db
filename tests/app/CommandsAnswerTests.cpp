#include "ProgramOnItsDisplay.h"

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
    const bool chosen = started.chooseMenuItem ({ 587, 9 }, { 624, 79 }, { 590, 50, 180, 50 }, [&]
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
