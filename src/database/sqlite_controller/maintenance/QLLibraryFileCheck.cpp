#include "database/sqlite_controller/maintenance/QLLibraryFileCheck.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite/SQLiteYieldingReads.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"
#include "platform/alerts/QLAlertPresenter.h"

#include "foundation/text/QLUTF8Text.h"

#include <sys/stat.h>
#include <sqlite3.h>
#include <atomic>

#include <mutex>
#include <set>

namespace
{
const char* const libraryWhatToDo =
    "Quit the program and put back a copy of the file from your backups, or create a new library and "
    "scan the sound folders into it again. Nothing was written to the file.";

std::mutex& reportedDamageLock()
{
    static std::mutex lock;
    return lock;
}

std::set<juce::String>& reportedDamage()
{
    static std::set<juce::String> paths;
    return paths;
}

/** True the first time a file's damage is reported since it last opened cleanly. */
bool firstDamageReport (const juce::String& path)
{
    const std::lock_guard<std::mutex> l (reportedDamageLock());
    return reportedDamage().insert (path).second;
}

void forgetDamageReport (const juce::String& path)
{
    const std::lock_guard<std::mutex> l (reportedDamageLock());
    reportedDamage().erase (path);
}
}

juce::String QLLibraryFileCheck::checkHeader (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // A FIFO would hold the first read up for ever, a link to a device read as a library.
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        return "The library file " + path + " is not a regular file: it holds no library. Nothing was read from it or written to it. "
               "Put back a copy of the file from your backups, or create a new library.";
    if (file.getSize() == 0)
        return "The library file " + path + " is empty: it holds no library. Nothing was written to it. "
               "Put back a copy of the file from your backups, or create a new library.";

    if (! file.hasReadAccess())
        return "The library file " + path + " cannot be read.";
    if (! QLSQLite::hasDatabaseHeader (file))
        return damagedText (file, "file is not a database");
    return checkSize (file);
}

juce::String QLLibraryFileCheck::checkSize (const juce::File& file)
{
    juce::uint8 header[100] = {};
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.read (header, (int) sizeof (header)) != (int) sizeof (header))
            return damagedText (file, "the file is shorter than its header");
    }

    const auto storedPageSize = juce::ByteOrder::bigEndianShort (header + 16);
    const juce::int64 pageSize = storedPageSize == 1 ? 65536 : (juce::int64) storedPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return damagedText (file, "the header names no valid page size");

    // A transaction cut short by a crash leaves the file as it was midway and its journal beside
    // it; SQLite puts the file back from the journal when it opens it.
    const auto journal = file.getSiblingFile (file.getFileName() + "-journal");
    if (journal.existsAsFile() && journal.getSize() > 0)
        return {};

    const auto size = file.getSize();
    if (size % pageSize != 0)
        return damagedText (file, "the file ends in the middle of a page (" + juce::String (size) + " bytes, pages of "
                                      + juce::String (pageSize) + ")");

    // The header's page count holds only where the change counter matches the version it was
    // written by. In WAL mode the pages past the file may be in its -wal file, still to be
    // copied back: then the file may rightly hold fewer.
    const bool walMode = header[18] == 2 || header[19] == 2;
    const auto wal = file.getSiblingFile (file.getFileName() + "-wal");
    const bool walHoldsPages = walMode && wal.existsAsFile() && wal.getSize() > 0;
    const auto pageCount = (juce::int64) juce::ByteOrder::bigEndianInt (header + 28);
    if (juce::ByteOrder::bigEndianInt (header + 24) == juce::ByteOrder::bigEndianInt (header + 92) && pageCount > 0 && ! walHoldsPages && pageCount * pageSize > size)
        return damagedText (file, "the file is cut short: its header counts " + juce::String (pageCount) + " pages, the file holds "
                                      + juce::String (size / pageSize));
    return {};
}

