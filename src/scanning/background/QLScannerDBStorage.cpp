/*
 * Takes a scratch SQLite file through its life: the constructor creates it empty and prepares the
 * two inserts, the static inserts fill it through `current`, and the readers hand back folders and
 * records. The insert statements are shared between threads, so binding and running one must
 * happen under a single hold of the lock. When opening fails the database stays null, and the
 * inserts then return true without storing. An insert that fails for more than a repeated primary
 * key sets a lasting flag, after which further inserts return false.
 */
#include "scanning/background/QLScannerDBStorage.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <sqlite3.h>

// A plain pointer without ownership: the destructor clears it but the constructor does not set it,
// so whoever makes the store must.
QLScannerDBStorage* QLScannerDBStorage::current = nullptr;

namespace
{
// Has to run before the schema: the page size is fixed while the file has no tables, and vacuum is
// the step at which SQLite applies a changed one. A positive cache_size counts pages, so 5000
// pages of 65536 bytes let the cache grow to about 328 MB.
const char* const scanStoreSettings = "PRAGMA synchronous = OFF;"
                                      "PRAGMA journal_mode = OFF;"
                                      "PRAGMA locking_mode = EXCLUSIVE;"
                                      "PRAGMA temp_store = MEMORY;"
                                      "PRAGMA PAGE_SIZE = 65536;"
                                      "PRAGMA cache_size=5000;"
                                      "vacuum;";

// FilePath as the primary key is what turns a second row for one path into the constraint error
// that runInsert lets pass. In `scan` an existingRecID of -1 marks a file without a library
// record, while `deletes` demands a value.
const char* const scanStoreSchema[] = {
    "CREATE TABLE IF NOT EXISTS `scan` (`FilePath` TEXT PRIMARY KEY, `Pathname` TEXT, `metadata` BLOB, `persistentID` TEXT, `existingRecID` INTEGER default -1)",
    "CREATE TABLE IF NOT EXISTS `waveforms` (`FilePath` TEXT PRIMARY KEY, `overviews` BLOB, `persistentID` TEXT)",
    "CREATE INDEX IF NOT EXISTS `scanindex` on `scan` (`Pathname`)",
    "CREATE TABLE IF NOT EXISTS `deletes` (`FilePath` TEXT PRIMARY KEY, `Pathname` TEXT, `existingRecID` INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS `orphanfolders` (`Pathname` TEXT PRIMARY KEY NOT NULL)",
};

// The column order here fixes the bind positions 1 to 5 used in insertScan.
const char* const scanInsertSQL = "INSERT into `scan` (`FilePath`,`Pathname`, `metadata` , `persistentID`,`existingRecID`) VALUES (?,?,?,?,?)";
const char* const deleteInsertSQL = "INSERT into `deletes` (`FilePath`,`Pathname`,`existingRecID`) VALUES (?,?,?)";
// Grouping compares exactly while sorting ignores case, so "/Rain" and "/rain" stay two folders
// but are listed side by side.
const char* const folderListSQL = "SELECT Pathname from `scan` group by Pathname order by Pathname COLLATE NOCASE";

// A prefix stands for a whole folder: the folder itself, or a folder whose path begins with the
// prefix and a separator. Compared exactly (paths are case-sensitive here) and without LIKE, so
// "_" and "%" in folder names are plain characters and ".../Rain" never takes in ".../Rainforest".
// ?1 is the folder, ?2 the folder followed by its separator.
const char* const countUnderSQL = "select count(`FilePath`) from `scan` where `Pathname` = ?1 or substr(`Pathname`, 1, length(?2)) = ?2";
// Ends at "limit " because getRecordsUnder appends the offset and the page size: the third page
// reads "limit 10000,5000". The pages fit together only because each is cut from the same sorted
// result.
const char* const pageUnderSQL = "select `metadata`,`existingRecID` from `scan` where `Pathname` = ?1 or substr(`Pathname`, 1, length(?2)) = ?2 "
                                 "order by `FilePath` COLLATE NOCASE limit ";

const char* const orphanClearSQL = "delete from `orphanfolders`";
const char* const orphanInsertSQL = "INSERT into `orphanfolders` (`Pathname`) VALUES (?)";

// With "/" as separator, "/Music" becomes "/Music/", while the root "/" stays as it is; doubled to
// "//" it would match no folder.
juce::String scanStoreFolderPrefix (const juce::String& prefix)
{
    const auto separator = juce::File::getSeparatorString();
    return prefix.endsWith (separator) ? prefix : prefix + separator;
}

void scanStoreBindPrefix (SQLiteStatement& statement, const juce::String& prefix)
{
    statement.bindString (1, prefix);
    statement.bindString (2, scanStoreFolderPrefix (prefix));
}

// Turns an exception from prepare into a null pointer, so callers have one thing to test.
boost::shared_ptr<SQLiteStatement> scanStorePrepare (QLSQLite& database, const juce::String& sql)
{
    try
    {
        return database.prepare (sql);
    }
    catch (...)
    {
        return {};
    }
}
}

