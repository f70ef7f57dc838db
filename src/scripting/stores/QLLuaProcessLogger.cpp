/*
 * Keeps the log of a batch run in an SQLite database: notes, errors, exported files with their
 * metadata, and artwork shared between exports. One logger is registered at a time; getOrCreate
 * makes it and getInstance hands out further references. Construction opens the database, creates
 * the tables, prepares the insert statements and then upgrades the schema. Those statements are
 * reused by later calls, so the public logging and query methods hold the logger's lock while they
 * work. removeInvalidPicks later deletes exports that belong to picks marked invalid.
 */
#include "scripting/stores/QLLuaProcessLogger.h"

#include "app/identity/QLApplicationName.h"
#include "foundation/formats/QLJSONWriter.h"
#include "foundation/values/QLCFDictionary.h"
#include "database/sqlite/SQLiteValues.h"
#include "platform/text/QLJSONReader.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <set>
#include <utility>

namespace
{
// Guards only the instance pointer; work on the database is guarded by each logger's own lock.
juce::CriticalSection instanceLock;
// A plain pointer that keeps nothing alive: the logger lives as long as its counted references,
// and its destructor clears this.
QLLuaProcessLogger* instance = nullptr;

// These tables must exist before the statements in createSchema are prepared, because SQLite
// resolves table and column names while preparing.
const char* const tablesBeforeStatements[] = {
    "CREATE TABLE IF NOT EXISTS `errors` (`id` INTEGER PRIMARY KEY, `recid` INTEGER DEFAULT NULL, `error` TEXT, `type` TEXT)",
    "CREATE TABLE IF NOT EXISTS `info` (`id` INTEGER PRIMARY KEY, `info` TEXT, `type` TEXT)",
    "CREATE TABLE IF NOT EXISTS `export` (`id` INTEGER PRIMARY KEY, `sourceFile` TEXT, `sourcefilepathhash` TEXT default NULL, `destFile` TEXT, `metadata` BLOB,`pic_id` INTEGER default NULL, `hardmetadata` BLOB default NULL, `shipped` INTEGER default 0)",
    "CREATE TABLE IF NOT EXISTS `artwork` (`id` INTEGER PRIMARY KEY, `hash` TEXT, `picture` BLOB)",
    "CREATE TABLE IF NOT EXISTS `importlog` (`id` INTEGER PRIMARY KEY, `sourcefile` TEXT, `message` TEXT)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `artworkhashindex` ON `artwork` (hash)",
};

// IF NOT EXISTS lets an existing log be opened again with its rows kept. With synchronous off
// SQLite does not wait for the disk, which makes the many small inserts quick, but a power failure
// can damage the database.
const char* const tablesAfterStatements[] = {
    "CREATE TABLE IF NOT EXISTS `shipment` (`id` INTEGER PRIMARY KEY,`Client` TEXT, `destpath` TEXT,`Timestamp` DATE, `useMP3` INTEGER default 0, `splashtext` TEXT default NULL, `splashpicks` TEXT default NULL,`theme` TEXT default NULL)",
    "CREATE TABLE IF NOT EXISTS `adminpicks` (`id` INTEGER PRIMARY KEY,`Library` TEXT, `Volume` TEXT,`Valid` INTEGER default 1, `Picked` INTEGER default 0, `Shipped` INTEGER default 0, `TotalSize` INTEGER default 0)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `existsindex` ON `adminpicks` (`Library`,`Volume`)",
    "CREATE INDEX IF NOT EXISTS `shippedindex` ON `adminpicks` (shipped)",
    "CREATE INDEX IF NOT EXISTS `pickedindex` ON `adminpicks` (picked)",
    "CREATE TABLE IF NOT EXISTS `job` (`id` INTEGER PRIMARY KEY,`shipment_id` INTEGER, `adminpicks_id` INTEGER, `destpath` TEXT, FOREIGN KEY(`shipment_id`) REFERENCES shipment(id), FOREIGN KEY(`adminpicks_id`) REFERENCES adminpicks(id))",
    "CREATE INDEX IF NOT EXISTS `exportshipmentindex` ON `export` (shipped)",
    "CREATE INDEX IF NOT EXISTS `shipmentindex` ON `job` (shipment_id)",
    "CREATE INDEX IF NOT EXISTS `srcpathindex` ON `export` (sourcefilepathhash)",
    "CREATE INDEX IF NOT EXISTS `picksindex` ON `job` (adminpicks_id)",
    "CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)",
    "PRAGMA cache_size = 100",
    "PRAGMA synchronous=OFF",
};
}

