/*
 * Builds a backup of library records as a SQLite database under a temporary name and puts it in
 * place of the old one at the end. backupRecords drives a whole run: it reads the metadata of the
 * listed records, hands it to backupRecord and commits in batches. backupRecord turns the metadata
 * into a blob and sends a picture through storeArtwork, whose id links the row to it. finish
 * renames the file only when no write has failed and the sync succeeded. The connection and its
 * prepared statements are shared under writeLock, and close releases them before the file is moved
 * or deleted.
 */
#include "database/stores/QLDBBackup.h"

#include "database/controller/DatabaseProvider.h"
#include "database/sqlite/QLSQLite.h"
#include "database/stores/StoreSchema.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// With no journal and no syncs a broken run cannot be rolled back, which is bearable because the
// file is still a temporary one. The page size comes before the vacuum, since a database that
// already has pages changes size only when rebuilt.
const char* const setupPragmas = "PRAGMA synchronous = OFF;\tPRAGMA journal_mode = OFF;\tPRAGMA locking_mode = EXCLUSIVE;\t"
                                 "PRAGMA temp_store = MEMORY;\tPRAGMA PAGE_SIZE = 65536;\t\t\t\t\t   PRAGMA cache_size=5000;vacuum;";

// The unique indexes allow one assets row per library id and one artwork row per hash, so records
// with the same cover share it. Indexes come after the tables they need.
const char* const layoutStatements[] = {
    "CREATE TABLE IF NOT EXISTS `assets` (`id` INTEGER PRIMARY KEY, `filepathhash` TEXT DEFAULT NULL, `pathname` TEXT DEFAULT NULL, `filename` TEXT DEFAULT NULL, `fingerprint_id` TEXT DEFAULT NULL,`orig_rec_id` INTEGER, `dbuuid` TEXT, `METADATA` BLOB, `pic_id` INTEGER default NULL)",
    "CREATE TABLE IF NOT EXISTS `dbschema` (`id` INTEGER PRIMARY KEY, `scheme` BLOB)",
    "CREATE TABLE IF NOT EXISTS `artwork` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `hash` TEXT, `picture` BLOB)",
    "CREATE TABLE IF NOT EXISTS `incremental` (`toucheddate` TEXT)",
    "CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER, `backupformat` INTEGER)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `recidhash` ON `assets` (orig_rec_id)",
    "CREATE INDEX IF NOT EXISTS `pathnameindex` ON `assets` (pathname)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `artworkhashindex` ON `artwork` (hash)",
};

void removeFileOrFolder (const juce::File& file)
{
    if (file.isDirectory())
        file.deleteRecursively();
    else
        file.deleteFile();
}

/** fsync of a file or folder by its path: the file is written with SQLite's syncs off, so it is
    on the disk only once this has succeeded. */
bool backupSync (const juce::File& file, int flags)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    // close stands first in the expression so that the descriptor is released even when fsync
    // failed.
    return ::close (fd) == 0 && synced;
}
}

QLDBBackup::QLDBBackup (const juce::File& file)
    : backupFile (file),
      temporaryFile (file.getSiblingFile (file.getFileName() + ".partial"))
{
    // A temporary file left by a run that never finished is stale; when it cannot be removed
    // the run goes on with it and the IF NOT EXISTS statements and the unique index keep it sound.
    removeFileOrFolder (temporaryFile);

    auto db = boost::make_shared<QLSQLite>();
    if (db->open (temporaryFile.getFullPathName(), false).isNotEmpty())
    {
        jassertfalse;
        return;
    }

    database = db;
    database->execute (setupPragmas);

    for (auto* statement : layoutStatements)
        database->execute (statement);

    // A negative version leads to a new row with version 0 and, through the extra text ",2",
    // backup format 2.
    const int version = StoreSchema::readVersion (*database);
    if (version < 0)
        StoreSchema::insertRow (*database, "`schema`,`version`, `backupformat`", 0, "," + juce::String (backupFormat));
    else if (version != 0)
        StoreSchema::setVersion (*database, 0);

    // backupRecord binds by position in this column order, which differs from the one in CREATE
    // TABLE: 4 is orig_rec_id, 6 the metadata, 7 pic_id, 8 fingerprint_id. Change both places
    // together.
    insertAsset = database->prepare ("INSERT INTO `assets` (`filepathhash`,`pathname`,`filename`,`orig_rec_id`,`dbuuid`,`METADATA`,`pic_id`,`fingerprint_id`)"
                                     "VALUES (?,?,?,?,?,?,?,?)");
    database->execute ("PRAGMA synchronous=OFF");
}

