/*
 * Keeps marks and plays in two SQLite tables per library and answers questions about them.
 * createTables selects the current library, and the table names are built from that name each time
 * a statement is put together. The list operations pass through the small helpers run, returnsRow,
 * count and ids, which check for a connection and a current name first; isPlayed alone uses a
 * statement kept prepared between calls. That statement is tied to one library's play table, so it
 * is renewed whenever the library changes. The shared instance is created and deleted under
 * instanceLock.
 */
#include "database/stores/QLDatabaseOptions.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/stores/StoreSchema.h"

#include <boost/make_shared.hpp>

namespace
{
juce::CriticalSection instanceLock;
QLDatabaseOptions* instance = nullptr;
bool creatingInstance = false;

constexpr int storeVersion = 0;
}

QLDatabaseOptions* QLDatabaseOptions::getInstance()
{
    // The lock is re-entrant, so a constructor that calls back on the same thread gets past it and
    // reaches the assertion below instead of hanging.
    const juce::ScopedLock sl (instanceLock);

    if (instance == nullptr)
    {
        // Asking for the store while it is being built means the constructor called back into it.
        jassert (! creatingInstance);
        creatingInstance = true;
        instance = new QLDatabaseOptions (QLApplication::getInstance()->getSupportFolder().getChildFile ("dboptions.sqlite"));
        creatingInstance = false;
    }

    return instance;
}

void QLDatabaseOptions::deleteInstance()
{
    // The destructor takes the same lock again and clears the pointer itself, so the next
    // getInstance builds a new store. Deleting a null instance does nothing.
    const juce::ScopedLock sl (instanceLock);
    delete instance;
}

QLDatabaseOptions::QLDatabaseOptions (const juce::File& storeFile)
{
    auto db = boost::make_shared<QLSQLite>();

    if (db->open (storeFile.getFullPathName(), false).isNotEmpty())
        return;

    // Assigned only after open returned no error text, so a non-null database means a usable
    // connection and isConnected can rely on it.
    database = db;
    database->execute (StoreSchema::createTable);

    const int version = StoreSchema::readVersion (*database);

    if (version < 0)
        StoreSchema::insertRow (*database, "`schema`,`version`", storeVersion);
    else if (version != storeVersion)
        StoreSchema::setVersion (*database, storeVersion);
}

QLDatabaseOptions::~QLDatabaseOptions()
{
    // The statement is released before the connection, because SQLite keeps a connection in use
    // while a statement prepared on it exists.
    isPlayedStatement.reset();
    database.reset();

    const juce::ScopedLock sl (instanceLock);
    // A store constructed directly on another file must not clear the pointer to the shared one.
    if (instance == this)
        instance = nullptr;
}

// Library names come from the user; quoting keeps a name with blanks, backticks or quotes one
// identifier instead of letting it change the statement.
juce::String QLDatabaseOptions::markTable() const  { return sqliteQuoteIdentifier ("Mark_" + currentName); }
juce::String QLDatabaseOptions::playTable() const  { return sqliteQuoteIdentifier ("Play_" + currentName); }

void QLDatabaseOptions::createTables (const juce::String& databaseName)
{
    juce::Logger::writeToLog ("QLDatabaseOptions:" + databaseName);
    // The name changes even without a connection. The old statement is dropped at once because it
    // reads the previous library's play table; if preparing the new one fails, isPlayed answers
    // false.
    currentName = databaseName;
    isPlayedStatement.reset();

    if (database == nullptr)
        return;

    try
    {
        database->execute ("CREATE TABLE IF NOT EXISTS " + markTable() + " (`id` integer primary key)");
        database->execute ("CREATE TABLE IF NOT EXISTS " + playTable() + " (`id` integer primary key, `playStamp` integer)");
        isPlayedStatement = database->prepare ("SELECT `id` from " + playTable() + " where `id` = ? limit 1");
    }
    catch (...)
    {
        jassertfalse;
    }
}

void QLDatabaseOptions::dropTables()
{
    // Rows are deleted first, so the lists are already emptied even when a DROP below does not go
    // through.
    clearAll();

    if (! canUseLists())
        return;

    try
    {
        // The prepared statement refers to the play table about to be dropped; createTables
        // prepares a new one.
        isPlayedStatement.reset();
        database->execute ("DROP TABLE " + markTable());
        database->execute ("DROP TABLE " + playTable());
        createTables (currentName);
    }
    catch (...)
    {
        jassertfalse;
    }
}

juce::StringArray QLDatabaseOptions::getTableNames()
{
    return database != nullptr ? database->getTableNames() : juce::StringArray();
}

void QLDatabaseOptions::dropTable (const juce::String& tableName)
{
    if (database != nullptr)
        database->execute ("DROP TABLE IF EXISTS " + sqliteQuoteIdentifier (tableName));
}

