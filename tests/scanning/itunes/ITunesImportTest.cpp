/*
 * Imports playlists from a small iTunes library written by the tests. The library XML goes through
 * the SAX parser into an SQLite file, and the scanner dialog reads that database, picks the tracks
 * of one playlist and imports their sound files. The fixture keeps the parser alive because the
 * dialog works on the parser's database. Results are checked in the imported rows, the import log
 * and the dialog's error count.
 */
#include "../ScanningTestSupport.h"

#include "foundation/stores/QLSaxParser.h"
#include "scanning/itunes/QLITunesScannerDialog.h"

namespace
{
struct ITunesImportTest : public qlscantest::ImportFixture
{
    // One track entry as it stands in the library's Tracks dictionary. The texts are inserted
    // without XML escaping, so they must not contain & or <.
    juce::String track (int id, const juce::String& location, const juce::String& genre)
    {
        return "<key>" + juce::String (id) + "</key><dict><key>Track ID</key><integer>" + juce::String (id) + "</integer>"
               "<key>Name</key><string>Title " + juce::String (id) + "</string><key>Artist</key><string>Crew</string>"
               "<key>Genre</key><string>" + genre + "</string><key>Album</key><string>Disc</string>"
               "<key>Location</key><string>" + location + "</string></dict>";
    }

    void parseLibrary (const juce::String& tracks, const juce::String& playlists)
    {
        auto xml = files.child ("Library.xml");
        xml.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                             "<key>Tracks</key><dict>" + tracks + "</dict><key>Playlists</key><array>" + playlists + "</array></dict></plist>");
        // Kept in the fixture and not in a local variable: the database pointer passed to the
        // dialogs belongs to it. run() works through the file before it returns, so the tables can
        // be used at once.
        parser = std::make_unique<QLSaxParser> (files.child ("itunes.sqlite"));
        parser->setInputFile (xml);
        parser->run();
        ASSERT_NE (parser->getDatabase(), nullptr);
    }

    static juce::String playlist (int id, const juce::String& name, std::initializer_list<int> trackIds)
    {
        juce::String items;
        for (auto t : trackIds)
            items << "<dict><key>Track ID</key><integer>" << t << "</integer></dict>";
        return "<dict><key>Name</key><string>" + name + "</string><key>Playlist ID</key><integer>" + juce::String (id)
               + "</integer><key>Playlist Items</key><array>" + items + "</array></dict>";
    }

    // Escapes spaces and nothing else, which is enough for the names used here. A percent sign in
    // a path would be decoded wrongly later.
    static juce::String urlOf (const juce::File& file)
    {
        return "file://localhost" + file.getFullPathName().replace (" ", "%20");
    }

    std::unique_ptr<QLSaxParser> parser;
    qlscantest::LogViewerCloser closer;
};

TEST_F (ITunesImportTest, PlaylistTracksCarryTheLibraryValuesAndThePlaylistAsShow)
{
    auto door = qlscantest::writeWav (files.child ("Music Files/door.wav"), 1000);
    auto wind = qlscantest::writeWav (files.child ("Music Files/wind.wav"), 1000);
    const auto missing = urlOf (files.child ("Music Files/gone.wav"));
    // Track 2 has no genre and track 3 points to a file that does not exist. The empty playlist 8
    // is there to show that it adds nothing to the scan of 7.
    parseLibrary (track (1, urlOf (door), "Foley") + track (2, urlOf (wind), "") + track (3, missing, "X"),
                  playlist (7, "Doors", { 1, 2, 3 }) + playlist (8, "Empty", {}));

    {
        QLITunesScannerDialog dialog (controller.get(), parser->getDatabase(), "7", "Doors", false);
        // One missing file does not make the scan fail: it returns true, counts an error and still
        // imports the other two. The error text names the location as the library spells it, not
        // as a local path.
        EXPECT_TRUE (dialog.runScan());
        EXPECT_EQ (dialog.getErrorCount(), 1);
        EXPECT_EQ (dialog.getLastError(), "Scan Failure(Unable to locate soundfile)" + missing);
    }
    EXPECT_TRUE (importLog().contains ("Scan Failure(Unable to locate soundfile)" + missing));
    // The dialog is gone by now, so the log and the rows are examined after everything it does on
    // closing.
    EXPECT_EQ (closer.timesShown, 1);
    const auto imported = rows ("SELECT Filename, TrackTitle, Artist, Category, CDTitle, Show FROM Vorlanmetadata ORDER BY Filename");
    // Genre arrives as Category, album as CDTitle and the playlist's name as Show. The missing
    // genre leaves an empty field between the bars.
    EXPECT_EQ (imported.joinIntoString ("\n"), "door.wav|Title 1|Crew|Foley|Disc|Doors\nwind.wav|Title 2|Crew||Disc|Doors");
}

TEST_F (ITunesImportTest, EmptyUnknownAndMalformedPlaylistIdsImportNothing)
{
    auto door = qlscantest::writeWav (files.child ("m/door.wav"), 1000);
    parseLibrary (track (1, urlOf (door), "Foley"), playlist (7, "Doors", { 1 }) + playlist (8, "Empty", {}));

    // Playlist 7 holds a real track, so an id matched too loosely would import it and raise the
    // record count. "7) OR (1=1" would select rows if it became part of a query's text, and "7 "
    // must not be trimmed to 7. Having nothing to import is still a success without errors.
    for (auto* id : { "8", "9", "", "7) OR (1=1", "7 " })
    {
        QLITunesScannerDialog dialog (controller.get(), parser->getDatabase(), id, "Any", false);
        EXPECT_TRUE (dialog.runScan()) << id;
        EXPECT_EQ (dialog.getErrorCount(), 0) << id;
    }
    EXPECT_EQ (controller->getTotalRecordCount(), 0);
    EXPECT_EQ (QLITunesScannerDialog::maxQueuedJobs, 5000);
}

TEST (ITunesLocationTest, FileUrlsBecomeLocalPaths)
{
    // The host may be localhost or empty, and percent escapes are decoded. A Windows drive path or
    // another scheme has no local counterpart and gives an empty string.
    EXPECT_EQ (QLITunesScannerDialog::localPathForLocation ("file://localhost/Users/me/My%20Music/a.wav"), "/Users/me/My Music/a.wav");
    EXPECT_EQ (QLITunesScannerDialog::localPathForLocation ("file:///srv/sfx/b.wav"), "/srv/sfx/b.wav");
    EXPECT_EQ (QLITunesScannerDialog::localPathForLocation ("file://localhost/C:/Music/c.wav"), "");
    EXPECT_EQ (QLITunesScannerDialog::localPathForLocation ("http://example.com/a.wav"), "");
}

} // namespace