QLLuaProcessLogger::Ptr QLLuaProcessLogger::getOrCreate (const juce::File& logFile)
{
    const juce::ScopedLock sl (instanceLock);

    // Once a logger exists, logFile is ignored and the existing logger is returned, whatever file
    // it writes to. Construction happens under the lock, so two threads cannot both make one.
    if (instance == nullptr)
        instance = new QLLuaProcessLogger (logFile);

    return Ptr (instance);
}

QLLuaProcessLogger::Ptr QLLuaProcessLogger::getInstance()
{
    const juce::ScopedLock sl (instanceLock);
    // With no logger the assertion fires in debug builds only; otherwise an empty pointer is
    // returned, which the script functions test for.
    jassert (instance != nullptr);
    return Ptr (instance);
}

QLLuaProcessLogger::QLLuaProcessLogger (const juce::File& logFile)
    : database (boost::make_shared<QLSQLite>())
{
    database->open (logFile.getFullPathName(), false);
    // The upgrade reads `schema` and alters `adminpicks`, so the tables have to be created first.
    createSchema();
    upgradeSchema();
}

QLLuaProcessLogger::~QLLuaProcessLogger()
{
    {
        const juce::ScopedLock sl (instanceLock);
        if (instance == this)
            instance = nullptr;
    }

    // Prepared statements go before the connection, because SQLite will not fully close a database
    // that still has open statements.
    insertError.reset();
    insertInfo.reset();
    insertExport.reset();
    selectArtworkId.reset();
    insertArtwork.reset();
    database.reset();
}

void QLLuaProcessLogger::createSchema()
{
    for (auto* sql : tablesBeforeStatements)
        database->execute (sql);

    // Prepared once and kept for the logger's life. Their users test them for null before binding.
    insertError = database->prepare ("INSERT into `errors` (`recid`,`error`,`type`) VALUES (?,?,?)");
    insertInfo = database->prepare ("INSERT into `info` (`info`,`type`) VALUES (?,?)");
    insertExport = database->prepare ("INSERT into `export` (`sourceFile`, `destFile`,`sourcefilepathhash`,`metadata`,`pic_id`) VALUES (?,?,?,?,?)");
    selectArtworkId = database->prepare ("SELECT `ID` from `artwork` where `hash` = ?");
    insertArtwork = database->prepare ("INSERT into `artwork` (`hash`,`picture`) VALUES (?,?)");

    for (auto* sql : tablesAfterStatements)
        database->execute (sql);
}

void QLLuaProcessLogger::upgradeSchema()
{
    // A new log gets a row with version 0 and keeps 0 here, so it takes the same upgrade step as
    // an old one. That step is where `CDTitle` comes from, as the CREATE statement for
    // `adminpicks` does not have it.
    int version = 0;

    if (auto select = database->prepare ("select `version` from `schema`"))
    {
        const auto row = select->executeAndFetchRow();

        if (row.empty())
        {
            // The name is the program's own, written as an SQL string literal.
            database->execute ("INSERT into `schema` (`schema`,`version`) VALUES (\""
                               + getQLApplicationName().replace ("\"", "\"\"") + "\",0)");
        }
        else
        {
            version = sqliteRowGetInt (row, 0);
        }
    }

    if (version == 1)
        return;

    if (version == 0)
        database->execute ("ALTER table `adminpicks` ADD COLUMN `CDTitle` TEXT");   // an existing column is tolerated

    database->execute ("UPDATE `schema` SET `version` =" + juce::String (1));
}

