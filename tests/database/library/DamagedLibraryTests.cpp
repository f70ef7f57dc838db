// Library files damaged, emptied or made by someone else, made at test time: the controller refuses
// each with words that name the file, writes nothing into it (judged by cmp), and damage found by a
// read after opening is an error the user sees rather than an end of the rows. sqlite3 judges that
// each damaged file is damaged.
#include "LibraryTestSupport.h"

#include "ExternalTool.h"
#include "QLOutsideLock.h"

#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite/SQLiteYieldingReads.h"
#include "database/sqlite_controller/maintenance/QLLibraryFileCheck.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <atomic>

#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using DamagedLibrary = qltest::LibraryFixture;

juce::String sqlite3Says (const juce::File& file, const juce::String& sql)
{
    const auto run = qltest::runExternalTool ({ "sqlite3", file.getFullPathName(), sql },
                                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 60000);
    return run.started ? run.output.trim() : juce::String ("<sqlite3 did not start>");
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    const auto run = qltest::runExternalTool ({ "cmp", a.getFullPathName(), b.getFullPathName() });
    return run.finished && run.exitCode == 0;
}

void overwriteBytes (const juce::File& file, juce::int64 offset, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (offset));
    ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
}

juce::int64 pageOffset (const juce::File& library, int page)
{
    return (juce::int64) (page - 1) * sqlite3Says (library, "PRAGMA page_size").getLargeIntValue();
}

/** Waits for a whole-file check begun after `before` was read (QLLibraryFileCheck::wholeFileChecksEnded)
    to come to its end: then all it tells has been told. */
bool aCheckEnds (int before)
{
    return qltest::waitUntil ([&] { return QLLibraryFileCheck::wholeFileChecksEnded() > before; });
}

/** What the check writes to the log of a table it finds damaged or cannot finish. */
constexpr const char* checkLogLine = "Library check of";
}

