/*
 * Follows library files through their life: creating, opening, refusing, switching and failing.
 * The tests drive the controller's create, select and open calls, then look both at the controller
 * (its connection, name and cached lists) and at the disk, often through a second controller or a
 * bare QLSQLite so that cached state cannot hide what was stored. Two rules run through them: a
 * refused select or bad name leaves the open connection as it was, and a creation that fails
 * leaves neither a connection nor a file. The last test makes the disk calls themselves fail.
 */
#include "LibraryTestSupport.h"
#include "ExternalTool.h"
#include "QLFaultInjection.h"

#include <cerrno>

using qltest::LibraryFixture;

using LibraryFiles = LibraryFixture;

TEST_F (LibraryFiles, CreatingANewLibraryBuildsTheMusicTemplateInTheDatabasesFolder)
{
    qltest::LogCapture log;
    create ("Effects", "");

    EXPECT_TRUE (log.contains ("Creating Database:Effects"));
    EXPECT_TRUE (libraryFile ("Effects").existsAsFile());
    EXPECT_EQ (controller->getDatabaseName(), "Effects");
    // 65536 bytes is the largest page size SQLite allows.
    EXPECT_EQ (controller->getDatabase()->getPageSize(), 65536);
    // Exactly one schema row is expected, since a version read from several rows would depend on
    // which came first.
    EXPECT_EQ (rows ("select `schema`,`version` from Vorlanschema").size(), 1);
    EXPECT_EQ (scalar ("select `version` from Vorlanschema"), "0");
    EXPECT_EQ (*controller->getFacetTableNames(), juce::StringArray ("Category", "Library", "Pathname", "Volume"));
    EXPECT_TRUE (controller->getColumnNames()->contains ("Notes"));

    // The template's index list (its non-text entry skipped) became the full-text table.
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ("Description", "Keywords"));

    for (auto* table : { "Vorlanlists", "Vorlantags", "Vorlantagshash", "artwork", "waveform", "Vorlanplaylists",
                         "Vorlanlinks", "Vorlanuuid", "fulltext" })
        EXPECT_EQ (scalar ("select count(*) from sqlite_master where name='" + juce::String (table) + "'"), "1") << table;
}

TEST_F (LibraryFiles, AnExistingLibraryIsOpenedWithoutTouchingItsSchema)
{
    create ("Effects");
    ASSERT_GT (add ("/Lib/a.wav"), 0);
    // The extra table is a marker: it would be gone if the create call below rebuilt the file.
    controller->getDatabase()->execute ("CREATE TABLE Vorlanextra (x)");

    controller = std::make_unique<QLSQLiteController>();
    // For a name that already exists, createDatabase opens the file and ignores the template.
    // "min" would not have brought the Category column that is checked below.
    ASSERT_TRUE (controller->createDatabase ("Effects", "min", false).wasOk());

    EXPECT_EQ (controller->getRecordCount(), 1);
    EXPECT_TRUE (controller->getColumnNames()->contains ("Category"));   // still the Music columns
    EXPECT_EQ (scalar ("select count(*) from sqlite_master where name='Vorlanextra'"), "1");
}

TEST_F (LibraryFiles, AFileWithoutLibraryTablesIsRefusedAndGetsNoSchema)
{
    support.child ("Databases").createDirectory();
    {
        // The inner block ends this connection before the controller opens the same file.
        QLSQLite raw;
        raw.open (libraryFile ("Other").getFullPathName(), false);
        raw.execute ("CREATE TABLE notes (text)");
    }

    // Another program's database is not the controller's to build a library into.
    const auto made = controller->createDatabase ("Other", "min", false);
    EXPECT_TRUE (made.getErrorMessage().contains ("no library of this program")) << made.getErrorMessage();
    EXPECT_EQ (controller->getDatabase(), nullptr);
    QLSQLite raw;
    raw.open (libraryFile ("Other").getFullPathName(), false);
    // The file still holds just its own table, so the refusal came before any schema was written.
    EXPECT_EQ (raw.getTableNames(), juce::StringArray ("notes"));
}

TEST_F (LibraryFiles, SelectingAMissingLibraryFailsAndKeepsTheOpenOne)
{
    create ("Effects");
    auto before = controller->getDatabase();

    const auto result = controller->selectDatabase ("Missing");
    EXPECT_EQ (result.getErrorMessage(), "file not found");
    EXPECT_EQ (controller->getDatabase(), before);
    EXPECT_EQ (controller->getDatabaseName(), "Effects");
    // SQLite creates a missing file when it opens one by default, so the name has to be checked
    // before a connection is made.
    EXPECT_FALSE (libraryFile ("Missing").exists());
}