juce::String QLLibraryFileCheck::checkSchema (QLSQLite& database, const juce::File& file, const juce::String& tablePrefix)
{
    // SQLite's own words for the damage, caught while the checks run.
    juce::String sqliteMessage;
    database.setDamageHandler ([&sqliteMessage] (const juce::String& message) { if (sqliteMessage.isEmpty()) sqliteMessage = message; });
    const auto damageBefore = database.getDamageCount();
    auto damaged = [&] { return database.getDamageCount() != damageBefore; };

    juce::String problem;
    const auto busyBefore = database.getBusyFailureCount();
    const auto schema = QLControllerQuery::run (&database, "SELECT `name`, `type`, `rootpage` FROM sqlite_master", {}, -1);

    // A file another program holds locked past the busy bound is whole for all that: it is said
    // to be in use, and opens once the lock goes. Only a read that fails otherwise is damage.
    if (! damaged() && ! schema.ok && database.getBusyFailureCount() != busyBefore)
    {
        problem = inUseText (file);
    }
    else if (damaged() || ! schema.ok)
    {
        problem = damagedText (file, sqliteMessage.isNotEmpty() ? sqliteMessage : juce::String ("the schema cannot be read"));
    }
    else
    {
        bool hasRecords = false;

        for (auto& row : schema.rows)
        {
            const auto name = sqliteRowGetString (row, 0);
            if (sqliteRowGetString (row, 1) != "table" || sqliteRowGetInt (row, 2) <= 0)
                continue;
            hasRecords = hasRecords || name.equalsIgnoreCase (tablePrefix + "metadata");

            // A table's first page: a zeroed or overwritten root shows here at once rather than
            // as a library that looks empty. (Without NOT INDEXED SQLite would read the smallest
            // index instead of the table.)
            const auto busyBeforeTable = database.getBusyFailureCount();
            const auto firstPage = QLControllerQuery::run (&database, "SELECT 1 FROM " + sqliteQuoteIdentifier (name) + " NOT INDEXED LIMIT 1", {}, 1);
            if (! firstPage.ok && ! damaged() && database.getBusyFailureCount() != busyBeforeTable)
            {
                problem = inUseText (file);
                break;
            }
            if (damaged())
            {
                problem = damagedText (file, sqliteMessage.isNotEmpty() ? sqliteMessage : "the table " + name + " cannot be read");
                break;
            }
        }

        if (problem.isEmpty() && ! hasRecords)
            problem = "The file " + file.getFullPathName() + " is an SQLite database but no library of this program: it "
                      "has no record table. Nothing was written to it.";
    }

    database.setDamageHandler (nullptr);

    if (problem.isEmpty())
        forgetDamageReport (file.getFullPathName());
    return problem;
}

juce::String QLLibraryFileCheck::inUseText (const juce::File& file)
{
    return "The library file " + file.getFullPathName() + " is in use by another program, which holds it locked, so it "
           "cannot be opened now. Nothing was written to it.\r\rRetry once that program has let go of it.";
}

bool QLLibraryFileCheck::isInUseText (const juce::String& text)
{
    return text.startsWith ("The library file ") && text.contains (" is in use by another program");
}

juce::String QLLibraryFileCheck::damagedText (const juce::File& file, const juce::String& sqliteMessage)
{
    return "The library file " + file.getFullPathName() + " is damaged (SQLite: " + sqliteMessage + "), so its records "
           "cannot all be read and what it shows may be incomplete.\r\r" + juce::String (libraryWhatToDo);
}

void QLLibraryFileCheck::reportDamage (const juce::File& file, const juce::String& message)
{
    if (firstDamageReport (file.getFullPathName()))
        QLAlertPresenter::current().show ({ "Database error", damagedText (file, message), {}, QLAlert::Icon::warning });
}

void QLLibraryFileCheck::reportDamageOf (QLSQLite& database, const juce::File& file)
{
    database.setDamageHandler ([file] (const juce::String& message) { reportDamage (file, message); });
}

namespace
{
std::mutex& checkObserverLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void (const juce::String&, bool)>& checkObserver()
{
    static std::function<void (const juce::String&, bool)> observer;
    return observer;
}

std::atomic<int> endedChecks { 0 };

/** How soon after one of the program's busy waits the check lets go of the file. */
constexpr juce::uint32 writerWaitMs = 50;
/** How many virtual machine steps SQLite takes between two looks at whether to stop. */
constexpr int checkProgressSteps = 1000;
/** How often a table's check may meet the file busy before it is given up. */
constexpr int busyRepeats = 10;

/** A table's check, run on the raw handle without the SQLite lock. */
struct TableCheck
{
    int rc = SQLITE_OK;
    juce::String verdict, error;
    bool yielded = false;
    juce::String table;
    int progressCalls = 0;

