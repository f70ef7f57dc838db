#include "database/sqlite_controller/maintenance/QLLibraryFileCheck.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"
#include "platform/alerts/QLAlertPresenter.h"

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
    if (file.getSize() == 0)
        return "The library file " + path + " is empty: it holds no library. Nothing was written to it. "
               "Put back a copy of the file from your backups, or create a new library.";

    if (! file.hasReadAccess())
        return "The library file " + path + " cannot be read.";
    if (! QLSQLite::hasDatabaseHeader (file))
        return damagedText (file, "file is not a database");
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
    const auto schema = QLControllerQuery::run (&database, "SELECT `name`, `type`, `rootpage` FROM sqlite_master", {}, -1);

    if (damaged() || ! schema.ok)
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
            QLControllerQuery::run (&database, "SELECT 1 FROM " + sqliteQuoteIdentifier (name) + " NOT INDEXED LIMIT 1", {}, 1);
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

juce::String QLLibraryFileCheck::damagedText (const juce::File& file, const juce::String& sqliteMessage)
{
    return "The library file " + file.getFullPathName() + " is damaged (SQLite: " + sqliteMessage + "), so its records "
           "cannot all be read and what it shows may be incomplete.\r\r" + juce::String (libraryWhatToDo);
}

void QLLibraryFileCheck::reportDamageOf (QLSQLite& database, const juce::File& file)
{
    database.setDamageHandler ([file] (const juce::String& message)
    {
        if (firstDamageReport (file.getFullPathName()))
            QLAlertPresenter::current().show ({ "Database error", damagedText (file, message), {}, QLAlert::Icon::warning });
    });
}