TEST_F (DamagedLibrary, EachIsRefusedUnchangedWithWordsThatNameTheFile)
{
    // A whole library to damage: the template's tables, a few records.
    create ("Good");
    for (int i = 0; i < 20; ++i)
        ASSERT_GT (add ("/Lib/good" + juce::String (i) + ".wav", { { "Description", "a door" } }), 0);
    controller = std::make_unique<QLSQLiteController>();
    const auto good = support.child ("good-copy.sqlite");
    ASSERT_TRUE (libraryFile ("Good").copyFileTo (good));

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* refusalSays;
        bool sqliteFindsDamage;
    };

    const Case cases[] = {
        { "zero-length", [] (const juce::File& f) { f.deleteFile(); f.create(); }, "is empty", false },
        { "text", [] (const juce::File& f) { f.replaceWithText ("this is no database, just text that is long enough to look like one"); },
          "is damaged", true },
        { "header", [&] (const juce::File& f)
          {
              good.copyFileTo (f);
              const juce::uint8 badPageSize[] = { 0x00, 0x03 };
              overwriteBytes (f, 16, juce::MemoryBlock (badPageSize, 2));
          }, "is damaged", true },
        { "empty SQLite database", [] (const juce::File& f) { sqlite3Says (f, "PRAGMA user_version=7"); },
          "no library of this program", false },
        { "foreign SQLite database", [] (const juce::File& f) { sqlite3Says (f, "CREATE TABLE notes (text); INSERT INTO notes VALUES ('x')"); },
          "no library of this program", false },
        { "cut in the middle of its last page", [&] (const juce::File& f)
          {
              good.copyFileTo (f);
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), f.getSize() - 1000), 0);
          }, "is damaged", true },
        { "cut by its last pages", [&] (const juce::File& f)
          {
              good.copyFileTo (f);
              const auto pageSize = sqlite3Says (f, "PRAGMA page_size").getLargeIntValue();
              ASSERT_GT (f.getSize(), 4 * pageSize);
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), f.getSize() - 2 * pageSize), 0);
          }, "is cut short", true },
        { "zeroed metadata root page", [&] (const juce::File& f)
          {
              good.copyFileTo (f);
              const int root = sqlite3Says (f, "SELECT rootpage FROM sqlite_master WHERE name = 'Vorlanmetadata'").getIntValue();
              ASSERT_GT (root, 1);
              juce::MemoryBlock zeros ((size_t) sqlite3Says (f, "PRAGMA page_size").getIntValue(), true);
              overwriteBytes (f, pageOffset (f, root), zeros);
          }, "is damaged", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = libraryFile ("Broken");
        file.deleteFile();
        c.make (file);
        ASSERT_TRUE (file.existsAsFile());
        const auto before = support.child ("before.sqlite");
        ASSERT_TRUE (file.copyFileTo (before));

        controller = std::make_unique<QLSQLiteController>();
        const auto selected = controller->selectDatabase ("Broken");
        EXPECT_TRUE (selected.failed());
        EXPECT_TRUE (selected.getErrorMessage().contains (file.getFullPathName())) << selected.getErrorMessage();
        EXPECT_TRUE (selected.getErrorMessage().contains (c.refusalSays)) << selected.getErrorMessage();
        EXPECT_EQ (controller->getDatabase(), nullptr);

        // Asked to make a library of that name, the controller does not build one into the file.
        EXPECT_TRUE (controller->createDatabase ("Broken", "min", false).failed());
        EXPECT_EQ (controller->getDatabase(), nullptr);
        controller.reset();
        EXPECT_TRUE (sameBytes (before, file)) << "the refused file was changed";

        if (c.sqliteFindsDamage)
            EXPECT_NE (sqlite3Says (file, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F (DamagedLibrary, DamageALaterReadFindsIsShownNamingTheFileAndTheReadFails)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    // Enough records, with long texts, for the record table to span many pages.
    create ("Many");
    const int recordCount = 1500;
    controller->beginTransaction();
    for (int i = 0; i < recordCount; ++i)
        ASSERT_GT (add ("/Lib/many" + juce::String (i) + ".wav", { { "Description", juce::String::repeatedString ("rain on a tin roof ", 20).toRawUTF8() } }), 0);
    controller->endTransaction();
    controller = std::make_unique<QLSQLiteController>();

    // Garbage over a leaf page in the middle of the records: the file opens (its schema, first
    // and last pages are whole) and only a read of every record meets the damage.
    const auto file = libraryFile ("Many");
    const auto leaves = juce::StringArray::fromLines (sqlite3Says (file, "SELECT pageno FROM dbstat WHERE name = 'Vorlanmetadata' "
                                                                          "AND pagetype = 'leaf' ORDER BY pageno"));
    ASSERT_GT (leaves.size(), 3);
    juce::MemoryBlock garbage ((size_t) sqlite3Says (file, "PRAGMA page_size").getIntValue());
    juce::Random random (120);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    overwriteBytes (file, pageOffset (file, leaves[leaves.size() / 2].getIntValue()), garbage);
    ASSERT_NE (sqlite3Says (file, "PRAGMA integrity_check"), "ok");

    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    ASSERT_TRUE (controller->selectDatabase ("Many").wasOk());
    EXPECT_LE (alerts.count(), 1);   // the check of the whole file after opening may be first
    controller->whereAll();
    const auto results = controller->getResults();
    EXPECT_NE (results != nullptr ? (int) results->size() : 0, recordCount) << "the damaged library was listed as whole";

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Database error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (file.getFullPathName())) << alerts.alerts()[0].text;
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("is damaged"));

    // Once per file: the next read that meets it, and the check of the whole file, add no second box.
    controller->whereAll();
    ASSERT_TRUE (aCheckEnds (checks));
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (DamagedLibrary, ACheckOfTheWholeFileAfterOpeningTellsOfDamageNoReadMetAndHoldsUpNoSearch)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    create ("Checked");
    controller->beginTransaction();
    for (int i = 0; i < 1500; ++i)
        ASSERT_GT (add ("/Lib/" + juce::String::repeatedString ("deep folder/", 12) + "checked" + juce::String (i) + ".wav",
                        { { "Description", "door slam" } }), 0);
    controller->endTransaction();
    controller = std::make_unique<QLSQLiteController>();

    // Garbage over a leaf of the file path index, which neither the opening nor a listing of
    // the records reads.
    const auto file = libraryFile ("Checked");
    const juce::String index ("VorlanfilePathindex");
    const auto leaves = juce::StringArray::fromLines (sqlite3Says (file, "SELECT pageno FROM dbstat WHERE name = '" + index + "' "
                                                                          "AND pagetype = 'leaf' ORDER BY pageno"));
    ASSERT_GE (leaves.size(), 2) << index;
    juce::MemoryBlock garbage ((size_t) sqlite3Says (file, "PRAGMA page_size").getIntValue());
    juce::Random random (126);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    overwriteBytes (file, pageOffset (file, leaves[0].getIntValue()), garbage);
    ASSERT_NE (sqlite3Says (file, "PRAGMA integrity_check"), "ok");

    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    ASSERT_TRUE (controller->selectDatabase ("Checked").wasOk());
    controller->whereAll();
    ASSERT_NE (controller->getResults(), nullptr);
    EXPECT_EQ ((int) controller->getResults()->size(), 1500);

    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; })) << "the damage was never told";
    EXPECT_EQ (alerts.alerts()[0].title, "Database error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (file.getFullPathName())) << alerts.alerts()[0].text;
    ASSERT_TRUE (aCheckEnds (checks));
    EXPECT_EQ (alerts.count(), 1);

    // A whole file opened afterwards says nothing, in a box or in the log.
    controller = std::make_unique<QLSQLiteController>();
    create ("Whole");
    ASSERT_GT (add ("/Lib/whole.wav", { { "Description", "door" } }), 0);
    controller = std::make_unique<QLSQLiteController>();
    qltest::LogCapture log;
    const int wholeChecks = QLLibraryFileCheck::wholeFileChecksEnded();
    ASSERT_TRUE (controller->selectDatabase ("Whole").wasOk());
    ASSERT_TRUE (aCheckEnds (wholeChecks));
    EXPECT_EQ (alerts.count(), 1);
    EXPECT_FALSE (log.contains (checkLogLine)) << log.lines().joinIntoString ("\n");
}