QLScannerDBStorage::QLScannerDBStorage (const juce::String& name, const juce::File& folder)
    : file (folder.getChildFile (name + ".sqlite"))
{
    try
    {
        // Comes before the open, since SQLite creates a missing file but not a missing folder.
        folder.createDirectory();
        // Every scan starts from an empty store.
        file.deleteFile();

        database = std::make_unique<QLSQLite>();
        const auto error = database->open (file.getFullPathName(), false);

        if (error.isNotEmpty())
            throw std::runtime_error (error.toStdString());

        database->execute (scanStoreSettings);

        for (auto* sql : scanStoreSchema)
            database->execute (sql);

        // Prepared only after the tables exist, because SQLite resolves table and column names at
        // this point.
        insertScanStatement = scanStorePrepare (*database, scanInsertSQL);
        insertDeleteStatement = scanStorePrepare (*database, deleteInsertSQL);
        jassert (insertScanStatement != nullptr);
        jassert (insertDeleteStatement != nullptr);
    }
    catch (...)
    {
        jassertfalse;
        juce::Logger::writeToLog ("Scan storage could not be opened: " + file.getFullPathName());
        // Leaves a constructed object with a null database, the state the other methods test for,
        // instead of letting the exception reach the scanner.
        insertScanStatement = nullptr;
        insertDeleteStatement = nullptr;
        database.reset();
    }
}

QLScannerDBStorage::~QLScannerDBStorage()
{
    const juce::ScopedLock sl (lock);

    // Cleared only if it still names this store, so one that has since taken its place stays
    // reachable. The static inserts read the pointer before they take the lock, so the jobs must
    // have ended by now.
    if (current == this)
        current = nullptr;

    // Statements are released before the connection they belong to, and the file is deleted last,
    // once the connection is gone.
    insertScanStatement = nullptr;
    insertDeleteStatement = nullptr;
    database.reset();
    file.deleteFile();
}

bool QLScannerDBStorage::addScanRecord (const juce::File& scannedFile, boost::shared_ptr<juce::MemoryBlock> metadata,
                                        const juce::String& persistentID, juce::int64 existingRecID)
{
    if (auto* store = current)
        return store->insertScan (scannedFile, metadata, persistentID, existingRecID);
    // Having no store counts as success, since false makes a job give up the rest of its folder.
    return true;
}

bool QLScannerDBStorage::addDeletedFile (const juce::String& filePath, juce::int64 existingRecID)
{
    if (auto* store = current)
        return store->insertDeleted (filePath, existingRecID);
    return true;
}

// The caller must hold the lock and have bound every parameter. A failure may arrive as a returned
// text or as an exception; both end up in `error`, and an empty text means success.
bool QLScannerDBStorage::runInsert (SQLiteStatement& statement)
{
    // The flag is never reset, so from the first real failure on no insert reaches SQLite.
    if (failed.load())
        return false;

    juce::String error;
    try
    {
        error = statement.execute();
    }
    catch (const std::exception& e)
    {
        error = QLUTF8Text::toString (e.what());
    }
    catch (...)
    {
        error = "the insert failed";
    }
    if (error.isEmpty())
        return true;

    // A second row for the same path fails at the primary key; the first one stays.
    auto* handle = database->getHandle();
    // The extended code separates a repeated primary key from other constraint errors, such as a
    // missing NOT NULL value, which do stop the scan. It describes the connection's latest failed
    // call, so it must be read before anything else uses the connection.
    if (handle != nullptr && sqlite3_extended_errcode (handle) == SQLITE_CONSTRAINT_PRIMARYKEY)
        return true;

    // Every later insert would fail the same way (a full disk): the scan is told to stop, and
    // the log says so once rather than once a file.
    failed = true;
    juce::Logger::writeToLog ("The scan store " + file.getFullPathName() + " takes no more rows ("
                              + (handle != nullptr ? QLUTF8Text::toString (sqlite3_errmsg (handle)) : error) + "): the background scan stops");
    return false;
}