void QLLuaProcessLogger::logInfo (const juce::String& text, const juce::String& type)
{
    // Binding and executing must stay together under the lock: the statement is shared, and
    // another thread could otherwise replace the texts between the two steps.
    const juce::ScopedLock sl (lock);
    if (insertInfo == nullptr)
        return;

    insertInfo->bindString (1, text);
    insertInfo->bindString (2, type);

    // A failed note is dropped without a report: notes must never stop a batch.
    try { insertInfo->execute(); }
    catch (...) {}
}

void QLLuaProcessLogger::logError (int recordId, const juce::String& text, const juce::String& type)
{
    const juce::ScopedLock sl (lock);
    if (insertError == nullptr)
        return;

    insertError->bindInt (1, recordId);
    insertError->bindString (2, text);
    insertError->bindString (3, type);

    // The result is ignored and exceptions are swallowed, so an entry that could not be written
    // simply does not appear in getErrorCount.
    try { insertError->run(); }
    catch (...) {}
}

int QLLuaProcessLogger::getErrorCount()
{
    const juce::ScopedLock sl (lock);

    if (auto count = database->prepare ("SELECT COUNT(*) from `errors`"))
    {
        const auto row = count->executeAndFetchRow();
        if (! row.empty())
            return sqliteRowGetInt (row, 0);
    }

    return 0;
}

boost::shared_ptr<QLCFDictionary> QLLuaProcessLogger::getError (int index)
{
    const juce::ScopedLock sl (lock);

    // The index is a zero-based row offset: 3 skips three rows and reads the fourth. Past the last
    // row nothing is fetched and the result is a null pointer.
    if (auto select = database->prepare ("SELECT `error`,`type` from `errors` limit " + juce::String (index) + ",1"))
    {
        const auto row = select->executeAndFetchRow();
        if (row.size() >= 2)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString (sqliteRowGetString (row, 0), "error");
            record->setString (sqliteRowGetString (row, 1), "type");
            return record;
        }
    }

    return {};
}

// Returns the id of the new `export` row, or -1 when there is no record, no prepared statement or
// the insert fails. The parameters are bound as their values become ready: paths and hash first,
// then the reduced metadata, then the artwork id.
juce::int64 QLLuaProcessLogger::logExport (const juce::String& sourcePath, const juce::String& destinationPath,
                                          boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return -1;

    const juce::ScopedLock sl (lock);
    if (insertExport == nullptr)
        return -1;

    insertExport->bindString (1, sourcePath);
    insertExport->bindString (2, destinationPath);

    // Fields are taken out of this second dictionary, while both hashes are read from the record
    // itself, so the removals below cannot lose them.
    QLCFDictionary exported (*record);
    const auto hash = record->getString ("_FilePathHash");

    if (hash.isNotEmpty())
    {
        insertExport->bindString (3, hash);
        // Earlier rows for the same source are removed first, so exporting one file twice leaves
        // one row, even when the destinations differ.
        if (auto remove = database->prepare ("DELETE FROM `export` where `sourcefilepathhash` =?"))
        {
            remove->bindString (1, hash);
            remove->run();
        }
    }
    else
    {
        // Bound explicitly because the statement is reused and each call has to set all its
        // parameters. Without a hash no earlier row is looked for, so such exports add up.
        insertExport->bind (3, SQLiteNull());
    }

    std::unique_ptr<juce::MemoryBlock> picture;
    // The picture moves out of the metadata only when a hash comes with it, since the hash is the
    // key under which `artwork` stores it.
    if (exported.hasKey ("Picture") && exported.hasKey ("hash") && exported.getValueType ("Picture") == QLCFDictionary::typeData)
    {
        picture = exported.getData ("Picture");
        exported.removeValue ("Picture");
    }

    // An export keeps only the descriptive fields: the file facts belong to the file it went to.
    for (auto& key : QLAudioScanner::getProtectedFieldNames())
        exported.removeValue (key);
    // Both conditions must hold: "_ArtistLink" is removed, "ArtistLink" and "_Artist" stay.
    for (const auto& key : exported.getAllKeys())
        if (key.startsWith ("_") && key.endsWith ("Link"))
            exported.removeValue (key);

    QLJSONWriter writer;
    insertExport->bindString (4, writer.writeDictionary (exported));

    // The artwork comes first because the export row refers to its id. Zero stands for no picture
    // or a failed insert, and is stored as NULL.
    const auto pictureId = picture != nullptr ? getOrInsertArtwork (record->getString ("hash"), *picture) : 0;
    if (pictureId != 0)
        insertExport->bind (5, (juce::int64) pictureId);
    else
        insertExport->bind (5, SQLiteNull());

    // A failed insert must not hand out the id of an earlier row.
    if (! insertExport->run())
        return -1;
    // SQLite keeps one last row id per connection and the artwork insert sets it too, so it is
    // read right after the export insert and still under the lock.
    return database->getLastInsertRowId();
}