// While a search runs the check reads nothing of the file (it would share the processors and the
// file with the search); it goes on where it stood once the search has run, and still finds the
// damage.
TEST_F (DamagedLibrary, TheWholeFileCheckWaitsWhileASearchRunsAndStillTellsOfTheDamageAfter)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    create ("Checked");
    controller->beginTransaction();
    for (int i = 0; i < 1500; ++i)
        ASSERT_GT (add ("/Lib/" + juce::String::repeatedString ("deep folder/", 12) + "waited" + juce::String (i) + ".wav",
                        { { "Description", "door slam" } }), 0);
    controller->endTransaction();
    controller = std::make_unique<QLSQLiteController>();

    const auto file = libraryFile ("Checked");
    const auto leaves = juce::StringArray::fromLines (sqlite3Says (file, "SELECT pageno FROM dbstat WHERE name = 'VorlanfilePathindex' "
                                                                          "AND pagetype = 'leaf' ORDER BY pageno"));
    ASSERT_GE (leaves.size(), 2);
    juce::MemoryBlock garbage ((size_t) sqlite3Says (file, "PRAGMA page_size").getIntValue());
    juce::Random random (127);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    overwriteBytes (file, pageOffset (file, leaves[0].getIntValue()), garbage);

    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    const int waits = SQLiteYieldingReads::waitsBegun();
    {
        const SQLiteYieldingReads::Search search;
        ASSERT_TRUE (controller->selectDatabase ("Checked").wasOk());
        ASSERT_TRUE (qltest::waitUntil ([&] { return SQLiteYieldingReads::waitsBegun() > waits; })) << "the check never waited";
        EXPECT_EQ (QLLibraryFileCheck::wholeFileChecksEnded(), checks);

        // The search itself waits for nothing of the check's.
        controller->searchOrderedByLibrary (juce::JSON::parse (R"({"terms":[{"term":"door"}]})"));
        EXPECT_EQ ((int) controller->results.size(), 1500);
    }

    ASSERT_TRUE (aCheckEnds (checks));
    ASSERT_GT (alerts.count(), 0) << "the damage was never told";
    EXPECT_TRUE (alerts.alerts()[0].text.contains (file.getFullPathName())) << alerts.alerts()[0].text;
}