void QLDatabaseOptions::clearHistoriesOfAllLibraries (bool plays, bool marks)
{
    // Works on a list of names fetched beforehand, so dropping tables does not disturb the loop.
    // With plays true and marks false, Play_Rock goes while Mark_Rock and the schema table stay.
    // The current library's tables are dropped too and come back only through createTables.
    for (auto& name : getTableNames())
        if ((plays && name.startsWith ("Play_")) || (marks && name.startsWith ("Mark_")))
            dropTable (name);
}

//==============================================================================
void QLDatabaseOptions::run (const juce::String& sql)
{
    if (canUseLists())
        database->execute (sql);
}

bool QLDatabaseOptions::returnsRow (const juce::String& sql)
{
    if (! canUseLists())
        return false;

    auto statement = database->prepare (sql);
    if (statement == nullptr)
        return false;

    try
    {
        return ! statement->executeAndFetchRow().empty();
    }
    catch (...)
    {
        return false;
    }
}

int QLDatabaseOptions::count (const juce::String& sql)
{
    if (! canUseLists())
        return 0;

    auto statement = database->prepare (sql);
    if (statement == nullptr)
        return 0;

    try
    {
        return juce::jmax (0, sqliteRowGetInt (statement->executeAndFetchRow(), 0));
    }
    catch (...)
    {
        return 0;
    }
}

QLDatabaseOptions::SharedIds QLDatabaseOptions::ids (const juce::String& sql)
{
    auto result = boost::make_shared<std::vector<int>>();

    if (! canUseLists())
        return result;

    auto statement = database->prepare (sql);
    if (statement == nullptr)
        return result;

    // An error while reading ends the list early: the ids collected so far are returned. The
    // pointer itself is never null, so callers can go through it without a test.
    try
    {
        for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
            result->push_back (sqliteRowGetInt (row, 0));
    }
    catch (...)
    {
    }

    return result;
}

//==============================================================================
void QLDatabaseOptions::mark (int recID)
{
    jassert (recID > 0);
    // A record already marked is left as it is, since the id is the primary key.
    run ("INSERT or IGNORE into " + markTable() + " (`id`) values (" + juce::String (recID) + ")");
}

void QLDatabaseOptions::unmark (int recID)
{
    jassert (recID > 0);
    run ("DELETE from " + markTable() + " where `id` =" + juce::String (recID));
}

void QLDatabaseOptions::toggleMark (int recID)
{
    jassert (currentName.isNotEmpty());

    if (isMarked (recID))
        unmark (recID);
    else
        mark (recID);
}

bool QLDatabaseOptions::isMarked (int recID)
{
    return returnsRow ("SELECT `id` from " + markTable() + " where `id` =" + juce::String (recID));
}

QLDatabaseOptions::SharedIds QLDatabaseOptions::getMarkedIDs()  { return ids ("SELECT `id` from " + markTable()); }
int QLDatabaseOptions::getMarkCount()                            { return count ("SELECT COUNT(`id`) from " + markTable()); }
void QLDatabaseOptions::clearMarks()                             { run ("DELETE from " + markTable()); }

void QLDatabaseOptions::addPlay (int recID)
{
    jassert (recID > 0);
    // Replacing the row keeps only the latest time. Plays of 7, then 9, then 7 again leave two
    // rows, and getPlayedIDs returns 9, 7.
    run ("INSERT or REPLACE into " + playTable() + " (`id`,`playStamp`) values (" + juce::String (recID) + ","
         + juce::String (juce::Time::currentTimeMillis()) + ")");
}

void QLDatabaseOptions::removePlay (int recID)
{
    jassert (recID > 0);
    run ("DELETE from " + playTable() + " where `id` =" + juce::String (recID));
}

bool QLDatabaseOptions::isPlayed (int recID)
{
    if (! canUseLists() || isPlayedStatement == nullptr)
        return false;

    try
    {
        // Reset before binding, since SQLite refuses new bindings on a statement still in
        // progress, which an earlier exception could have left behind. The reset after the fetch
        // ends the read on the play table.
        isPlayedStatement->reset();
        isPlayedStatement->bindInt (1, recID);
        const bool found = ! isPlayedStatement->executeAndFetchRow().empty();
        isPlayedStatement->reset();
        return found;
    }
    catch (...)
    {
        return false;
    }
}

QLDatabaseOptions::SharedIds QLDatabaseOptions::getPlayedIDs()  { return ids ("SELECT `id` from " + playTable() + " order by `playStamp`"); }
int QLDatabaseOptions::getPlayCount()                            { return count ("SELECT COUNT(`id`) from " + playTable()); }
void QLDatabaseOptions::clearPlays()                             { run ("DELETE from " + playTable()); }

void QLDatabaseOptions::forgetRecord (int recID)
{
    // Affects the current library's tables only; the same id in another library's lists is
    // untouched.
    unmark (recID);
    removePlay (recID);
}

void QLDatabaseOptions::clearAll()
{
    clearMarks();
    clearPlays();
}