bool QLScannerDBStorage::insertScan (const juce::File& scannedFile, boost::shared_ptr<juce::MemoryBlock> metadata,
                                     const juce::String& persistentID, juce::int64 existingRecID)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr || insertScanStatement == nullptr)
        return true;

    // Every parameter is set on each call, nulls included: SQLite keeps bindings when a statement
    // is reused, so a skipped one could carry over the previous file's value.
    insertScanStatement->bindString (1, scannedFile.getFullPathName());
    insertScanStatement->bindString (2, scannedFile.getParentDirectory().getFullPathName());

    if (metadata != nullptr)
        insertScanStatement->bindMemoryBlock (3, metadata);
    else
        insertScanStatement->bind (3, SQLiteNull {});

    if (persistentID.isNotEmpty())
        insertScanStatement->bindString (4, persistentID);
    else
        insertScanStatement->bind (4, SQLiteNull {});

    insertScanStatement->bind (5, existingRecID);
    return runInsert (*insertScanStatement);
}

bool QLScannerDBStorage::insertDeleted (const juce::String& filePath, juce::int64 existingRecID)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr || insertDeleteStatement == nullptr)
        return true;

    // Splits at "/" and not at the platform's separator, as the job passes paths built with "/":
    // "a/b/c.wav" is filed under "a/b".
    const int slash = filePath.lastIndexOfChar ('/');
    jassert (slash >= 0);

    insertDeleteStatement->bindString (1, filePath);
    insertDeleteStatement->bindString (2, slash >= 0 ? filePath.substring (0, slash) : filePath);
    insertDeleteStatement->bind (3, existingRecID);
    return runInsert (*insertDeleteStatement);
}

juce::ValueTree QLScannerDBStorage::getFolderTree()
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return {};

    auto statement = scanStorePrepare (*database, folderListSQL);

    if (statement == nullptr)
        return {};

    try
    {
        if (statement->execute().isNotEmpty())
            return {};
    }
    catch (...)
    {
        return {};
    }

    const juce::Identifier name ("name");
    juce::ValueTree root ("1");
    root.setProperty (name, juce::String(), nullptr);

    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
    {
        juce::StringArray tokens;
        // A leading separator yields an empty first token: "/Music/Rain" gives "", "Music" and
        // "Rain", so a node with an empty name sits between the root and "Music".
        tokens.addTokens (sqliteRowGetString (row, 0), juce::File::getSeparatorString(), "\"");

        // A ValueTree is a handle to shared data, so moving `node` down and appending to it grows
        // the tree under `root`.
        auto node = root;

        for (auto& token : tokens)
        {
            auto child = node.getChildWithProperty (name, token);

            // getChildWithProperty compares vars, which compare strings exactly.
            if (! child.isValid())
            {
                child = juce::ValueTree ("1");
                child.setProperty (name, token, nullptr);
                node.appendChild (child, nullptr);
            }

            node = child;
        }

        // The folder itself holds scanned files: the results panel must not skip past it.
        node.setProperty ("hasFiles", true, nullptr);
    }

    return root;
}

// A failed query counts as 0, which only affects the progress fraction, not which records are
// delivered.
int QLScannerDBStorage::countRecordsUnder (const juce::String& prefix)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return 0;

    auto statement = scanStorePrepare (*database, countUnderSQL);

    if (statement == nullptr)
        return 0;

    try
    {
        scanStoreBindPrefix (*statement, prefix);

        if (statement->execute().isEmpty())
            return juce::jmax (0, sqliteRowGetInt (statement->fetchRow(), 0));
    }
    catch (...)
    {
    }

    return 0;
}