// The check reads a table without the program's SQLite lock: a search made meanwhile runs, a
// write that waits for the file makes the check let go of it, and an owner that holds the lock
// ends the check without waiting for it in turn.
TEST_F (DamagedLibrary, TheWholeFileCheckLetsSearchesAndWritesThroughAndEndsUnderAHeldLock)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    create ("Checked");
    controller->beginTransaction();
    for (int i = 0; i < 1500; ++i)
        ASSERT_GT (add ("/Lib/checked" + juce::String (i) + ".wav", { { "Description", "door slam" } }), 0);
    controller->endTransaction();
    controller = std::make_unique<QLSQLiteController>();

    // The check, once under way, reads on (stays where it is) until a write waits for the file
    // or it is told to end. The search must come back while it stays: a check that kept the
    // SQLite lock would hold the search until the check gave up staying. The table it stays in
    // when the write comes must be begun again after it: a check that read on through the
    // write's wait would finish that table, and the write would wait for it.
    std::atomic<int> underWay { 0 };
    std::atomic<bool> searched { false }, searchedWhileChecking { false }, gaveUp { false }, letGo { false };
    std::atomic<bool> writeWaited { false }, begunAgain { false };
    std::mutex tableLock;
    juce::String firstTable;
    struct Observer
    {
        explicit Observer (std::function<void (const juce::String&, bool)> f)  { QLLibraryFileCheck::setWholeFileCheckObserver (std::move (f)); }
        ~Observer()  { QLLibraryFileCheck::setWholeFileCheckObserver (nullptr); }
    } observer ([&] (const juce::String& table, bool beginning)
    {
        {
            const std::lock_guard<std::mutex> l (tableLock);
            if (firstTable.isEmpty())
                firstTable = table;
            else if (writeWaited && beginning && table == firstTable)
                begunAgain = true;
        }
        ++underWay;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + qltest::waitMilliseconds;
        while (! gaveUp && ! letGo && ! juce::Thread::currentThreadShouldExit() && ! QLSQLite::wasBusyWaitedForWithin (10))
        {
            if (searched)
                searchedWhileChecking = true;
            gaveUp = juce::Time::getMillisecondCounterHiRes() >= deadline;
            juce::Thread::sleep (1);
        }
        if (QLSQLite::wasBusyWaitedForWithin (10))
            writeWaited = true;
    });

    ASSERT_TRUE (controller->selectDatabase ("Checked").wasOk());
    ASSERT_TRUE (qltest::waitUntil ([&] { return underWay.load() > 0; }));

    controller->whereAll();
    searched = true;
    ASSERT_NE (controller->getResults(), nullptr);
    EXPECT_EQ ((int) controller->getResults()->size(), 1500);
    EXPECT_TRUE (qltest::waitUntil ([&] { return searchedWhileChecking || gaveUp; }));
    EXPECT_TRUE (searchedWhileChecking) << "the search waited for the check of a table";

    EXPECT_GT (add ("/Lib/written meanwhile.wav", { { "Description", "door" } }), 0);
    EXPECT_TRUE (qltest::waitUntil ([&] { return begunAgain.load(); })) << "the check did not begin the table again";

    {
        const SQLiteLock::ScopedLockType held (getSQLiteLock());
        controller = std::make_unique<QLSQLiteController>();
    }

    // Let go, the check of the whole file finds it whole and says nothing.
    qltest::LogCapture log;
    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    ASSERT_TRUE (controller->selectDatabase ("Checked").wasOk());
    controller->whereAll();
    EXPECT_EQ ((int) controller->getResults()->size(), 1501);
    letGo = true;
    EXPECT_TRUE (aCheckEnds (checks));
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_FALSE (log.contains (checkLogLine)) << log.lines().joinIntoString ("\n");
    controller.reset();   // ends a check the observer holds, before the observer goes
}

