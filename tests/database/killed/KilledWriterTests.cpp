// Writers killed with SIGKILL at random moments: the library and the per-user stores must open
// afterwards, pass SQLite's integrity check and hold exactly what was committed; the backup must
// be the old file or the new one, whole. Each writer is this test executable started again as a
// child process (QLTEST_CHILD_PROCESS below) that reports every commit on its standard output.
#include "../library/LibraryTestSupport.h"
#include "../stores/StoreTestSupport.h"

#include "ExternalTool.h"
#include "QLTestChild.h"

#include "database/stores/QLDBBackup.h"
#include "database/stores/QLDatabaseOptions.h"
#include "database/stores/QLDatabaseSnapshot.h"
#include "platform/files/FileReplacement.h"
#include "platform/launcher/QLLauncher.h"

#include <iostream>
#include <map>
#include <unistd.h>

namespace
{
constexpr int killCount = 50;
constexpr int recordsPerTransaction = 8;
constexpr int writerLimit = 100000;   // a child that is never killed still ends

void reportLine (const juce::String& text)
{
    std::cout << text << std::endl;   // flushed at once: the parent counts commits by these lines
}

/** Starts the writer, kills it at a random moment (mostly while it writes, sometimes while it
    starts and opens the file) and returns the highest number it reported committed, or
    first - 1 when it reported none. Fails the test when the child ended on its own. */
int runAndKill (const juce::String& writer, const juce::StringArray& arguments, int first,
                juce::Random& random, int maxDelayMilliseconds)
{
    qltest::ChildProcess child (writer, arguments);
    EXPECT_TRUE (child.isStarted());

    int lastCommitted = first - 1;
    juce::String line;
    auto note = [&] (const juce::String& text)
    {
        if (text.startsWith ("committed "))
            lastCommitted = text.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    };

    if (random.nextInt (5) != 0)
    {
        bool ready = false;
        while (! ready && child.readLine (line, 60000))
        {
            note (line);
            ready = (line == "ready");
        }
        EXPECT_TRUE (ready) << writer << " never got ready";
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) random.nextInt (maxDelayMilliseconds + 1);
    while (juce::Time::getMillisecondCounter() < deadline)
        if (child.readLine (line, (int) (deadline - juce::Time::getMillisecondCounter())))
            note (line);

    EXPECT_TRUE (child.kill()) << writer << " ended before it was killed";
    while (child.readLine (line, 0))
        note (line);
    return lastCommitted;
}

/** The support folder and template scripts a library controller needs, in parent and child alike. */
struct LibraryEnvironment
{
    // A killed writer leaves the model's crash marker, and the next model to start reveals the
    // support folder: to the recording launcher, not the desktop's file manager (a program that
    // outlives the test and writes into its home after the home has gone).
    QLRecordingLauncher launcher;
    QLScopedLauncher launcherInstalled { launcher };

    explicit LibraryEnvironment (const juce::File& supportFolder)
    {
        QLApplication::setSupportFolderOverride (supportFolder);
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        QLLua::getInstance()->runString (qltest::databaseOptionsFixture);
    }

    ~LibraryEnvironment()
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    QLApplication::Ptr app;
};

juce::String recordName (int transaction, int index)
{
    return "t" + juce::String (transaction) + "_r" + juce::String (index) + ".wav";
}

/** The per-run record count of the backup writer: runs of different sizes tell old from new. */
int backupRecordCount (int run)  { return 3 * (run % 7 + 1); }

juce::BigInteger snapshotIds (int n)
{
    juce::BigInteger ids;
    ids.setRange (n, 10, true);
    ids.setBit (1000 + 37 * n);
    return ids;
}

boost::shared_ptr<QLCFDictionary> backupRecord (int run, int index)
{
    auto md = boost::make_shared<QLCFDictionary>();
    md->setString (recordName (run, index), "Filename");
    md->setString ("/sfx/" + recordName (run, index), "FilePath");
    md->setString ("/sfx", "Pathname");
    return md;
}
}

// Writes transactions of records into the library the way a scan does, from transaction
// number arguments[2] on, reporting each commit.
QLTEST_CHILD_PROCESS (libraryWriter)
{
    const LibraryEnvironment environment { juce::File (arguments[0]) };
    QLSQLiteController controller;
    if (! controller.openDatabaseFile (juce::File (arguments[1])).wasOk())
        return 2;
    reportLine ("ready");

    for (int transaction = arguments[2].getIntValue(); transaction < writerLimit; ++transaction)
    {
        controller.beginTransaction();
        for (int i = 0; i < recordsPerTransaction; ++i)
        {
            auto record = qltest::LibraryFixture::record ({});
            record->setString ("/Lib/" + recordName (transaction, i), "FilePath");
            record->setString (recordName (transaction, i), "Description");
            if (controller.addRecord (record, true, 0, false) <= 0)
                return 3;
        }
        controller.endTransaction();
        reportLine ("committed " + juce::String (transaction));
    }
    return 0;
}