// Works through the prefixes in order, page by page. A record under two overlapping prefixes, such
// as "/Music" and "/Music/Rain", is counted twice and delivered twice. The store must outlive the
// call, callbacks included.
void QLScannerDBStorage::getRecordsUnder (SharedStrings prefixes, RecordCallback callback)
{
    if (callback.empty())
    {
        jassertfalse;
        return;
    }

    if (database == nullptr)
        return;

    const int prefixCount = prefixes != nullptr ? prefixes->size() : 0;
    int total = prefixCount == 0 ? 1 : 0;

    for (int i = 0; i < prefixCount; ++i)
        total += countRecordsUnder ((*prefixes)[i]);

    // Keeps the divisor of the progress fraction above zero when nothing was counted.
    if (total == 0)
        total = 1;

    int delivered = 0;

    // The pages are read without the store's lock: the callback writes into the library and
    // may take as long as it likes; the process-wide SQLite lock still guards each call.
    for (int i = 0; i < prefixCount; ++i)
    {
        const auto prefix = (*prefixes)[i];

        // The offset advances with each row read, so 12000 records come as pages at 0, 5000 and
        // 10000.
        for (int offset = 0;;)
        {
            auto statement = scanStorePrepare (*database, juce::String (pageUnderSQL) + juce::String (offset) + ","
                                                              + juce::String (pageSize));

            if (statement == nullptr)
            {
                jassertfalse;
                break;
            }

            int rowsInPage = 0;

            try
            {
                scanStoreBindPrefix (*statement, prefix);

                // Leaves only this prefix's page loop; the next prefix is still tried.
                if (statement->execute().isNotEmpty())
                    break;

                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                {
                    ++delivered;
                    ++offset;
                    ++rowsInPage;

                    boost::shared_ptr<QLCFDictionary> record;

                    // A text value, or a column that yields no block, leaves the record empty, and
                    // the callback still runs with the RecID.
                    if (auto blob = sqliteRowGetBlob (row, 0); blob != nullptr && row[0].type() != typeid (juce::String))
                        record = boost::shared_ptr<QLCFDictionary> (dictionaryFromBsonBlock (blob.get()).release());

                    // A refusal ends the whole read, remaining prefixes included.
                    if (! callback ((float) delivered / (float) total, record, sqliteRowGetInt (row, 1)))
                        return;
                }
            }
            catch (...)
            {
                jassertfalse;
                break;
            }

            // A short page is the last one. Exactly 5000 records cost one more query, which
            // returns no rows and ends the loop.
            if (rowsInPage != pageSize)
                break;
        }
    }
}

void QLScannerDBStorage::storeOrphanFolders (SharedStrings folders)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    // Runs before the check for an empty list, so passing null or no folders still erases the old
    // list.
    database->execute (orphanClearSQL);

    if (folders == nullptr || folders->isEmpty())
        return;

    auto statement = scanStorePrepare (*database, orphanInsertSQL);

    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    for (auto& folder : *folders)
    {
        statement->bindString (1, folder);

        // Neither a returned error nor an exception ends the loop: a repeated folder fails at the
        // primary key and the next one is still tried.
        try
        {
            statement->execute();
        }
        catch (...)
        {
        }
    }
}

// Gives one text per row, such as "a/b/c.wav|a/b|12". A failure part way returns the rows gathered
// so far.
juce::StringArray QLScannerDBStorage::readRows (const char* sql)
{
    const juce::ScopedLock sl (lock);
    juce::StringArray rows;

    if (database == nullptr)
        return rows;

    if (auto statement = scanStorePrepare (*database, sql))
    {
        try
        {
            if (statement->execute().isEmpty())
                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                {
                    juce::StringArray columns;

                    for (int i = 0; i < (int) row.size(); ++i)
                        columns.add (sqliteRowGetString (row, i));

                    rows.add (columns.joinIntoString ("|"));
                }
        }
        catch (...)
        {
        }
    }

    return rows;
}

juce::StringArray QLScannerDBStorage::getDeletedFiles()
{
    // Rows are only ever added to this table, so rowid order is the order in which the jobs
    // reported the files.
    return readRows ("select `FilePath`,`Pathname`,`existingRecID` from `deletes` order by rowid");
}

juce::StringArray QLScannerDBStorage::getStoredOrphanFolders()
{
    return readRows ("select `Pathname` from `orphanfolders` order by rowid");
}