QLDBBackup::~QLDBBackup()
{
    // Leaving the scope early still publishes what was written; only abandon prevents that.
    if (! abandoned)
        finish();

    close();

    if (! finished)
        temporaryFile.deleteFile();
}

void QLDBBackup::abandon()
{
    abandoned = true;
    close();
    temporaryFile.deleteFile();
}

void QLDBBackup::close()
{
    // The lock makes this wait for a row that is being bound. Statements go before the connection
    // they were prepared on.
    const juce::ScopedLock sl (writeLock);
    insertAsset.reset();
    findArtwork.reset();
    insertArtwork.reset();
    database.reset();
}

bool QLDBBackup::finish()
{
    if (finished)
        return true;
    if (abandoned)
        return false;

    // A write SQLite could not make (a full disk, mostly at a commit) leaves a file that lacks
    // records or is damaged: it must not take the old backup's place.
    const auto failures = database != nullptr ? database->getWriteFailureCount() : 0u;
    const auto why = database != nullptr ? database->getLastWriteFailure() : juce::String ("it could not be opened");
    const bool written = database != nullptr && failures == 0;
    // The failure count and text had to be read first, because close drops the connection they
    // come from. The file must also be released before it is synced and renamed.
    close();

    if (written && temporaryFile.existsAsFile() && backupSync (temporaryFile, 0))
    {
        // One rename replaces the old backup: a process killed at any moment leaves the old file
        // or the new one, whole (deleting first and moving after would leave neither for a while).
        // Only a folder in the way is removed beforehand, since a file cannot be renamed over one.
        if (backupFile.isDirectory())
            removeFileOrFolder (backupFile);
        finished = std::rename (temporaryFile.getFullPathName().toRawUTF8(), backupFile.getFullPathName().toRawUTF8()) == 0;
        // Syncing the folder puts the new name on the disk. The result is ignored because the new
        // backup is already in place.
        if (finished)
            backupSync (backupFile.getParentDirectory(), O_DIRECTORY);
    }

    if (! finished)
    {
        juce::Logger::writeToLog ("The backup " + backupFile.getFullPathName() + " was not written"
                                  + (failures > 0 ? ": " + why : juce::String()) + "; the previous one is kept");
        temporaryFile.deleteFile();
    }

    return finished;
}

int QLDBBackup::beginTransaction()
{
    jassert (database != nullptr);
    return database != nullptr ? database->beginTransaction() : 1;
}

int QLDBBackup::endTransaction()
{
    jassert (database != nullptr);
    return database != nullptr ? database->endTransaction() : 1;
}

std::unique_ptr<juce::MemoryBlock> QLDBBackup::serializeMetadata (const QLCFDictionary* metadata, int format)
{
    if (metadata == nullptr)
        return {};

    if (format == 4)
        return propertyListToMemoryBlock (metadata->getDictionaryRef());

    if (format == 3)
    {
        jassertfalse;
        return {};
    }

    const auto text = metadata->toXmlString ("MAGIC", true);
    if (text.isEmpty())
        return {};

    // The length leaves out the terminator and the block starts zero-filled, so 100 bytes of text
    // copied into 101 leave the last byte as the closing zero.
    const auto length = text.getNumBytesAsUTF8();
    auto block = std::make_unique<juce::MemoryBlock> (length + 1, true);
    std::memcpy (block->getData(), text.toRawUTF8(), length);
    return block;
}