    void run (sqlite3* handle, const juce::String& tableToCheck)
    {
        table = tableToCheck;
        sqlite3_progress_handler (handle, checkProgressSteps, [] (void* self) -> int
        {
            {
                const std::lock_guard<std::mutex> l (checkObserverLock());
                if (checkObserver() != nullptr)
                {
                    auto& check = *static_cast<TableCheck*> (self);
                    checkObserver() (check.table, ++check.progressCalls == 1);
                }
            }
            // The row-by-row part stays where it is while a search runs, as the page reads do.
            SQLiteYieldingReads::waitWhileSearching();
            if (juce::Thread::currentThreadShouldExit())
                return 1;
            if (! QLSQLite::wasBusyWaitedForWithin (writerWaitMs))
                return 0;
            static_cast<TableCheck*> (self)->yielded = true;
            return 1;
        }, this);

        sqlite3_stmt* statement = nullptr;
        const auto sql = "PRAGMA quick_check(" + sqliteQuoteIdentifier (table) + ")";
        rc = sqlite3_prepare_v2 (handle, sql.toRawUTF8(), -1, &statement, nullptr);
        if (rc == SQLITE_OK)
        {
            rc = sqlite3_step (statement);
            if (rc == SQLITE_ROW)
                verdict = QLUTF8Text::toString (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)));
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            error = QLUTF8Text::toString (sqlite3_errmsg (handle));
        sqlite3_finalize (statement);
        sqlite3_progress_handler (handle, 0, nullptr, nullptr);
    }
};
}

void QLLibraryFileCheck::setWholeFileCheckObserver (std::function<void (const juce::String& table, bool beginning)> observer)
{
    const std::lock_guard<std::mutex> l (checkObserverLock());
    checkObserver() = std::move (observer);
}

int QLLibraryFileCheck::wholeFileChecksEnded()
{
    return endedChecks.load();
}

QLBackgroundReads::Step QLLibraryFileCheck::wholeFileCheck (const juce::File& file)
{
    // SQLite's own check, one table (with its indexes) a step, each outside the SQLite lock.
    struct State
    {
        juce::StringArray tables;
        int next = -1;
        int busy = 0;
    };
    auto state = std::make_shared<State>();

    auto step = [state, file] (QLSQLite& connection)
    {
        if (state->next < 0)
        {
            const auto listed = QLControllerQuery::run (&connection, "SELECT `name` FROM sqlite_master WHERE `type` = 'table' "
                                                                      "AND `sql` NOT LIKE 'CREATE VIRTUAL%'", {}, -1);
            if (! listed.ok)
                return false;   // the damage handler has told of it
            for (auto& row : listed.rows)
                state->tables.add (sqliteRowGetString (row, 0));
            state->next = 0;
            return true;
        }

        if (state->next >= state->tables.size())
            return false;

        const auto table = state->tables[state->next];
        auto* handle = connection.getHandle();
        if (handle == nullptr)
            return false;

        // A write of the program waiting for the file has it first; the check begins after it.
        TableCheck check;
        const bool ending = ! QLBackgroundReads::outsideTheLock ([&]
        {
            while (QLSQLite::wasBusyWaitedForWithin (writerWaitMs) && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep ((int) writerWaitMs);
            if (! juce::Thread::currentThreadShouldExit())
                check.run (handle, table);
        });
        if (ending || juce::Thread::currentThreadShouldExit())
            return false;

        const int primary = check.rc & 0xff;
        if (check.yielded && primary == SQLITE_INTERRUPT)
            return true;   // the same table again, once the write is done
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && ++state->busy <= busyRepeats)
            return true;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        {
            connection.reportDamage (check.error);
            return false;
        }
        if (primary != SQLITE_ROW && primary != SQLITE_DONE)
        {
            juce::Logger::writeToLog ("Library check of " + file.getFullPathName() + ", table " + table + " ended: " + check.error);
            return false;
        }

        ++state->next;
        const auto verdict = check.verdict.isEmpty() ? juce::String ("ok") : check.verdict;
        if (verdict != "ok")
        {
            juce::Logger::writeToLog ("Library check of " + file.getFullPathName() + ", table " + table + ": " + verdict);
            reportDamage (file, "the check of its table " + table + " found: " + verdict);
            return false;
        }
        return true;
    };

    // Counted once its last step has told all it tells.
    return [step] (QLSQLite& connection)
    {
        if (step (connection))
            return true;
        ++endedChecks;
        return false;
    };
}