// Works in three steps: collect the library and volume pairs of invalid picks, scan the exports
// for metadata naming such a pair, then delete the matches by id.
void QLLuaProcessLogger::removeInvalidPicks()
{
    const juce::ScopedLock sl (lock);

    std::set<std::pair<juce::String, juce::String>> invalidPicks;
    if (auto select = database->prepare ("select `Library`,`Volume` from `adminpicks` where `Valid`=0"))
        for (auto row = select->executeAndFetchRow(); ! row.empty(); row = select->fetchRow())
            if (const auto library = sqliteRowGetString (row, 0); library.isNotEmpty())
                invalidPicks.insert ({ library, sqliteRowGetString (row, 1) });

    if (invalidPicks.empty())
        return;

    // Pages keep a large log out of memory; ids come in ascending order within the table's order.
    constexpr int pageSize = 2000;
    // Ids are only gathered while paging. Deleting inside the loop would move later rows to lower
    // offsets, and the next page would skip some.
    std::set<juce::int64> marked;
    // Runs until a page comes back empty: 4500 rows are read as 2000, 2000, 500 and 0.
    for (int offset = 0;; offset += pageSize)
    {
        auto page = database->prepare ("select `id`,`metadata` from `export` limit " + juce::String (offset) + ","
                                       + juce::String (pageSize));
        if (page == nullptr)
            break;

        int rows = 0;
        for (auto row = page->executeAndFetchRow(); ! row.empty(); row = page->fetchRow())
        {
            ++rows;
            const auto metadata = QLJSONReader::read (sqliteRowGetString (row, 1));
            // Rows whose metadata does not parse to an object are kept. Library and volume must
            // both match, including upper and lower case.
            if (auto* object = metadata.getDynamicObject())
                if (invalidPicks.count ({ object->getProperty ("Library").toString(), object->getProperty ("Volume").toString() }) != 0)
                    marked.insert (sqliteRowGetString (row, 0).getLargeIntValue());
        }

        if (rows == 0)
            break;
    }

    if (marked.empty())
        return;

    // The ids are numbers turned back into text, so they can be joined into the statement
    // directly: 3 and 8 give "in (3,8)".
    juce::StringArray ids;
    for (auto id : marked)
        ids.add (juce::String (id));

    database->execute ("delete from `export` where `id` in (" + ids.joinIntoString (",") + ")");
    database->execute ("delete from `adminpicks` where `Valid`=0");
}

// Returns the id of the row holding this hash, adding the picture if there is none, or 0 on
// failure. It takes no lock itself and uses the shared statements, so the caller must hold the
// logger's lock, as logExport does.
juce::int64 QLLuaProcessLogger::getOrInsertArtwork (const juce::String& hash, const juce::MemoryBlock& picture)
{
    if (selectArtworkId == nullptr || insertArtwork == nullptr)
        return 0;

    selectArtworkId->bindString (1, hash);
    const auto row = selectArtworkId->executeAndFetchRow();
    // Reset as soon as the row is fetched, so the select is not left open on `artwork` while the
    // insert writes to it.
    selectArtworkId->reset();
    // The hash alone decides: a known hash returns the stored row, and the picture bytes are not
    // compared.
    if (! row.empty())
        return sqliteRowGetInt (row, 0);

    insertArtwork->bindString (1, hash);
    // The binding takes a shared block, so the picture is copied into one and the caller keeps its
    // own.
    insertArtwork->bindMemoryBlock (2, boost::make_shared<juce::MemoryBlock> (picture));
    if (! insertArtwork->run())
        return 0;
    return database->getLastInsertRowId();
}
