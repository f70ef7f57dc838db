/*
 * Drives the two SQLite usage logs and the permission object through their public methods, then
 * checks the result from outside. The log tests write through a QLMetrics or QLUsageMetrics, let
 * go of or close it, and read the same file back with scalarOf, which uses a connection of its
 * own. The shared instances and the folder and file overrides are static state that outlives a
 * test, so a test that touches them sets them first and puts them back at its end.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "network/metrics/QLUsageMetrics.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/system/QLFileCreationTime.h"

#include <boost/make_shared.hpp>

#include <thread>

namespace
{
// Runs one statement on the file and returns column 0 of its first row as text, so a number is
// compared as a string, such as "1" for a count. A failure comes back as a bracketed word instead
// of an exception, and the failed EXPECT_EQ then shows which step went wrong.
juce::String scalarOf (const juce::File& file, const juce::String& sql)
{
    QLSQLite store;
    // open returns an error text, so an empty string means success.
    if (store.open (file.getFullPathName(), false).isNotEmpty())
        return "<closed>";

    auto statement = store.prepare (sql);
    if (statement == nullptr)
        return "<no statement>";

    statement->execute();
    auto row = statement->fetchRow();
    return row.empty() ? juce::String ("<no row>") : sqliteRowGetString (row, 0);
}
}

TEST (QLMetrics, TwoThreadsAskingAtOnceGetOneStoreMadeOnce)
{
    qltest::TempFolder folder;
    // The construction count can only rise by one below if no instance exists yet, so one left by
    // an earlier test is dropped before the override is set.
    QLMetrics::deleteInstance();
    QLMetrics::setStoreFileOverride (folder.child ("metrics.sqlite"));
    // The count runs on over the whole process, so only its difference from this point says
    // anything.
    const int before = QLMetrics::getConstructionCount();

    // Both threads spin on this flag and so reach getInstance at nearly the same moment. Without
    // it the first could be finished before the second was even started, and the race would go
    // untested.
    std::atomic<bool> go { false };
    QLMetrics* seen[2] = {};
    std::thread threads[2];
    // The index is captured by value because the loop variable moves on while the threads run.
    // Each thread writes only its own slot of seen, and join makes both writes visible here, so
    // the array needs no lock.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread ([&, i] { while (! go) {} seen[i] = QLMetrics::getInstance(); });

    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (QLMetrics::getConstructionCount() - before, 1);
    EXPECT_TRUE (seen[0]->isOpen());

    // The instance goes while the temporary folder holding its file still exists, since folder is
    // destroyed at the end of the test.
    QLMetrics::deleteInstance();
    QLMetrics::setStoreFileOverride ({});
}

TEST (QLMetrics, SearchesTagsAndTransfersStoreTheirTextsExactly)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("metrics.sqlite");
    {
        // The inner scope destroys the store before the file is read back by another connection.
        QLMetrics store (file);
        // Both kinds of quote are in the text, so a statement pasted together from strings would
        // break or store something else.
        store.logSearch ("it's \"x\"", 12, true);
        // An empty search text leaves no row, which is why the count below stays at 1 after two
        // calls.
        store.logSearch ("", 3, false);
        store.logTag ("/sounds/o'brien \"door\".wav");
        store.logTransfer ("/sounds/door.wav", "/xfer");
    }

    // scalarOf returns a single column, so the three are joined in SQL: the text, then 12, then 1
    // for the true flag.
    EXPECT_EQ (scalarOf (file, "SELECT text || ',' || total || ',' || locked FROM log_searches"), "it's \"x\",12,1");
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM log_searches"), "1");
    EXPECT_EQ (scalarOf (file, "SELECT soundfile FROM log_tags"), "/sounds/o'brien \"door\".wav");
    EXPECT_EQ (scalarOf (file, "SELECT soundfile || ' ' || panelpath FROM log_transfers"), "/sounds/door.wav /xfer");
    EXPECT_EQ (scalarOf (file, "SELECT length (timestamp) FROM log_searches"), "19");   // local "%Y-%m-%d %H:%M:%S"
}

TEST (QLMetrics, TheStoreLivesInTheSupportFolderAndIsReplacedAfterFourWeeks)
{
    qltest::TempFolder support;
    // Redirects the support folder for the whole process, and is cleared again as soon as the
    // default path has been compared.
    QLApplication::setSupportFolderOverride (support.get());
    EXPECT_EQ (QLMetrics::getDefaultStoreFile(), QLApplication::getInstance()->getSupportFolder().getChildFile ("metrics.sqlite"));
    QLApplication::setSupportFolderOverride ({});

    // The file's age is measured against the given moment: 27 days on keeps it, 29 replace it.
    const auto file = support.child ("metrics.sqlite");
    { QLMetrics store (file); store.logSearch ("kept", 1, false); }

    // Both ages are counted from the file's real creation time and not from the clock, so 27 and
    // 29 days fall exactly one day either side of the 28-day limit.
    const auto made = qlFileCreationTime (file);
    // Guards the steps that follow: the creation time must lie within ten minutes of now, before
    // or after. If the file system gave an unusable time, the two ages would measure nothing.
    EXPECT_LT (std::abs ((made - juce::Time::getCurrentTime()).inSeconds()), 600.0);
    { QLMetrics store (file, made + juce::RelativeTime::days (27)); }
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM log_searches"), "1");
    // SQLite records WAL mode in the database file itself, so a separate connection can read it
    // back.
    EXPECT_EQ (scalarOf (file, "PRAGMA journal_mode"), "wal");

    // Journals an ended run left beside the old log go with it, so none is replayed into the new one.
    const auto leftWal = support.child ("metrics.sqlite-wal"), leftJournal = support.child ("metrics.sqlite-journal");
    // Planted while no store is open, under the names SQLite derives from the database's own name,
    // where it would look for them at the next open.
    leftWal.replaceWithText ("left by an ended run");
    leftJournal.replaceWithText ("left by an ended run");
    { QLMetrics store (file, made + juce::RelativeTime::days (29)); EXPECT_TRUE (store.isOpen()); }
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM log_searches"), "0");
    EXPECT_FALSE (leftJournal.exists());
    // The content is compared, not the existence, because the new store also runs in WAL mode and
    // may have made a file of this name itself. A missing file loads as an empty string and passes
    // too.
    EXPECT_NE (leftWal.loadFileAsString(), "left by an ended run");
}

TEST (QLMetrics, ACorruptFileIsDeletedAndTheLogStaysOff)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("metrics.sqlite");
    juce::String garbage;
    // Gives 2000 times 15, or 30,000, characters that do not begin with SQLite's file header. An
    // empty file would not serve, because SQLite takes one as a new, valid database.
    for (int i = 0; i < 2000; ++i)
        garbage << "not a database ";
    ASSERT_TRUE (file.replaceWithText (garbage));

    // The capture has to be in place before the store is constructed, since the message is logged
    // while the constructor runs.
    qltest::LogCapture log;
    QLMetrics store (file);
    EXPECT_FALSE (store.isOpen());
    EXPECT_TRUE (log.contains ("Database Corrupt"));
    EXPECT_FALSE (file.existsAsFile());
    store.logSearch ("nothing", 1, false);   // no store: nothing happens
    EXPECT_FALSE (file.existsAsFile());
}

TEST (QLMetrics, TheSchemaVersionDecidesTheUpgrade)
{
    // setUp builds the old file, and columns is what log_filetransfer must hold after QLMetrics
    // has opened it, sorted by name and joined with commas.
    struct Case { const char* setUp; const char* columns; };
    const Case cases[] = {
        // Version 0 gains the three columns of the later versions.
        { "CREATE TABLE `log_filetransfer` (`log_id` integer primary key, `xfer_umid` text);"
          "CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER);"
          "INSERT INTO `schema` VALUES ('x', 0)", "dbrecid,dbuuid,log_id,useragent,xfer_umid" },
        // A newer version than this program's is set back without the upgrade statements.
        { "CREATE TABLE `log_filetransfer` (`log_id` integer primary key, `xfer_umid` text);"
          "CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER);"
          "INSERT INTO `schema` VALUES ('x', 5)", "log_id,xfer_umid" },
    };

    for (const auto& c : cases)
    {
        qltest::TempFolder folder;
        const auto file = folder.child ("metrics.sqlite");
        {
            // The old file is written through a plain QLSQLite, which is closed at the end of this
            // scope before QLMetrics opens the same file.
            QLSQLite old;
            ASSERT_EQ (old.open (file.getFullPathName(), false), "");
            old.execute (c.setUp);
        }
        { QLMetrics store (file); ASSERT_TRUE (store.isOpen()); }

        // Both cases end at 2, one coming up from 0 and the other down from 5, so the column list
        // below is what tells an upgrade from a mere change of the number.
        EXPECT_EQ (scalarOf (file, "SELECT version FROM `schema`"), "2") << c.setUp;
        // The inner ORDER BY makes the result independent of the order in which the columns were
        // added.
        EXPECT_EQ (scalarOf (file, "SELECT group_concat (name) FROM (SELECT name FROM pragma_table_info('log_filetransfer') ORDER BY name)"),
                   c.columns);
    }

    // A new store starts at version 2 under the application's name, with one row.
    qltest::TempFolder folder;
    { QLMetrics store (folder.child ("metrics.sqlite")); }
    // The expected text is three values run together: 1 row, the name quillon and version 2.
    EXPECT_EQ (scalarOf (folder.child ("metrics.sqlite"), "SELECT count(*) || schema || version FROM `schema`"), "1quillon2");
}

TEST (QLMetrics, FileTransfersAreRowsAndOnlyMainStemsReachTheSignalFirst)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("metrics.sqlite");
    juce::StringArray signalled;
    {
        QLMetrics store (file);
        // The handler queries the file through a second connection while the store is still open,
        // so "rows:0" proves that it ran before the insert. The list it fills is declared outside
        // this scope and outlives the store.
        auto connection = store.fileTransferred.connect (
            [&] (const juce::String& umid, const juce::File& destination, const juce::String& name, bool,
                 boost::shared_ptr<QLCFDictionary>)
            {
                // The signal comes before the row is written.
                signalled.add (umid + " " + destination.getFileName() + " " + name + " rows:"
                               + scalarOf (file, "SELECT count(*) FROM log_filetransfer"));
            });

        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("Door Slam.L.wav", "Filename");
        record->setString ("db-1", "_XferDBUUID");
        record->setInt (42, "_XferRecID");
        // The two calls share the id u1 and differ in the flag, which is true only for the first.
        // Only that one may reach the handler, while both must become rows.
        store.logFileTransfer ("Door Slam.L.wav", "/xfer/Door Slam.L.wav", "u1", true, record);
        store.logFileTransfer ("Door Slam.R.wav", "/xfer/Door Slam.R.wav", "u1", false, {});
    }

    EXPECT_EQ (signalled, juce::StringArray ("u1 Door Slam.L.wav Door Slam.L.wav rows:0"));
    // The first row reads 1, 0, 0, db-1, 42, 0 and the second 0, 0, 0, -, 0, 1: with no record
    // given, dbrecid is 0 and dest_metadata is NULL. The ifnull is needed because joining a NULL
    // makes the whole text NULL, and group_concat would then leave the row out.
    EXPECT_EQ (scalarOf (file, "SELECT group_concat (main_stem || mac_path || hidden || ifnull (dbuuid, '-') || dbrecid "
                               "|| (dest_metadata IS NULL), ',') FROM log_filetransfer ORDER BY log_id"),
               "100db-1420,000-01");
    EXPECT_TRUE (scalarOf (file, "SELECT dest_metadata FROM log_filetransfer WHERE main_stem = 1").startsWith ("<MAGIC"));
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'log_filetransfer'"), "4");
    // DISTINCT folds equal values into one, so a match shows that both rows carry the same user
    // agent.
    EXPECT_EQ (scalarOf (file, "SELECT group_concat (DISTINCT useragent) FROM log_filetransfer"), QLMetrics::getUserAgent());

    // A transfer into the sampler is logged under ":sampler:", which names no file: its
    // listeners are handed none, and the row keeps the name.
    {
        // Opening the file again keeps its two rows, which is why the query after this scope picks
        // the new one by its id u2.
        QLMetrics store (file);
        juce::Array<juce::File> destinations;
        auto connection = store.fileTransferred.connect (
            [&] (const juce::String&, const juce::File& destination, const juce::String&, bool, boost::shared_ptr<QLCFDictionary>)
            {
                destinations.add (destination);
            });
        store.logFileTransfer ("Door Slam.wav", ":sampler:", "u2", true, {});
        // Exactly one element, a File without a path: the signal was sent once and named no file.
        EXPECT_EQ (destinations, juce::Array<juce::File> { juce::File() });
    }
    EXPECT_EQ (scalarOf (file, "SELECT destfile FROM log_filetransfer WHERE xfer_umid = 'u2'"), ":sampler:");
}

TEST (QLMetrics, TheUserAgentNamesTheRunningApplicationAndItsVersion)
{
    // Checked before any application object exists, which gives the fallback name and leaves out
    // the version part.
    EXPECT_EQ (QLMetrics::getUserAgent(), "quillon/Win");

    struct TestApplication : juce::JUCEApplicationBase
    {
        const juce::String getApplicationName() override     { return "QLHQ+"; }
        const juce::String getApplicationVersion() override  { return "9.1"; }
        bool moreThanOneInstanceAllowed() override           { return true; }
        void initialise (const juce::String&) override       {}
        void shutdown() override                             {}
        void anotherInstanceStarted (const juce::String&) override {}
        void systemRequestedQuit() override                  {}
        void suspended() override                            {}
        void resumed() override                              {}
        void unhandledException (const std::exception*, const juce::String&, int) override {}
    };
    // JUCE's base constructor registers the object as the running application, so declaring it is
    // enough and initialise is never called. The destructor withdraws it at the end of the test.
    TestApplication application;
    EXPECT_EQ (QLMetrics::getUserAgent(), "QLHQ+/Win-9.1");
}

TEST (QLUsageMetrics, EventsQueuedBeforeCloseAreAllWrittenAsOneLineJson)
{
    qltest::TempFolder folder;
    QLUsageMetrics metrics (folder.get());
    ASSERT_TRUE (metrics.isOpen());

    // The rows expected below are this one, 200 from the other thread and one for the object, 202
    // in all. An empty var is stored as the JSON word null.
    metrics.logEvent ({}, 2);
    // The events come from a second thread, which is joined before the next one is logged, so
    // log_id follows the order of the calls.
    std::thread other ([&metrics] { for (int i = 0; i < 200; ++i) metrics.logEvent (i, 5); });
    other.join();
    // juce::var takes a counted reference to the object and frees it with the last one, so it is
    // not deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("a", 1);
    object->setProperty ("b", "two");
    metrics.logEvent (juce::var (object), 7);
    // The queries below count on every event queued so far being in the file once close returns,
    // though metrics itself lives on.
    metrics.close();
    metrics.logEvent ({}, 3);   // closed: dropped

    const auto file = metrics.getFile();
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM log_metrics"), "202");
    EXPECT_EQ (scalarOf (file, "SELECT data || ':' || type FROM log_metrics ORDER BY log_id LIMIT 1"), "null:2");
    // The first three events of type 5 carry 0, 1 and 2, so "012" shows that the queue kept their
    // order.
    EXPECT_EQ (scalarOf (file, "SELECT group_concat (data, '') FROM (SELECT data FROM log_metrics WHERE type = 5 ORDER BY log_id LIMIT 3)"), "012");
    EXPECT_EQ (scalarOf (file, "SELECT data FROM log_metrics WHERE type = 7"), "{\"a\": 1, \"b\": \"two\"}");
    // Each underscore in LIKE stands for exactly one character, so this checks the shape of all
    // 202 timestamps and not their values.
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM log_metrics WHERE timestamp LIKE '____-__-__ __:__:__'"), "202");
    EXPECT_EQ (scalarOf (file, "SELECT version FROM `schema`"), "0");

    // Nothing has made this folder. The log must then stay closed, and logging to it must return
    // without effect.
    QLUsageMetrics missing (folder.child ("nowhere"));
    EXPECT_FALSE (missing.isOpen());
    missing.logEvent ("dropped", 2);
}

TEST (QLUserPerms, PermissionsFollowFullAccessRestrictionAndTheEntry)
{
    QLUserPerms::resetInstance();
    auto perms = QLUserPerms::getInstance();

    // Not enforced (a local library): everything but librarianAccess, which is full access alone.
    EXPECT_TRUE (perms->checkPermission ("editRecords"));
    EXPECT_FALSE (perms->checkPermission ("librarianAccess"));

    // Turns the default round: what no table entry grants is now refused.
    perms->restricted = true;
    EXPECT_FALSE (perms->checkPermission ("editRecords"));

    juce::NamedValueSet table;
    table.set ("editRecords", true);
    table.set ("librarianAccess", true);
    perms->setPermissionTable (table);
    EXPECT_TRUE (perms->checkPermission ("editRecords"));
    // The table has no entry for this permission, and a missing entry counts as a refusal.
    EXPECT_FALSE (perms->checkPermission ("deleteRecords"));
    EXPECT_FALSE (perms->checkPermission ("librarianAccess"));   // the entry's grant is not full access
    EXPECT_FALSE (perms->isAdministrator());

    // Full access outranks both the restriction and the table, so even the unlisted deleteRecords
    // is allowed.
    perms->librarianAccess = true;
    EXPECT_TRUE (perms->checkPermission ("deleteRecords"));
    EXPECT_TRUE (perms->checkPermission ("librarianAccess"));
    EXPECT_TRUE (perms->isAdministrator());

    QLUserPerms::resetInstance();
}

TEST (QLUserPerms, ServerDatabasesFollowTheDocumentTheGroupsAndTheLibrarianFlag)
{
    // Builds the grants of one group, an object with a single permission set to true. The returned
    // var keeps the object alive.
    auto group = [] (const char* permission)
    {
        auto* grants = new juce::DynamicObject();
        grants->setProperty (permission, true);
        return juce::var (grants);
    };
    // The finished document nests database, group and permission: Sounds, then editors, then
    // scanSounds set to true. Music is not in it at all.
    auto* sounds = new juce::DynamicObject();
    sounds->setProperty ("editors", group ("scanSounds"));
    auto* document = new juce::DynamicObject();
    document->setProperty ("Sounds", juce::var (sounds));
    const juce::var permissionDocument (document);

    // A name carrying this prefix is checked as a server database. The same name without it counts
    // as a local library, which the last two expectations of the loop rely on.
    const juce::String marker (juce::CharPointer_UTF8 ("\xce\xa9 "));
    const juce::StringArray names { "Sounds", "Music" };

    // The first four fields are the input and the last three the expected answers: the databases
    // that remain listed, and whether scanSounds is allowed on each of the two.
    struct Case { const char* what; bool document; const char* group; bool librarian;
                  const char* listed; bool scanSounds; bool scanMusic; };
    const Case cases[] = {
        { "no document on the server",          false, "editors", false, "Sounds,Music", true,  true  },
        { "the document names the user's group", true, "editors", false, "Sounds",       true,  false },
        { "the document names none of them",    true,  "guests",  false, "",             false, false },
        { "a librarian",                         true,  "guests",  true,  "Sounds,Music", true,  true  },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh instance, since the librarian flag or the document of the
        // case before would otherwise still apply.
        QLUserPerms::resetInstance();
        auto perms = QLUserPerms::getInstance();
        perms->setGroups (boost::make_shared<QLCFArray> (juce::StringArray (c.group)));
        perms->setGroups ({});   // an empty pointer keeps the groups
        perms->setLibrarian (c.librarian);
        // An empty var stands for a server without a document, which restricts nothing: the first
        // case lists both names. With the document, editors keep Sounds and lose Music, and guests
        // lose both unless the librarian flag is set.
        perms->setPermissions (c.document ? permissionDocument : juce::var());

        EXPECT_EQ (perms->filterFields (names).joinIntoString (","), c.listed) << c.what;
        EXPECT_EQ (perms->checkField ("scanSounds", marker + "Sounds"), c.scanSounds) << c.what;
        EXPECT_EQ (perms->checkField ("scanSounds", marker + "Music"), c.scanMusic) << c.what;
        EXPECT_TRUE (perms->checkField ("scanSounds", "Sounds")) << c.what;   // a local library
        EXPECT_TRUE (perms->checkField ("scanSounds", "Music")) << c.what;
    }
    QLUserPerms::resetInstance();
}