TEST_F (LibraryFiles, OpeningRewritesTheSchemaVersionAndAddsAMissingRow)
{
    create ("Effects");
    // Opening puts the version back to 0, whatever number the file holds.
    controller->getDatabase()->execute ("UPDATE Vorlanschema SET version=5");
    ASSERT_TRUE (controller->selectDatabase ("Effects").wasOk());
    EXPECT_EQ (rows ("select version from Vorlanschema"), juce::StringArray ("0"));

    // An UPDATE alone would change nothing in an empty table, so opening has to insert the row.
    // Comparing the whole list also shows that no second row appears.
    controller->getDatabase()->execute ("DELETE FROM Vorlanschema");
    ASSERT_TRUE (controller->selectDatabase ("Effects").wasOk());
    EXPECT_EQ (rows ("select version from Vorlanschema"), juce::StringArray ("0"));
}

TEST_F (LibraryFiles, TheLibraryUUIDIsMadeOnceAndKept)
{
    create ("Effects", "min");
    // Without this table the library looks like one that never had an identifier, so the next
    // controller has to make both the table and the value.
    controller->getDatabase()->execute ("DROP TABLE Vorlanuuid");

    auto fresh = std::make_unique<QLSQLiteController>();
    ASSERT_TRUE (fresh->selectDatabase ("Effects").wasOk());
    const auto uuid = fresh->getDatabaseUUID();

    // 32 lowercase hex digits are 16 bytes written without dashes.
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (fresh->getDatabaseUUID(), uuid);

    // A further controller has nothing in memory, so an equal value here was read from the file.
    auto reader = std::make_unique<QLSQLiteController>();
    ASSERT_TRUE (reader->selectDatabase ("Effects").wasOk());
    EXPECT_EQ (reader->getDatabaseUUID(), uuid);
    EXPECT_EQ (scalar ("select count(*) from Vorlanuuid"), "1");
}

TEST_F (LibraryFiles, IdentityIsReplacedAndStoredExactly)
{
    create ("Effects", "min");
    EXPECT_EQ (controller->readIdentity(), "");

    controller->writeIdentity ("first");
    // Both kinds of quote are in the text: if it were pasted into the SQL, one or the other would
    // end the literal early. The count below shows that writing replaces the row instead of adding
    // one.
    controller->writeIdentity ("it's \"second\"");

    EXPECT_EQ (scalar ("select count(*) from identity"), "1");
    EXPECT_EQ (controller->readIdentity(), "it's \"second\"");
}

TEST_F (LibraryFiles, NamesThatWouldLeaveTheDatabasesFolderAreRefused)
{
    // This empty file is what "../outside" would reach from the Databases folder. Its size stays 0
    // if nothing opens it and writes a header.
    support.child ("outside.sqlite").create();
    create ("Effects", "min");
    auto before = controller->getDatabase();

    // Empty and blank names, parent steps, both kinds of separator and a drive-like colon are all
    // refused on every platform, by creating and selecting alike.
    for (auto* name : { "", "  ", "../outside", "..", "a/b", "a\\b", "c:x" })
    {
        EXPECT_TRUE (controller->createDatabase (name, "min", false).failed()) << name;
        EXPECT_TRUE (controller->selectDatabase (name).failed()) << name;
        EXPECT_EQ (controller->getDatabase(), before) << name;
    }

    EXPECT_EQ (support.child ("outside.sqlite").getSize(), 0);
    // The single entry is the Effects library, so no refused name left a file or a folder behind.
    EXPECT_EQ (support.child ("Databases").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (LibraryFiles, ReplacingTheConnectionDropsCachedStatementsAndNames)
{
    create ("Music1", "");
    const auto firstUUID = controller->getDatabaseUUID();
    const int first = add ("/Lib/one.wav", { { "Category", "Rain" } });
    ASSERT_NE (controller->getMetadataForRecID (first, true, true), nullptr);   // fills the statement cache

    // Capturing starts before the switch, so a statement still open when the first connection
    // closes would show up in the log.
    qltest::LogCapture log;
    create ("Plain", "min");

    EXPECT_FALSE (controller->getColumnNames()->contains ("Category"));
    EXPECT_TRUE (controller->getFacetTableNames()->isEmpty());
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ("Filename", "Pathname", "Volume"));
    EXPECT_EQ (scalar ("select count(*) from sqlite_master where name='fulltext'"), "1");
    // The record id belongs to the first library. A cached statement still bound to the old
    // connection would find the record, while the new library is empty and gives null.
    EXPECT_EQ (controller->getMetadataForRecID (first, true, true), nullptr);

    const int second = add ("/Lib/two.wav");
    auto back = controller->getMetadataForRecID (second, true, true);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getString ("FilePath"), "/Lib/two.wav");
    EXPECT_FALSE (log.contains ("Closing leaked statement"));

    // The identifier is cached as well and has to be read again after the switch, or the new
    // library would report the old one's.
    EXPECT_NE (controller->getDatabaseUUID(), firstUUID);
    EXPECT_EQ (scalar ("select _UMID from Vorlanuuid"), controller->getDatabaseUUID());
}