void QLDBBackup::backupRecord (int recID, const juce::String& dbUUID, boost::shared_ptr<QLCFDictionary> metadata)
{
    jassert (metadata != nullptr && database != nullptr && insertAsset != nullptr);
    if (metadata == nullptr || database == nullptr || insertAsset == nullptr)
        return;

    // Keys are stripped from a copy; the bindings below still read the path, file name and hash
    // from the original.
    QLCFDictionary copy (*metadata);
    std::unique_ptr<juce::MemoryBlock> picture;

    // A picture is taken out only when there is a hash to store it under; otherwise it stays in
    // the metadata blob.
    if (copy.hasKey ("Picture") && copy.hasKey ("hash"))
    {
        picture = copy.getData ("Picture");
        copy.removeValue ("Picture");
    }

    juce::String fingerprint;
    if (copy.hasKey ("fingerprint_id"))
    {
        fingerprint = copy.getString ("fingerprint_id");
        copy.removeValue ("fingerprint_id");
    }

    // Both ends of the key must match: _AlbumLink is dropped, while AlbumLink and _FilePathHash
    // stay.
    for (auto& key : copy.getAllKeys())
        if (key.startsWithChar ('_') && key.endsWith ("Link"))
            copy.removeValue (key);

    auto blob = serializeMetadata (&copy, backupFormat);
    jassert (blob != nullptr);

    // From here to run the shared statement belongs to this record, otherwise a second thread's
    // bindings could mix into the row. insertAsset is tested again because close may have reset it
    // before the lock was obtained.
    const juce::ScopedLock sl (writeLock);

    if (insertAsset == nullptr)
        return;

    if (metadata->hasKey ("_FilePathHash"))
        insertAsset->bindString (1, metadata->getString ("_FilePathHash"));
    else
        insertAsset->bind (1, SQLiteNull());

    insertAsset->bindString (2, metadata->getString ("Pathname"));
    insertAsset->bindString (3, metadata->getString ("Filename"));
    insertAsset->bindInt (4, recID);
    insertAsset->bindString (5, dbUUID);

    if (blob != nullptr)
        insertAsset->bindMemoryBlock (6, boost::shared_ptr<juce::MemoryBlock> (blob.release()));
    else
        insertAsset->bind (6, SQLiteNull());

    // storeArtwork takes writeLock again, which works because a JUCE CriticalSection is
    // re-entrant. With an id of 0 the row is still written, with a NULL pic_id.
    juce::int64 pictureID = 0;
    if (picture != nullptr)
        pictureID = storeArtwork (metadata->getString ("hash"), boost::shared_ptr<juce::MemoryBlock> (picture.release()));

    if (pictureID != 0)
        insertAsset->bind (7, pictureID);
    else
        insertAsset->bind (7, SQLiteNull());

    if (fingerprint.isNotEmpty())
        insertAsset->bindString (8, fingerprint);
    else
        insertAsset->bind (8, SQLiteNull());

    insertAsset->run();
}

juce::int64 QLDBBackup::storeArtwork (const juce::String& hash, boost::shared_ptr<juce::MemoryBlock> picture)
{
    jassert (database != nullptr && hash.isNotEmpty());
    if (database == nullptr || hash.isEmpty() || picture == nullptr)
        return 0;

    const juce::ScopedLock sl (writeLock);

    try
    {
        if (findArtwork == nullptr)
            findArtwork = database->prepare ("SELECT `ID` from `artwork` where `hash` = ?");

        if (findArtwork != nullptr)
        {
            findArtwork->bindString (1, hash);
            const auto row = findArtwork->executeAndFetchRow();
            findArtwork->reset();
            if (! row.empty())
                return sqliteRowGetInt (row, 0);
        }

        if (insertArtwork == nullptr)
            insertArtwork = database->prepare ("INSERT into `artwork` (`hash`,`picture`) VALUES (?,?)");

        if (insertArtwork == nullptr)
            return 0;

        insertArtwork->bindString (1, hash);
        insertArtwork->bindMemoryBlock (2, picture);

        if (! insertArtwork->run())
            return 0;

        // The last row id belongs to the connection, so it has to be read before the assets insert
        // runs.
        return database->getLastInsertRowId();
    }
    catch (...)
    {
        jassertfalse;
        return 0;
    }
}

int QLDBBackup::backupRecords (DatabaseProvider& library, const std::vector<int>& recIDs, const juce::File& backupFile,
                               const std::function<void (double)>& progress, const std::function<bool()>& shouldStop)
{
    constexpr size_t recordsPerTransaction = 4000;

    QLDBBackup backup (backupFile);
    const auto uuid = library.getDatabaseUUID();
    int written = 0;

    backup.beginTransaction();

    for (size_t index = 0; index < recIDs.size(); ++index)
    {
        const int recID = recIDs[index];

        if (recID > 0)
        {
            // With 9000 valid ids the commits fall at index 4000, at 8000 and after the loop. At
            // index 0 the empty transaction opened above is just replaced by a new one.
            if (index % recordsPerTransaction == 0)
            {
                backup.endTransaction();
                backup.beginTransaction();
            }

            if (auto metadata = library.getMetadataForRecID (recID, true, false))
            {
                backup.backupRecord (recID, uuid, metadata);
                ++written;
            }
        }

        if (progress)
            progress ((double) index / (double) recIDs.size());

        if (shouldStop && shouldStop())
            break;
    }

    // The last batch is committed before finish reads the failure count, so a commit that fails is
    // noticed. An empty id list still produces a backup, without records, and returns 0.
    backup.endTransaction();
    return backup.finish() ? written : -1;
}