// The check reads every page of the file for a minute or more in a large library: it takes only
// the processor time the program's other threads leave, so that a search made meanwhile does not
// share its processors with it. Its thread alone is lowered, not the program's.
TEST_F (DamagedLibrary, TheWholeFileCheckRunsAtTheLowestPriorityAndLeavesTheProgramsAsItWas)
{
    create ("Niced");
    for (int i = 0; i < 20; ++i)
        ASSERT_GT (add ("/Lib/niced" + juce::String (i) + ".wav", { { "Description", "rain" } }), 0);
    controller = std::make_unique<QLSQLiteController>();

    errno = 0;
    const int ownBefore = ::getpriority (PRIO_PROCESS, (id_t) ::gettid());
    ASSERT_EQ (errno, 0);
    std::atomic<int> checking { 100 };
    struct Observer
    {
        explicit Observer (std::function<void (const juce::String&, bool)> f)  { QLLibraryFileCheck::setWholeFileCheckObserver (std::move (f)); }
        ~Observer()  { QLLibraryFileCheck::setWholeFileCheckObserver (nullptr); }
    } observer ([&] (const juce::String&, bool) { checking = ::getpriority (PRIO_PROCESS, (id_t) ::gettid()); });

    ASSERT_TRUE (controller->selectDatabase ("Niced").wasOk());
    ASSERT_TRUE (qltest::waitUntil ([&] { return checking.load() != 100; })) << "the check never ran";
    EXPECT_EQ (checking.load(), 19);
    EXPECT_EQ (::getpriority (PRIO_PROCESS, (id_t) ::gettid()), ownBefore);
    controller.reset();   // ends the check before the observer goes
}