TEST_F (LibraryFiles, InMemoryLibrariesKeepTheirConnectionAndHaveNoName)
{
    // The last argument asks for a library in memory. It has no file, and so it reports an empty
    // name in place of the one passed in.
    ASSERT_TRUE (controller->createDatabase ("RAM DB", "min", true).wasOk());
    EXPECT_EQ (controller->getDatabaseName(), "");
    EXPECT_FALSE (libraryFile ("RAM DB").exists());
    EXPECT_GT (add ("/Lib/a.wav"), 0);
}

TEST_F (LibraryFiles, WithoutAConnectionWritesFailAndReadsAreEmpty)
{
    qltest::LogCapture log;
    auto r = record ({ { "FilePath", "/Lib/a.wav" } });

    // No library has been created here, so the controller has no connection. Calls that return an
    // id give -1.
    EXPECT_EQ (controller->writeRecord (r, false, -1, {}), -1);
    EXPECT_EQ (controller->addRecord (r, false, 0, false), -1);
    EXPECT_EQ (controller->updateRecord (3, r), -1);
    EXPECT_EQ (controller->insertRow ({ { "A", juce::String ("x") } }), -1);
    EXPECT_EQ (controller->findRecIDByFilePath ("/Lib/a.wav"), -1);
    EXPECT_EQ (controller->getMetadataForRecID (1, true, true), nullptr);
    // These two name lists are null without a connection, while getTempTableNames gives an empty
    // list, so callers must test these two before dereferencing them.
    EXPECT_EQ (controller->getColumnNames(), nullptr);
    EXPECT_EQ (controller->getFacetTableNames(), nullptr);
    EXPECT_TRUE (controller->getTempTableNames()->isEmpty());
    EXPECT_TRUE (controller->getFilesInFolder ("/Lib").empty());
    EXPECT_EQ (controller->readFieldText (1, "Filename"), "");
    EXPECT_EQ (controller->getRecordCount(), 0);
    EXPECT_EQ (controller->readIdentity(), "");
    EXPECT_EQ (controller->getDatabaseUUID(), "");
    EXPECT_FALSE (controller->hasTrackColourColumn());
    // These calls return nothing to compare; the test is that they come back at all.
    controller->writeIdentity ("x");
    controller->buildTreeTable ("Category", "");
    controller->exportTagsToMultiTags (support.get().getFullPathName(), "Effects");
}

TEST_F (LibraryFiles, FilesThatCannotHoldALibraryFailClearly)
{
    qltest::LogCapture log;

    // A file where the Databases folder should be.
    support.child ("Databases").replaceWithText ("not a folder");
    EXPECT_TRUE (controller->createDatabase ("Effects", "min", false).getErrorMessage().startsWith ("unable to create database: "));
    EXPECT_EQ (controller->getDatabase(), nullptr);
    // The plain file has to go before a folder of the same name can be made.
    support.child ("Databases").deleteFile();

    // A library file that holds no database: refused, and left as it was.
    support.child ("Databases").createDirectory();
    libraryFile ("Broken").replaceWithText ("this is no database, just text that is long enough to look like one");
    const auto before = libraryFile ("Broken").loadFileAsString();

    // The words name the file (what is wrong with it and what to do is DamagedLibraryTests').
    EXPECT_TRUE (controller->selectDatabase ("Broken").getErrorMessage().contains (libraryFile ("Broken").getFullPathName()));
    EXPECT_EQ (controller->getDatabase(), nullptr);
    // Creating must not take an unreadable file for a free name and overwrite it, so the text is
    // compared again afterwards.
    EXPECT_TRUE (controller->createDatabase ("Broken", "min", false).getErrorMessage().contains (libraryFile ("Broken").getFullPathName()));
    EXPECT_EQ (libraryFile ("Broken").loadFileAsString(), before);
}