QLTEST_CHILD_PROCESS (optionsWriter)
{
    QLDatabaseOptions store ((juce::File (arguments[0])));
    store.createTables ("Effects");
    reportLine ("ready");

    for (int id = arguments[1].getIntValue(); id < writerLimit; ++id)
    {
        store.mark (id);
        reportLine ("committed " + juce::String (id));
    }
    return 0;
}

QLTEST_CHILD_PROCESS (snapshotWriter)
{
    QLDatabaseSnapshot store ((juce::File (arguments[0])));
    reportLine ("ready");

    for (int n = arguments[1].getIntValue(); n < writerLimit; ++n)
    {
        store.saveSnapshot ("library-uuid", "snapshot " + juce::String (n), snapshotIds (n), juce::var());
        reportLine ("committed " + juce::String (n));
    }
    return 0;
}

QLTEST_CHILD_PROCESS (backupWriter)
{
    reportLine ("ready");

    for (int run = arguments[1].getIntValue(); run < writerLimit; ++run)
    {
        QLDBBackup backup ((juce::File (arguments[0])));
        backup.beginTransaction();
        for (int i = 0; i < backupRecordCount (run); ++i)
            backup.backupRecord (i + 1, "0123456789abcdef0123456789abcdef", backupRecord (run, i));
        backup.endTransaction();
        if (! backup.finish())
            return 2;
        reportLine ("committed " + juce::String (run));
    }
    return 0;
}

TEST (KilledWriter, LibraryKeepsExactlyTheCommittedTransactions)
{
    qltest::TempFolder support;
    juce::File library;
    {
        LibraryEnvironment environment (support.get());
        QLSQLiteController controller;
        ASSERT_TRUE (controller.createDatabase ("Effects", "", false).wasOk());
        library = support.child ("Databases").getChildFile ("Effects.sqlite");
        ASSERT_TRUE (library.existsAsFile());
    }

    juce::Random random (20241216);
    int complete = 0;   // transactions 0 .. complete-1 are in the library

    for (int kill = 0; kill < killCount; ++kill)
    {
        const int reported = runAndKill ("libraryWriter",
                                         { support.get().getFullPathName(), library.getFullPathName(), juce::String (complete) },
                                         complete, random, 150);

        LibraryEnvironment environment (support.get());
        QLSQLiteController controller;
        ASSERT_TRUE (controller.openDatabaseFile (library).wasOk()) << "after kill " << kill;
        auto& db = *controller.getDatabase();
        ASSERT_EQ (qltest::queryScalar (db, "PRAGMA integrity_check"), "ok") << "after kill " << kill;

        std::map<int, int> perTransaction;
        auto statement = db.prepare ("SELECT Description FROM Vorlanmetadata");
        ASSERT_NE (statement, nullptr);
        statement->execute();
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            ++perTransaction[sqliteRowGetString (row, 0).fromFirstOccurrenceOf ("t", false, false).getIntValue()];
        statement.reset();

        // Every transaction the child reported is there; the one it committed but could not
        // report yet may be too. Nothing of a transaction that did not commit is.
        const int found = (int) perTransaction.size();
        ASSERT_TRUE (found == reported + 1 || found == reported + 2)
            << "after kill " << kill << ": " << found << " transactions, last reported " << reported;
        for (auto& [transaction, count] : perTransaction)
        {
            ASSERT_LT (transaction, found) << "after kill " << kill;
            ASSERT_EQ (count, recordsPerTransaction) << "transaction " << transaction << " after kill " << kill;
        }
        complete = found;
    }
    EXPECT_GT (complete, killCount / 2);   // the kills did not all come before the first commit
}

TEST (KilledWriter, OptionsStoreKeepsExactlyTheCommittedMarks)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("dboptions.sqlite");
    juce::Random random (4242);
    int next = 1;   // marks 1 .. next-1 are stored

    for (int kill = 0; kill < killCount; ++kill)
    {
        const int reported = runAndKill ("optionsWriter", { file.getFullPathName(), juce::String (next) }, next, random, 60);

        ASSERT_EQ (qltest::StoreReader (file).scalar ("PRAGMA integrity_check"), "ok") << "after kill " << kill;
        QLDatabaseOptions store (file);
        store.createTables ("Effects");
        const int count = store.getMarkCount();
        ASSERT_TRUE (count == reported || count == reported + 1) << "after kill " << kill << ": " << count << " marks, last reported " << reported;
        ASSERT_TRUE (count == 0 || (store.isMarked (1) && store.isMarked (count))) << "after kill " << kill;
        ASSERT_FALSE (store.isMarked (count + 1)) << "after kill " << kill;
        next = count + 1;
    }
}

