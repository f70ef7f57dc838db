/*
 * Feeds iTunes library XML to the import code and checks the rows that end up in SQLite.
 * QLSaxParser is tested with files: it gets a scratch path, then an input file, then run(), and
 * its database is queried while the parser is still alive. QLITunesLibraryReader is tested with a
 * stream and a database the test owns. Both share one XML text whose entries include some that
 * must be left out, and the later tests damage or replace the input to see what survives.
 */
#include "QLTestSupport.h"

#include <cstring>

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/stores/QLITunesLibraryReader.h"
#include "foundation/stores/QLSaxParser.h"

namespace
{
// Several entries are here to be dropped: track 102 carries the Movie key, one playlist has id 0,
// and track 999 sits in a second Tracks dictionary after the playlists. Track 101 appears twice in
// Doors, so links and tracks give different counts. Changing an entry shifts the numbers expected
// by several tests.
const char* libraryXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Major Version</key><integer>1</integer>
  <key>Tracks</key>
  <dict>
    <key>101</key>
    <dict>
      <key>Track ID</key><integer>101</integer>
      <key>Name</key><string>Door Slam &amp; Echo</string>
      <key>Artist</key><string>Foley Crew</string>
      <key>Compilation</key><true/>
      <key>Total Time</key><integer>4200</integer>
      <key>Location</key><string>file:///Volumes/SFX/door.wav</string>
    </dict>
    <key>102</key>
    <dict>
      <key>Track ID</key><integer>102</integer>
      <key>Name</key><string>Trailer</string>
      <key>Movie</key><true/>
    </dict>
    <key>103</key>
    <dict>
      <key>Track ID</key><integer>103</integer>
      <key>Name</key><string>Wind</string>
    </dict>
  </dict>
  <key>Playlists</key>
  <array>
    <dict>
      <key>Name</key><string>Doors</string>
      <key>Playlist ID</key><integer>7</integer>
      <key>Playlist Items</key>
      <array>
        <dict><key>Track ID</key><integer>101</integer></dict>
        <dict><key>Track ID</key><integer>101</integer></dict>
        <dict><key>Track ID</key><integer>103</integer></dict>
      </array>
    </dict>
    <dict>
      <key>Name</key><string>No id</string>
      <key>Playlist ID</key><integer>0</integer>
      <key>Playlist Items</key>
      <array><dict><key>Track ID</key><integer>103</integer></dict></array>
    </dict>
    <dict>
      <key>Name</key><string>Ambience</string>
      <key>Playlist ID</key><integer>8</integer>
      <key>Playlist Items</key>
      <array><dict><key>Track ID</key><integer>103</integer></dict></array>
    </dict>
  </array>
  <key>Tracks</key>
  <dict><key>999</key><dict><key>Track ID</key><integer>999</integer></dict></dict>
</dict>
</plist>
)";

// Returns the first column of the first row, so it serves for single values such as a total time
// as well as for counts. A query that cannot be prepared gives -1, which keeps a missing table
// from passing as a count of 0.
int countRows (QLSaxParser& parser, const juce::String& sql)
{
    auto statement = parser.getDatabase()->prepare (sql);
    if (statement == nullptr)
        return -1;
    auto row = statement->executeAndFetchRow();
    statement->reset();
    return sqliteRowGetInt (row, 0);
}
}

TEST (QLSaxParser, CopiesTracksAndPlaylistsIntoTheScratchDatabase)
{
    qltest::TempFolder temp;
    const auto library = temp.child ("Library.xml");
    library.replaceWithText (libraryXml);
    const auto scratch = temp.child ("itunes.sqlite");

    QLSaxParser parser (scratch);
    // The input has to be set before run(), which is called directly here, so the queries below
    // follow without starting or joining a thread.
    parser.setInputFile (library);
    parser.run();

    EXPECT_EQ (2, countRows (parser, "SELECT count(*) FROM tracks"));      // the Movie is not stored
    EXPECT_EQ (0, countRows (parser, "SELECT count(*) FROM tracks WHERE `Track ID` = 102"));
    EXPECT_EQ (0, countRows (parser, "SELECT count(*) FROM tracks WHERE `Track ID` = 999"));  // after the Playlists array
    EXPECT_EQ (4200, countRows (parser, "SELECT `Total Time` FROM tracks WHERE `Track ID` = 101"));
    // Links are kept per playlist item, not per distinct track: items 101, 101 and 103 give two
    // links for 101.
    EXPECT_EQ (2, countRows (parser, "SELECT count(*) FROM playlist_links WHERE `Playlist ID` = 7 AND `Track ID` = 101"));
    EXPECT_EQ (0, countRows (parser, "SELECT count(*) FROM playlists WHERE `Playlist ID` = 0"));
    EXPECT_EQ (0, countRows (parser, "SELECT count(*) FROM playlist_links WHERE `Playlist ID` = 0"));

    auto playlists = parser.getPlaylists();
    // A fatal assertion, because the lines below index the first two elements.
    ASSERT_EQ (2u, playlists->size());
    EXPECT_EQ (7, (*playlists)[0].playlistId);
    EXPECT_EQ ("Doors", (*playlists)[0].name);
    EXPECT_EQ (3, (*playlists)[0].trackCount);   // the repeated item counts twice
    EXPECT_EQ ("Ambience", (*playlists)[1].name);
    EXPECT_EQ (1, (*playlists)[1].trackCount);
}