TEST_F (LibraryFiles, EveryOpenedConnectionComparesNonAsciiTextWithoutCase)
{
    // The bytes spell a capital and a small e with an acute accent. SQLite's own LIKE folds the
    // case of ASCII letters alone, so a 1 needs a replacement function. Such a function belongs to
    // a connection and is not stored in the file, which is why creating, selecting and opening in
    // memory are each checked.
    const auto likeFolds = [this] { return scalar (juce::String::fromUTF8 ("select '\xc3\x89lan' like '%\xc3\xa9la%'")); };

    create ("Effects", "min");
    EXPECT_EQ (likeFolds(), "1") << "created";

    controller = std::make_unique<QLSQLiteController>();
    ASSERT_TRUE (controller->selectDatabase ("Effects").wasOk());
    EXPECT_EQ (likeFolds(), "1") << "selected";

    ASSERT_TRUE (controller->createDatabase ("Scratch", "min", true).wasOk());
    EXPECT_EQ (likeFolds(), "1") << "in memory";
}

TEST_F (LibraryFiles, CreatingAndOpeningLibrariesLogsNoSqlErrorAndNoAssertion)
{
    qltest::LogCapture log;
    create ("Effects", "");
    create ("Minimal", "min");

    // A library file another program made, holding no schema table, as the search benchmark's.
    {
        QLSQLite raw;
        // This file has the metadata table, unlike the refused one that holds just notes, so it
        // can be opened as a library although its schema table is missing.
        raw.open (libraryFile ("Foreign").getFullPathName(), false);
        raw.execute ("CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Volume TEXT, Track INTEGER)");
    }

    EXPECT_TRUE (controller->openDatabaseFile (libraryFile ("Foreign")).wasOk());
    EXPECT_EQ (qltest::countAssertions (log), 0) << log.lines().joinIntoString ("\n");
    EXPECT_FALSE (log.contains ("no such table"));
    EXPECT_FALSE (log.contains ("Sql Error"));
    // Opening a file this way does not add the schema table either.
    EXPECT_EQ (scalar ("select count(*) from sqlite_master where name='Vorlanschema'"), "0");
}

TEST_F (LibraryFiles, ACreationTheDiskRefusesLeavesNothingSaysWhyAndTheNextOneWorks)
{
    const auto folder = support.child ("Databases");
    // The folder is made before any fault is armed, so the failures hit the making of the library
    // and not of its folder.
    ASSERT_TRUE (folder.createDirectory());
    const auto path = folder.getFullPathName().toStdString();
    struct Case { qlfault::Call call; int error; int skip; };
    // The skip count lets that many calls through first, so the writes fail at the very start, a
    // little later and well into the creation.
    const Case cases[] = {
        { qlfault::Call::write, EIO, 0 }, { qlfault::Call::write, ENOSPC, 3 }, { qlfault::Call::write, ENOSPC, 12 },
        { qlfault::Call::fsync, EIO, 0 }, { qlfault::Call::rename, EIO, 0 },
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String (qlfault::nameOf (c.call)) + " " + juce::String (c.error) + " after " + juce::String (c.skip);
        qltest::LogCapture log;
        juce::Result made = juce::Result::ok();
        int failures = 0;
        {
            // The fault lasts as long as this block. The failures are counted inside it, and the
            // folder is inspected after it.
            const qlfault::Armed armed ({ c.call, c.error, path, c.skip, -1 });
            made = controller->createDatabase ("Effects", "min", false);
            failures = qlfault::failures();
        }
        // Without this a case could pass because its call never happened. With 12 calls skipped,
        // for example, the creation must make at least 13 writes for the fault to strike.
        ASSERT_GT (failures, 0) << what;
        EXPECT_TRUE (made.failed()) << what;
        EXPECT_TRUE (made.getErrorMessage().startsWith ("unable to create database: ")) << what << ": " << made.getErrorMessage();
        EXPECT_EQ (controller->getDatabase(), nullptr) << what;
        // Not even a temporary or journal file may stay, or the next attempt could mistake it for
        // a library.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
            << what << ": " << folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*")[0].getFileName();
    }

    // Nothing stands in the way of the next attempt, and what it makes is a whole library.
    create ("Effects", "min");
    EXPECT_EQ (rows ("select `schema`,`version` from Vorlanschema").size(), 1);
    juce::String checked;
    // The sqlite3 command line tool judges the file independently of the controller's own
    // connection.
    ASSERT_TRUE (qltest::runToolOrFail ({ "sqlite3", libraryFile ("Effects").getFullPathName(), "PRAGMA integrity_check" }, &checked));
    EXPECT_EQ (checked.trim(), "ok");
}
