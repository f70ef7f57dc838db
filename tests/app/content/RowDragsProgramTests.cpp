#include "../ProgramOnItsDisplay.h"

// Rows of the results dragged inside the real window under a window manager, with the mouse as
// a user moves it: a playlist of the left panel takes them however long the drag lingers over
// the rest of the window.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** A library of two sounds and one playlist, named outside ASCII, that holds neither. */
void prepareHomeWithAPlaylist (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Slam", "Rain Light" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 4800));
    apptest::prepareHome (home, sounds);
    const auto library = home.getChildFile (".config/REVedoDuru/Databases/Fixture.sqlite");
    qltest::runExternalTool ({ "sqlite3", library.getFullPathName(),
                               juce::String::fromUTF8 ("insert into Vorlanplaylists (playlistName) values ('Oiseaux \xe2\x80\x93 \xc3\xa9t\xc3\xa9')") });
}
}

// The second row, pressed and moved off, held still over the results for a second (longer than
// the framework waits over no target before it asks whether the drag leaves the window), then
// moved onto the playlist and let go: the playlist holds that record, as sqlite3 reads it. The
// drag went outside at its first move before (the framework counted its own image as covering
// the window), so that no playlist took it.
TEST (RowDragsProgram, ARowHeldOverTheResultsAndDroppedOnAPlaylistIsAddedToIt)
{
    ProgramOnItsDisplay started (true, {}, prepareHomeWithAPlaylist, {}, "1600x1000");
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto library = started.home.child (".config/REVedoDuru/Databases/Fixture.sqlite").getFullPathName();
    auto linked = [&]
    {
        return qltest::commandOutput ({ "sqlite3", library, "select group_concat(Filename) from Vorlanmetadata m join Vorlanlinks l "
                                                            "on l.metadataRecID = m.recid join Vorlanplaylists p on p.recid = l.playlistNameRecID "
                                                            "where p.playlistName like 'Oiseaux%'" }).trim();
    };
    ASSERT_EQ (linked(), "");
    ASSERT_TRUE (started.chooseRow (150));

    const auto window = started.window;
    const bool added = started.repeatUntil ([&]
    {
        // The left panel's "Playlists" tab, then the drag from the chosen row to the playlist's.
        started.xdotool ({ "windowactivate", "--sync", window });
        started.clickAt (window, { 158, 724 });
        juce::StringArray drag { "mousemove", "--window", window, "290", "150", "mousedown", "1" };
        for (int x = 286; x >= 250; x -= 4)
            drag.addArray ({ "sleep", "0.05", "mousemove", "--window", window, juce::String (x), "150" });
        drag.addArray ({ "sleep", "1" });
        for (int x = 240; x >= 60; x -= 12)
            drag.addArray ({ "sleep", "0.05", "mousemove", "--window", window, juce::String (x), "145" });
        drag.addArray ({ "sleep", "0.2", "mousemove", "--window", window, "52", "142", "sleep", "0.5", "mouseup", "1", "sleep", "0.5" });
        started.xdotool (drag);
    }, [&] { return linked().isNotEmpty(); });
    keepShot (qltest::captureScreen (started.xserver.display), "row-dropped-on-a-playlist");
    EXPECT_TRUE (added) << "the playlist took no row";
    EXPECT_EQ (linked(), "Rain Light.wav");
}