TEST (KilledWriter, SnapshotStoreHoldsTheOldOrTheNewSnapshotWhole)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("dbsnapshots.sqlite");
    juce::Random random (777);
    int saved = -1;   // the number of the snapshot in the store, -1 for none

    for (int kill = 0; kill < killCount; ++kill)
    {
        const int reported = runAndKill ("snapshotWriter", { file.getFullPathName(), juce::String (saved + 1) }, saved + 1, random, 60);

        ASSERT_EQ (qltest::StoreReader (file).scalar ("PRAGMA integrity_check"), "ok") << "after kill " << kill;
        QLDatabaseSnapshot store (file);
        juce::String text;
        auto ids = store.loadSnapshot ("library-uuid", text);
        if (ids == nullptr)
        {
            ASSERT_EQ (reported, -1) << "a committed snapshot is lost after kill " << kill;
            continue;
        }
        const int n = text.fromFirstOccurrenceOf ("snapshot ", false, false).getIntValue();
        ASSERT_TRUE (n == reported || n == reported + 1) << "after kill " << kill << ": snapshot " << n << ", last reported " << reported;
        ASSERT_EQ (*ids, snapshotIds (n)) << "the ids of snapshot " << n << " after kill " << kill;
        saved = n;
    }
}

TEST (KilledWriter, BackupIsTheOldOrTheNewFileWhole)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");
    juce::Random random (9001);
    int finished = -1;   // the run whose backup is in place, -1 for none

    for (int kill = 0; kill < killCount; ++kill)
    {
        const int reported = runAndKill ("backupWriter", { file.getFullPathName(), juce::String (finished + 1) }, finished + 1, random, 100);

        if (! file.existsAsFile())
        {
            ASSERT_EQ (finished, -1) << "the backup file vanished after kill " << kill;
            ASSERT_EQ (reported, -1) << "a finished backup is missing after kill " << kill;
            continue;
        }

        qltest::StoreReader reader (file);
        ASSERT_EQ (reader.scalar ("PRAGMA integrity_check"), "ok") << "after kill " << kill;
        const int count = reader.number ("SELECT count(*) FROM `assets`");
        const int run = reader.number ("SELECT min(substr(filename, 2)) FROM `assets`");   // "t<run>_r<i>.wav"
        ASSERT_TRUE (run == reported || run == reported + 1) << "after kill " << kill << ": run " << run << ", last reported " << reported;
        ASSERT_GE (run, finished) << "after kill " << kill;
        ASSERT_EQ (count, backupRecordCount (run)) << "backup of run " << run << " after kill " << kill;
        finished = run;
    }
}

// Creates the library "Made" over and over (deleting it after each creation), so that a kill at
// any moment often falls inside a creation.
QLTEST_CHILD_PROCESS (libraryCreator)
{
    const LibraryEnvironment environment { juce::File (arguments[0]) };
    const auto made = juce::File (arguments[0]).getChildFile ("Databases").getChildFile ("Made.sqlite");
    reportLine ("ready");

    for (int n = 0; n < writerLimit; ++n)
    {
        {
            QLSQLiteController controller;
            if (! controller.createDatabase ("Made", "", false).wasOk())
                return 2;
        }
        made.deleteFile();
    }
    return 0;
}

TEST (KilledWriter, ACreationKilledMidwayLeavesAHiddenCopyThatTheNextCreationRemovesUnlessItIsHeld)
{
    qltest::TempFolder support;
    const auto folder = support.child ("Databases");
    ASSERT_TRUE (folder.createDirectory());
    // What find, which nobody here wrote, lists of the library's hidden copies and their journals.
    const auto hiddenCopies = [&folder]
    {
        const auto run = qltest::runExternalTool ({ "find", folder.getFullPathName(), "-maxdepth", "1", "-name", ".Made_temp*" });
        EXPECT_TRUE (run.finished);
        auto lines = juce::StringArray::fromLines (run.output);
        lines.removeEmptyStrings();
        return lines;
    };

    juce::Random random (20261228);
    juce::StringArray left;
    for (int kill = 0; kill < 60 && left.isEmpty(); ++kill)
    {
        qltest::ChildProcess child ("libraryCreator", { support.get().getFullPathName() });
        ASSERT_TRUE (child.isStarted());
        juce::String line;
        while (line != "ready" && child.readLine (line, 60000)) {}
        ASSERT_EQ (line, "ready");
        juce::Thread::sleep (random.nextInt (40));
        ASSERT_TRUE (child.kill()) << "the creator ended before it was killed";
        for (auto& path : hiddenCopies())
            if (path.endsWith (".sqlite"))
                left.add (path);
    }
    ASSERT_FALSE (left.isEmpty()) << "no kill fell inside a creation";

    // A copy that a running creation holds is not the next creation's to take.
    const auto heldName = folder.getChildFile (".Made_temp1234abcd.sqlite");
    const int held = QLReplacementCopy::holdCopy (heldName);
    ASSERT_GE (held, 0);

    {
        LibraryEnvironment environment (support.get());
        QLSQLiteController controller;
        ASSERT_TRUE (controller.createDatabase ("Made", "", false).wasOk());
    }

    EXPECT_EQ (hiddenCopies(), juce::StringArray (heldName.getFullPathName())) << "the killed creation's copy was left";
    ::close (held);
    const auto check = qltest::runExternalTool ({ "sqlite3", folder.getChildFile ("Made.sqlite").getFullPathName(), "PRAGMA integrity_check;" });
    EXPECT_EQ (check.output.trim(), "ok");
}