TEST_F (DamagedLibrary, ARecordItsIndexListsThatTheTableLacksIsDamageNotABlankRow)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    create ("Lost");
    int ids[3] {};
    for (int i = 0; i < 3; ++i)
        ASSERT_GT (ids[i] = add ("/Lib/lost" + juce::String (i) + ".wav", { { "Description", "crowd door" } }), 0);
    controller = std::make_unique<QLSQLiteController>();

    // The row goes without the triggers that would take it out of the full-text index, as
    // when the page that held it is lost.
    const auto file = libraryFile ("Lost");
    const auto triggers = juce::StringArray::fromLines (sqlite3Says (file, "SELECT name FROM sqlite_master WHERE type = 'trigger'"));
    juce::String drop;
    for (auto& name : triggers)
        drop << "DROP TRIGGER `" << name << "`; ";
    sqlite3Says (file, drop + "DELETE FROM Vorlanmetadata WHERE RecID = " + juce::String (ids[1]));
    ASSERT_EQ (sqlite3Says (file, "SELECT count(*) FROM Vorlanmetadata"), "2");

    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    ASSERT_TRUE (controller->selectDatabase ("Lost").wasOk());
    const auto listed = controller->selectRecIDSet ("SELECT docid FROM `fulltext` WHERE `fulltext` MATCH 'door'");
    ASSERT_NE (listed, nullptr);
    ASSERT_EQ (listed->countNumberOfSetBits(), 3);
    const auto rows = controller->getFieldForRecIDs (*listed, { "Description" });
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (rows->count(), 2);

    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; }));
    EXPECT_EQ (alerts.alerts()[0].title, "Database error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (file.getFullPathName())) << alerts.alerts()[0].text;
    controller->getFieldForRecIDs (*listed, { "Description" });
    ASSERT_TRUE (aCheckEnds (checks));
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (DamagedLibrary, AWalModeLibraryWhosePagesAreInItsWalFileOpensWhole)
{
    create ("Logged");
    ASSERT_EQ (controller->getDatabase()->execute ("PRAGMA journal_mode=WAL"), 0);
    controller->beginTransaction();
    for (int i = 0; i < 300; ++i)
        ASSERT_GT (add ("/Lib/logged" + juce::String (i) + ".wav", { { "Description", juce::String::repeatedString ("wind ", 40).toRawUTF8() } }), 0);
    controller->endTransaction();

    // A copy taken while the library is open: the newest pages are in the -wal file only.
    const auto file = libraryFile ("Logged");
    const auto wal = file.getSiblingFile ("Logged.sqlite-wal");
    ASSERT_GT (wal.getSize(), 0);
    const auto copy = libraryFile ("Copied");
    ASSERT_TRUE (file.copyFileTo (copy));
    ASSERT_TRUE (wal.copyFileTo (copy.getSiblingFile ("Copied.sqlite-wal")));
    controller = std::make_unique<QLSQLiteController>();

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    qltest::LogCapture log;
    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    const auto opened = controller->selectDatabase ("Copied");
    ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
    EXPECT_EQ (controller->getTotalRecordCount(), 300);
    ASSERT_TRUE (aCheckEnds (checks));
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_FALSE (log.contains (checkLogLine)) << log.lines().joinIntoString ("\n");
    controller.reset();
    EXPECT_EQ (sqlite3Says (copy, "PRAGMA integrity_check"), "ok");
}

// Held past the 20 s wait at opening: the file is whole and opens once the lock goes.
TEST_F (DamagedLibrary, ALibraryAnotherProgramHoldsLockedIsInUseNotDamagedAndOpensOnceTheLockGoes)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    create ("Locked");
    ASSERT_GT (add ("/Lib/locked.wav", { { "Description", "a door" } }), 0);
    controller = std::make_unique<QLSQLiteController>();
    const auto file = libraryFile ("Locked");

    qltest::OutsideLock lock (file);
    ASSERT_TRUE (lock.held);
    const auto opened = controller->selectDatabase ("Locked");
    ASSERT_TRUE (opened.failed());
    EXPECT_TRUE (opened.getErrorMessage().contains (file.getFullPathName() + " is in use by another program")) << opened.getErrorMessage();
    EXPECT_TRUE (QLLibraryFileCheck::isInUseText (opened.getErrorMessage()));
    EXPECT_FALSE (opened.getErrorMessage().contains ("damaged")) << opened.getErrorMessage();
    EXPECT_EQ (alerts.count(), 0);

    lock.release();
    qltest::LogCapture log;
    const int checks = QLLibraryFileCheck::wholeFileChecksEnded();
    ASSERT_TRUE (controller->selectDatabase ("Locked").wasOk());
    EXPECT_EQ (controller->whereAll(), 1);
    EXPECT_EQ (sqlite3Says (file, "PRAGMA integrity_check"), "ok");
    ASSERT_TRUE (aCheckEnds (checks));
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_FALSE (log.contains (checkLogLine)) << log.lines().joinIntoString ("\n");
}

// A write that loses to the lock says why and names its record, also an update that carries only
// the fields it changes.
TEST_F (DamagedLibrary, AnUpdateThatLosesToAnOutsideLockSaysTheLibraryIsInUseAndNamesItsRecord)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    create ("Busy");
    const int id = add ("/Lib/busy.wav", { { "Description", "a door" } });
    ASSERT_GT (id, 0);

    controller->database->setBusyTimeout (2000);   // the wait is not what this test is about
    qltest::OutsideLock lock (libraryFile ("Busy"));
    ASSERT_TRUE (lock.held);
    auto change = boost::make_shared<QLCFDictionary>();
    change->setString ("a slam", "Description");
    EXPECT_LE (controller->writeRecord (change, false, id, {}), 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; }));
    const auto text = alerts.alerts()[0].text;
    EXPECT_TRUE (text.contains ("in use by another program")) << text;
    EXPECT_TRUE (text.contains ("the record of record " + juce::String (id) + " was not written")) << text;
    EXPECT_FALSE (text.contains ("record of  was")) << text;
}