// The reader without its window: from a stream into any database, here one in memory read twice
// with the tables emptied between, as the fuzz target reads every input.
TEST (QLITunesLibraryReader, ReadsAStreamIntoADatabaseInMemoryAgainAndAgain)
{
    QLSQLite database;
    // An empty string means the database opened.
    ASSERT_TRUE (database.openInMemory().isEmpty());
    // The tables are made once, outside the loop, so the second pass reads into tables that were
    // emptied, not created anew.
    QLITunesLibraryReader::createTables (database);
    const auto count = [&database] (const char* sql)
    {
        auto statement = database.prepare (sql);
        return statement != nullptr ? sqliteRowGetInt (statement->executeAndFetchRow(), 0) : -1;
    };

    for (int pass = 0; pass < 2; ++pass)
    {
        // The last argument tells the stream not to copy the text, which is fine because the
        // literal outlives it. strlen leaves the terminating null out of the input.
        juce::MemoryInputStream input (libraryXml, std::strlen (libraryXml), false);
        int asked = 0;
        {
            QLITunesLibraryReader reader (database);
            // The callback counts its calls and answers false for fractions up to 1.0. The full
            // row counts below go with that answer.
            reader.read (input, "Library.xml", [&asked] (double fraction) { ++asked; return fraction > 1.0; });
        }
        EXPECT_GE (asked, 1);
        EXPECT_EQ (2, count ("SELECT count(*) FROM tracks"));
        // Three links come from Doors and one from Ambience; the item in the playlist with id 0
        // adds none.
        EXPECT_EQ (4, count ("SELECT count(*) FROM playlist_links"));
        const auto playlists = QLITunesLibraryReader::readPlaylists (database);
        ASSERT_EQ (2u, playlists->size());
        EXPECT_EQ ("Doors", (*playlists)[0].name);
        EXPECT_EQ (3, (*playlists)[0].trackCount);

        // Rows left over from the first pass could alter the counts expected in the second, so all
        // three tables are emptied.
        database.execute ("DELETE FROM `tracks`");
        database.execute ("DELETE FROM `playlists`");
        database.execute ("DELETE FROM `playlist_links`");
    }
}

TEST (QLSaxParser, ScratchFileLivesOnlyAsLongAsTheParser)
{
    qltest::TempFolder temp;
    const auto scratch = temp.child ("itunes.sqlite");
    // The scratch path starts out holding plain text that is no database, so the parser has to
    // cope with an existing file there.
    scratch.replaceWithText ("left over from an earlier import");
    {
        QLSaxParser parser (scratch);
        // This input file is never created, and the run must still leave a playlist list that can
        // be asked for and is empty.
        parser.setInputFile (temp.child ("missing.xml"));
        parser.run();
        EXPECT_TRUE (parser.getPlaylists()->empty());
    }
    EXPECT_FALSE (scratch.exists());
}

TEST (QLSaxParser, MalformedLibraryLogsAndKeepsWhatWasStored)
{
    qltest::TempFolder temp;
    const auto library = temp.child ("Library.xml");
    juce::String broken (libraryXml);
    // The text is cut just before track 103, so tracks 101 and 102 are complete when the
    // mismatched closing tag ends the parse. Since 102 is a movie, one stored track is expected.
    library.replaceWithText (broken.upToFirstOccurrenceOf ("<key>103</key>", false, false) + "<dict><key>oops</oops>");
    const auto scratch = temp.child ("itunes.sqlite");

    // Declared before the parser, so the capture is in place for the whole run and outlives the
    // parser.
    qltest::LogCapture log;
    QLSaxParser parser (scratch);
    parser.setInputFile (library);
    parser.run();

    EXPECT_TRUE (log.contains ("SaxParser Code:"));
    EXPECT_EQ (1, countRows (parser, "SELECT count(*) FROM tracks"));
}

TEST (QLSaxParser, ErrorsQuotingBytesThatAreNoUtf8AreLogged)
{
    // A fuzzer's input: libxml2's message about it quotes the raw bytes, which once made a string
    // read past its end.
    qltest::TempFolder temp;
    const auto library = temp.child ("Library.xml");
    // The bytes 0xf5 and 0xff cannot occur in valid UTF-8. They are written with replaceWithData
    // so that no text conversion alters them on the way to the file.
    const unsigned char bytes[] = { '<', 0xf5, '6', 0xe0, 0xff, 0xff, 'D', 'F', 'M', 'i', 'n', 'g', 0xff, 0xb7 };
    library.replaceWithData (bytes, sizeof (bytes));

    qltest::LogCapture log;
    QLSaxParser parser (temp.child ("itunes.sqlite"));
    parser.setInputFile (library);
    parser.run();

    EXPECT_TRUE (log.contains ("SaxParser Code:"));
    EXPECT_EQ (0, countRows (parser, "SELECT count(*) FROM tracks"));
}
