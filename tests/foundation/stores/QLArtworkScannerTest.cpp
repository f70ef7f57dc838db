/*
 * Scans a folder of six small files into an SQLite store and reads the stored names back through a
 * separate connection. The scanner's lookup is tried while that scanner is alive. A second scanner
 * then goes over the same folder and store, and the names must come out unchanged.
 */
#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/stores/QLArtworkScanner.h"

namespace
{
juce::StringArray storedNames (const juce::File& store)
{
    QLSQLite connection;
    connection.open (store.getFullPathName(), false);
    auto statement = connection.prepare ("SELECT Filename FROM artwork ORDER BY id");
    statement->execute();
    juce::StringArray names;
    // An empty row marks the end of the results, so a table without rows gives an empty array.
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        names.add (sqliteRowGetString (row, 0));
    return names;
}
}

TEST (QLArtworkScanner, StoresEachPictureNameOnceAcrossScans)
{
    qltest::TempFolder temp;
    const auto pictures = temp.child ("pictures");
    pictures.getChildFile ("sub").createDirectory();
    pictures.getChildFile ("cover.png").replaceWithText ("png bytes");
    pictures.getChildFile ("sub/Cover.jpg").replaceWithText ("jpg bytes");
    pictures.getChildFile ("IMAGE.JPG").replaceWithText ("upper case");
    pictures.getChildFile ("picture.jpeg").replaceWithText ("jpeg");
    pictures.getChildFile (".hidden.png").replaceWithText ("hidden");
    pictures.getChildFile ("empty.png").create();
    const auto store = temp.child ("artwork.sqlite");

    {
        QLArtworkScanner scanner (pictures, store);
        scanner.run();

        // The extension's case differs from the file on disk, and the bytes show that cover.png
        // supplied the entry, not sub/Cover.jpg.
        auto found = scanner.lookupPicture ("cover.PNG");
        ASSERT_NE (nullptr, found);
        EXPECT_EQ ("png bytes", found->toString());
        EXPECT_EQ (nullptr, scanner.lookupPicture (".png"));
        EXPECT_EQ (nullptr, scanner.lookupPicture ("missing.jpg"));
    }
    EXPECT_EQ (juce::StringArray ("cover"), storedNames (store));

    QLArtworkScanner again (pictures, store);
    again.run();
    EXPECT_EQ (juce::StringArray ("cover"), storedNames (store));
}
