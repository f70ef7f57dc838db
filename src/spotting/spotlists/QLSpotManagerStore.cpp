/*
 * Opens the spot list's SQLite file, brings it to the current schema, and turns folders, tracks,
 * assets and their metadata into rows and back into ValueTree nodes. Writes made by run, insertRow
 * and insertAssetRow end in runWrite, which gathers them into a timed transaction while a
 * BatchedWrites scope is alive. When such a transaction cannot be committed, the nodes noted as
 * uncommitted are taken out of the tree again. Loading runs the other way, with one row mapping
 * shared by single items, one folder level and the whole tree. The database, the statement cache
 * and the batch state are shared, so they are used under the manager's lock.
 */
#include "spotting/spotlists/QLSpotManager.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// spots.sqlite: the tables, the upgrade chain, the encodings of metadata, and the row-level
// statements the manager's operations are made of. Every value is bound; statement text holds
// only fixed SQL and ids the manager read or made itself.

namespace
{
    // These are the tables as of version 0. Columns that came later, such as `umid` of `tracks`,
    // are left out on purpose: a new file also starts at version 0 and gets them from the upgrade
    // steps. Naming such a column here as well would make its ALTER fail on a new file. IF NOT
    // EXISTS lets the whole list run at every opening.
    const char* const createStatements[] = {
        "CREATE TABLE IF NOT EXISTS `users` (`id` INTEGER PRIMARY KEY, `state` TEXT, `group_id` INTEGER, `role_id` INTEGER, "
        "`perm_id` INTEGER, `folder_id` INTEGER, `user` TEXT, `username` TEXT)",
        "CREATE TABLE IF NOT EXISTS `assets` (`id` INTEGER PRIMARY KEY, `db_id` TEXT, `orig_track_id` INTEGER, `asset_key` TEXT, "
        "`title` TEXT, `mduuid` TEXT, `url` TEXT, `umid` TEXT, `ref_count` INTEGER DEFAULT 1, `file_umid` TEXT, `METADATA` BLOB, "
        "`fulltext` TEXT)",
        "CREATE TABLE IF NOT EXISTS `folders` (`id` INTEGER PRIMARY KEY, `folder_id` INTEGER, `supernote_id` INTEGER, `title` TEXT, "
        "`xfer_path` TEXT, `ndx` INTEGER, `hidden` INTEGER, `deleted` INTEGER, `locked` INTEGER, `folder_type` INTEGER DEFAULT 0, "
        "`created_at` TEXT, `updated_at` TEXT, `updated_by` INTEGER)",
        "CREATE TABLE IF NOT EXISTS `playlists` (`id` INTEGER PRIMARY KEY, `folder_id` INTEGER, `title` TEXT, `description` TEXT, "
        "`created_at` DATETIME, `updated_at` DATETIME)",
        "CREATE TABLE IF NOT EXISTS `supernotes` (`id` INTEGER PRIMARY KEY, `folder_id` INTEGER, `scene` TEXT, `scene_description` TEXT, "
        "`scene_location` TEXT, `FFOA` TEXT, `spot_status` TEXT, `department` TEXT, `reel` TEXT, `version` TEXT, `perspective` TEXT, "
        "`spot_request` TEXT, `special_flag` TEXT, `data` BLOB default NULL)",
        "CREATE TABLE IF NOT EXISTS `playlist_track_pivot` (`id` integer primary key autoincrement, `playlist_id` integer, "
        "`track_id` integer, `updated_at` datetime)",
        "CREATE INDEX IF NOT EXISTS `pltkuseridindex` ON `playlist_track_pivot` (`playlist_id`)",
        "CREATE INDEX IF NOT EXISTS `pltkexistsindex` ON `playlist_track_pivot` (`playlist_id`, `track_id`)",
        "CREATE TABLE IF NOT EXISTS `playlistpivot` (`id` integer primary key autoincrement, `playlist_id` integer, `uuid` text, "
        "`db_id` text, `updated_at` datetime)",
        "CREATE INDEX IF NOT EXISTS `pluseridindex` ON `playlistpivot` (`playlist_id`)",
        "CREATE INDEX IF NOT EXISTS `pldbindex` ON `playlistpivot` (`db_id`)",
        "CREATE INDEX IF NOT EXISTS `plexistsindex` ON `playlistpivot` (`playlist_id`, `uuid`)",
        "CREATE TABLE IF NOT EXISTS `tracks` (`id` INTEGER PRIMARY KEY, `playlist_id` INTEGER, `folder_id` INTEGER, `asset_id` INTEGER, "
        "`db_id` TEXT, `track_id` INTEGER, `title` TEXT, `ndx` INTEGER, `transferred` INTEGER, `created_at` TEXT, `updated_at` TEXT, "
        "`updated_by` INTEGER, `region_in` REAL, `region_out` REAL, `pitch` REAL, "
        "FOREIGN KEY (playlist_id) REFERENCES playlists(id), FOREIGN KEY (asset_id) REFERENCES assets(id))",
        "CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '', `version` INTEGER)",
        "CREATE INDEX IF NOT EXISTS `mdindex` ON `assets` (`mduuid`)",
        "CREATE INDEX IF NOT EXISTS `folderidindex` ON `tracks` (`folder_id`)",
        "CREATE INDEX IF NOT EXISTS `tracktitleindex` ON `tracks` (`title`)",
        "CREATE INDEX IF NOT EXISTS `foldertitleindex` ON `folders` (`title`)",
    };

    // Step n brings a file of version n to n + 1.
    const std::vector<std::vector<const char*>> upgradeSteps = {
        { "ALTER table `tracks` ADD COLUMN `umid` TEXT" },
        { "ALTER table `tracks` ADD COLUMN `markers` TEXT" },
        { "ALTER table `tracks` ADD COLUMN `user_id` INTEGER DEFAULT 1" },
        { "ALTER table `folders` ADD COLUMN `user_id` INTEGER DEFAULT 1" },
        { "ALTER table `assets` ADD COLUMN `mdvers` INTEGER DEFAULT 0", "ALTER table `assets` ADD COLUMN `picture` BLOB" },
        { "ALTER table `tracks` ADD COLUMN `superNote` TEXT" },
        { "ALTER table `tracks` ADD COLUMN `sync_point` REAL" },
    };

    // Must equal the number of upgrade steps, since openDatabaseFile uses each version below it as
    // an index: 7 steps, indices 0 to 6. A new step goes at the end of the list and raises this by
    // one.
    constexpr int currentVersion = 7;

    // Local time as text, to the second, for the `created_at` and `updated_at` columns of folders
    // and tracks, which are declared TEXT.
    juce::String timeStamp()
    {
        return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
    }

    // The name stored in the `schema` row of a new file. Without a JUCE application object there
    // is none to ask, so a fixed name is used.
    juce::String applicationName()
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationName();
        return "QLHQ+";
    }

    // Any node that is not of type "f" counts as a track. The result is pasted into SQL text by
    // setRowNdx, so it has to stay one of these fixed names and never come from the tree's data.
    const char* tableOf (const juce::ValueTree& tree)
    {
        return tree.hasType ("f") ? "folders" : "tracks";
    }

    // A node has a "recid" once its row exists, so -1 means it has not been stored. An UPDATE with
    // that id matches no row whose id SQLite chose itself.
    int recIdOf (const juce::ValueTree& tree)
    {
        return (int) tree.getProperty ("recid", -1);
    }

    // Tree properties may be text, for instance after a round trip through XML, which keeps
    // attributes as strings. Text "12.5" gives 12.5 and text without a leading number gives 0, so
    // the REAL columns receive numbers either way.
    double numberOf (const juce::var& value)
    {
        return value.isString() ? value.toString().getDoubleValue() : (double) value;
    }

    // Stored in the `transferred` column as exactly 1 or 0, because itemFromCells takes only 1 as
    // a set flag.
    int flagOf (const juce::ValueTree& item)
    {
        return (bool) item.getProperty ("flag", false) ? 1 : 0;
    }

    /** A mutable copy of the record without "Picture" (its bytes returned) and, when asked,
        without "_vstProps". */
    boost::shared_ptr<QLCFDictionary> withoutPicture (const QLCFDictionary& metadata, bool dropVstProps,
                                                     std::unique_ptr<juce::MemoryBlock>& picture)
    {
        auto copy = boost::make_shared<QLCFDictionary> (metadata);

        // The picture stays null unless the record holds "Picture" as data, and callers use that
        // null to decide whether their SQL mentions the `picture` column at all.
        if (copy->getValueType ("Picture") == QLCFDictionary::typeData)
            picture = copy->getData ("Picture");

        // Removed whatever its type, so the encoded record does not carry the key.
        // getAssetMetadata looks for it to tell whether the picture still has to be fetched from
        // its own column.
        copy->removeValue ("Picture");

        if (dropVstProps)
            copy->removeValue ("_vstProps");

        return copy;
    }

    // A void var, such as a missing property, has to become an SQL NULL explicitly. insertTrackRow
    // relies on this for an empty umid, and insertAssetRow for an item without "dbrecid".
    boost::any asAny (const juce::var& value)
    {
        if (value.isVoid())
            return SQLiteNull();
        return value;
    }
}

//==============================================================================
juce::MemoryBlock encodeSpotMetadata (const QLCFDictionary& metadata)
{
    const auto text = metadata.toXmlString ("MAGIC", false);
    juce::MemoryBlock blob (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The blob ends with a zero byte, which getNumBytesAsUTF8 does not count: a text of 200 bytes
    // gives a blob of 201. This is the plain form, and rows holding it must have `mdvers` 1 so
    // that decodeSpotMetadata does not try to inflate them.
    blob.append ("", 1);
    return blob;
}

// The inverse of encodeSpotMetadata for `mdvers` 1, and the reader of the compressed form for
// other values. An empty blob, a stream that does not inflate and text that does not parse as XML
// all give a null pointer, so callers must test the result.
boost::shared_ptr<QLCFDictionary> decodeSpotMetadata (const juce::MemoryBlock& blob, int mdvers)
{
    if (blob.isEmpty())
        return {};

    juce::String text;

    if (mdvers == 1)
    {
        text = QLUTF8Text::toString (static_cast<const char*> (blob.getData()), (int) blob.getSize());
    }
    else
    {
        // Rows written before the plain form hold a zlib stream; a stream that claims more than
        // the inflater's limit is refused there rather than filling memory.
        const auto inflated = zlibDecompressBytes (blob.getData(), blob.getSize());
        if (inflated == nullptr)
            return {};
        text = QLUTF8Text::toString (static_cast<const char*> (inflated->getData()), (int) inflated->getSize());
    }

    const auto xml = parseJuceXml (text);
    if (xml == nullptr)
        return {};

    return boost::make_shared<QLCFDictionary> (xml.get(), true);
}

//==============================================================================
juce::String QLSpotManager::openDatabaseFile (const juce::File& file)
{
    // JUCE's critical section may be entered again by the thread that holds it, so the methods
    // called below can take the same lock themselves.
    const juce::ScopedLock sl (lock);

    try
    {
        commitBatch (false);   // what is batched belongs to the file open until now
        // Cached statements belong to the connection they were prepared on. They are dropped
        // before the new database object takes its place, so that none prepared for the former
        // file is used on this one.
        statementCache.clear();
        database = boost::make_shared<QLSQLite>();

        // The archive form of the file is the enciphered one; spots.sqlite stays plain.
        const bool encrypted = file.getFileName().startsWith ("SpottingArchive");
        if (const auto error = database->open (file.getFullPathName(), encrypted); error.isNotEmpty())
            juce::Logger::writeToLog (error);

        // Runs on every opening, and before the version is read: the `schema` table itself may
        // have just been made by this list.
        for (auto* sql : createStatements)
            database->execute (sql);

        // A new file has no `schema` row. It gets one with version 0 and then runs through all the
        // upgrade steps like an old file would.
        int version = 0;
        auto select = prepare ("select `version` from `schema`");
        const auto row = select != nullptr && select->execute().isEmpty() ? select->fetchRow() : SQLiteRow();

        if (row.empty())
            run ("INSERT INTO `schema` (`schema`, `version`) VALUES (?1, ?2)", { applicationName(), 0 });
        else
            version = sqliteRowGetInt (row, 0);

        // A file of version 5 runs steps 5 and 6 and is then marked 7. One that is already at 7 is
        // left alone, which matters because adding a column a second time is an error in SQLite.
        if (version != currentVersion)
        {
            // A version this program does not know (newer, or broken) is only marked current:
            // its columns are left as they are.
            if (version >= 0 && version < currentVersion)
                for (int step = version; step < currentVersion; ++step)
                    for (auto* sql : upgradeSteps[(size_t) step])
                        database->execute (sql);

            database->execute ("UPDATE `schema` SET `version` =" + juce::String (currentVersion));
        }
    }
    catch (...)
    {
        return "QLSpotManager Exception occurred";
    }

    // An empty string means that no exception was thrown. A message returned by open is written to
    // the log and does not change this result.
    return {};
}

// Gives null when no database is open, so every caller checks before binding. The statement is new
// each time; cachedStatement is the one that keeps them.
boost::shared_ptr<SQLiteStatement> QLSpotManager::prepare (const juce::String& sql)
{
    if (database == nullptr || ! database->isOpen())
        return {};
    return database->prepare (sql);
}

// The key alone decides which statement comes back, so one key must always stand for the same SQL
// text. A failed prepare leaves a null entry, and the next call with that key tries again. Since
// the statement is shared, a user has to reset it when done and must not start it again while
// still reading its rows.
boost::shared_ptr<SQLiteStatement> QLSpotManager::cachedStatement (const juce::String& key, const juce::String& sql)
{
    auto& cached = statementCache[key.toStdString()];
    if (cached == nullptr)
        cached = prepare (sql);
    return cached;
}

// The values go to parameters ?1, ?2 and so on in the order of the list, whatever their order in
// the SQL text. False means that the statement could not be prepared or did not run.
bool QLSpotManager::run (const juce::String& sql, std::initializer_list<juce::var> values)
{
    const juce::ScopedLock sl (lock);

    // The texts run here are a fixed set (the values go in as parameters), so each is prepared
    // once and kept: parsing took more than the write itself.
    auto statement = cachedStatement (sql, sql);
    if (statement == nullptr)
        return false;

    int index = 1;
    for (const auto& value : values)
        statement->bind (index++, asAny (value));

    return runWrite (*statement);
}

// The common end of the writes here. The transaction is opened just before the first write that
// needs it, so a BatchedWrites scope that writes nothing opens none. An exception from the
// statement is turned into false, which lets the reset and the commit check below happen on every
// path.
bool QLSpotManager::runWrite (SQLiteStatement& statement)
{
    if (batchDepth > 0)
        openBatchTransaction();

    bool ran = false;
    try
    {
        ran = statement.run();
    }
    catch (...)
    {
    }
    statement.reset();   // a kept statement that failed must take its next values
    // Inside a batch this commits only when the transaction is at least a second old. Once no
    // scope is left, a transaction still open is committed here at once.
    commitBatch (true);
    return ran;
}

//==============================================================================
QLSpotManager::BatchedWrites::BatchedWrites (End e)  : manager (QLSpotManager::getInstanceWithoutCreating()), end (e)
{
    // No manager is created just for the scope; without one, both ends of the scope do nothing.
    // The destructor uses the pointer again, so the manager has to outlive the scope.
    if (manager != nullptr)
    {
        const juce::ScopedLock sl (manager->lock);
        ++manager->batchDepth;
    }
}

QLSpotManager::BatchedWrites::~BatchedWrites()
{
    if (manager == nullptr)
        return;
    const juce::ScopedLock sl (manager->lock);
    // Scopes nest, and only the one that brings the depth back to 0 has its end considered. With
    // two nested scopes the inner one takes the depth from 2 to 1 and commits nothing, even if it
    // asks for a commit. An outermost scope ending otherwise leaves the transaction to the timer
    // or to the next write.
    if (--manager->batchDepth == 0 && end == End::commit)
        manager->commitBatch (false);
}

// Sets batchOpen only for a transaction begun here. commitBatch relies on that to leave a
// transaction begun elsewhere for its owner to end.
void QLSpotManager::openBatchTransaction()
{
    // A transaction someone else opened (a sort, a folder insert) is theirs: the writes join it.
    if (batchOpen || database == nullptr || ! database->isOpen() || database->isInTransaction())
        return;
    // beginTransaction gives 0 for success. On failure batchOpen stays false, so the write that
    // follows runs on its own and the next one tries again.
    if (database->beginTransaction() != 0)
        return;
    batchOpen = true;
    batchOpenedAt = juce::Time::getMillisecondCounter();
    // Committed within a second even when no further write comes (the run waits on the user).
    batchTimer.startTimer (1000);
}

// With onlyWhenDue the commit waits while a scope is alive and the transaction is younger than
// 1000 ms: a write at 400 ms returns here, one at 1200 ms commits. Without it an open batch is
// ended at once, as when another file is about to be opened.
void QLSpotManager::commitBatch (bool onlyWhenDue)
{
    if (! batchOpen)
        return;
    if (onlyWhenDue && batchDepth > 0 && juce::Time::getMillisecondCounter() - batchOpenedAt < 1000)
        return;
    // Cleared before the outcome is known, so that after success or failure alike the next batched
    // write can begin a new transaction.
    batchOpen = false;
    batchTimer.stopTimer();
    if (database == nullptr || ! database->isInTransaction())
        return;
    if (database->endTransaction() != 0)
    {
        batchCommitFailed();
        return;
    }
    // The rows of these nodes are now in the file, so a later failure must not take them out. A
    // successful commit also lets the next failure show its message again.
    uncommittedNodes.clear();
    commitFailureShown = false;
}

// Brings the tree back in line with the file after a failed commit: the remaining transaction is
// rolled back, the uncommitted nodes are removed, and the user is told.
void QLSpotManager::batchCommitFailed()
{
    // Read before the ROLLBACK runs, so that the message tells why the commit failed and not how a
    // later statement went.
    const auto why = database->getLastWriteFailure();
    // SQLite has rolled the transaction back itself after most such failures; what is left of it
    // is rolled back here, so that nothing of the batch reaches the file later.
    if (database->isInTransaction())
        database->execute ("ROLLBACK;");
    // addStoredItem compares this count before and after its work to learn that a commit failed in
    // between.
    ++failedCommits;

    // Children before their folders: a folder taken out takes its subtree with it.
    auto lost = std::exchange (uncommittedNodes, {});
    // Walks from the last node noted to the first. If a folder was noted and then an item in it,
    // the item is taken out of the folder before the folder leaves its own parent. The list was
    // moved out beforehand, so changes to uncommittedNodes during the removal cannot disturb the
    // loop.
    for (auto node = lost.rbegin(); node != lost.rend(); ++node)
    {
        auto parent = node->getParent();
        if (parent.isValid())
            parent.removeChild (*node, nullptr);
        // The row this id named was rolled back. Without the property the node counts as not
        // stored, which is what addStoredItem tests.
        node->removeProperty ("recid", nullptr);
    }

    const auto file = spottingFolder.getChildFile ("spots.sqlite").getFullPathName();
    juce::Logger::writeToLog ("Spot list: the latest changes could not be committed to " + file + ": " + why);
    // The log gets every failure, but the user sees one message for a run of them. The flag is
    // cleared by the next commit that succeeds.
    if (! std::exchange (commitFailureShown, true))
        QLAlertPresenter::showMessage (TRANS ("Write Error"),
                                       TRANS ("The sounds added last were not kept: the spot list could not be stored in") + " " + file
                                           + (why.isNotEmpty() ? " (" + why + ")." : juce::String (".")));
}

// Returns the new row's id, or -1 when the statement did not run.
int QLSpotManager::insertRow (const juce::String& sql, std::initializer_list<juce::var> values)
{
    // The row id is read at once under the manager's lock, so no other insert comes between.
    const juce::ScopedLock sl (lock);

    if (! run (sql, values))
        return -1;

    return database != nullptr ? (int) database->getLastInsertRowId() : -1;
}

// The row gets the current userId, so lookUpRootFolder or registerRootFolder should have set it
// before folders are inserted.
int QLSpotManager::insertFolderRow (int parentId, const juce::ValueTree& folder, int ndx)
{
    const auto now = timeStamp();
    return insertRow ("INSERT INTO `folders` (`folder_id`, `title`,`ndx`,`created_at`,`updated_at`,`xfer_path`,`user_id`) "
                      "VALUES (?1,?2,?3,?4,?5,?6,?7)",
                      { parentId, folder["title"].toString(), ndx, now, now, folder["xferpath"].toString(), userId });
}

// Missing properties get neutral values: an in point of 0, an out point of 1, a pitch of 1 and a
// sync point of 0. An empty umid is stored as NULL instead of empty text.
int QLSpotManager::insertTrackRow (const juce::ValueTree& item, int assetId, int ndx, int folderId)
{
    const auto now = timeStamp();
    const auto umid = item["umid"].toString();
    return insertRow ("INSERT INTO `tracks` (`asset_id`,`title`,`ndx`,`folder_id`,`created_at`,`updated_at`,`region_in`,"
                      "`region_out`,`pitch`,`transferred`,`umid`,`user_id`,`superNote`,`sync_point`) "
                      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
                      { assetId, item["title"].toString(), ndx, folderId, now, now,
                        numberOf (item.getProperty ("inpoint", 0.0)), numberOf (item.getProperty ("outpoint", 1.0)),
                        numberOf (item.getProperty ("pitch", 1.0)), flagOf (item),
                        umid.isEmpty() ? juce::var() : juce::var (umid), userId, item["supernote"].toString(),
                        numberOf (item.getProperty ("syncpoint", 0.0)) });
}

void QLSpotManager::updateTrackRow (const juce::ValueTree& item)
{
    // The parameter numbers do not follow the text here: `sync_point` is ?9 although it stands
    // before the id, which is ?8. The list below is in number order, so the record id comes eighth
    // and the sync point last.
    run ("UPDATE `tracks` set `title`=?1, `updated_at`=?2,`region_in`=?3, `region_out`=?4, `pitch`=?5, `transferred`=?6, "
         "`superNote`= ?7, `sync_point`=?9 where id=?8",
         { item["title"].toString(), timeStamp(), numberOf (item.getProperty ("inpoint", 0.0)),
           numberOf (item.getProperty ("outpoint", 1.0)), numberOf (item.getProperty ("pitch", 1.0)), flagOf (item),
           item["supernote"].toString(), recIdOf (item), numberOf (item.getProperty ("syncpoint", 0.0)) });
}

// Inserts one asset and returns its id, or -1 on failure. The metadata is split in two: the
// encoded record goes to `METADATA` and the picture bytes, if there are any, to `picture`. A null
// metadata still makes a row, with NULL as its `METADATA`.
int QLSpotManager::insertAssetRow (const juce::ValueTree& item, boost::shared_ptr<QLCFDictionary> metadata, bool withUmid,
                                   bool dropVstProps)
{
    std::unique_ptr<juce::MemoryBlock> picture;
    juce::MemoryBlock blob;
    bool hasBlob = false;

    if (metadata != nullptr)
    {
        blob = encodeSpotMetadata (*withoutPicture (*metadata, dropVstProps, picture));
        hasBlob = true;
    }

    // `mdvers` is written as a literal 1, because the blob is in the plain form of
    // encodeSpotMetadata. The remaining columns are filled by parameters.
    const juce::String columns = withUmid ? "(`mdvers`,`title`, `mduuid`,`url`,`db_id`, `umid`,`orig_track_id`,`METADATA`"
                                          : "(`mdvers`,`title`, `mduuid`,`url`,`db_id`, `orig_track_id`,`METADATA`";
    // Counts the columns after `mdvers`. With a umid and a picture that makes 7 + 1, so the text
    // ends in VALUES (1,?1,?2 and so on to ?8).
    const int valueCount = withUmid ? 7 : 6;
    juce::String placeholders;
    for (int i = 1; i <= valueCount + (picture != nullptr ? 1 : 0); ++i)
        placeholders << ",?" << i;

    const juce::ScopedLock sl (lock);
    // The umid and the picture are each present or absent, which gives four possible texts. Each
    // text serves as its own cache key, so a statement always fits the number of values bound to
    // it.
    const auto sql = "INSERT INTO `assets` " + columns + (picture != nullptr ? ", `picture`" : "") + ") VALUES (1" + placeholders + ")";
    auto statement = cachedStatement (sql, sql);
    if (statement == nullptr)
        return -1;

    // The order of the binds has to follow the column list above, including the optional umid in
    // the middle and the optional picture at the end.
    int index = 1;
    statement->bind (index++, item["title"].toString());
    statement->bind (index++, item["mduuid"].toString());
    statement->bind (index++, item["sourcefile"].toString());
    statement->bind (index++, item["dbuuid"].toString());
    if (withUmid)
        statement->bind (index++, item["umid"].toString());
    statement->bind (index++, asAny (item.getProperty ("dbrecid")));
    if (hasBlob)
        statement->bind (index++, blob);
    else
        statement->bind (index++, SQLiteNull());
    if (picture != nullptr)
        statement->bind (index++, *picture);

    return runWrite (*statement) ? (int) database->getLastInsertRowId() : -1;
}

void QLSpotManager::setRowNdx (const juce::ValueTree& tree, int ndx)
{
    setRowNdx (tableOf (tree), recIdOf (tree), ndx);
}

// Changes the position of this one row only; the caller has to renumber the siblings.
void QLSpotManager::setRowNdx (const char* table, int id, int ndx)
{
    run (juce::String ("UPDATE `") + table + "` set `ndx` =?1 where id=?2", { ndx, id });
}

// Finds the current user's root folder and sets userId along the way. Without a row for the user
// both are -1, which is the caller's cue to make a folder and call registerRootFolder. An
// exception means that the query could not even be prepared.
int QLSpotManager::lookUpRootFolder()
{
    auto statement = prepare ("SELECT `id`,`folder_id` FROM `users` where `user`=?");
    if (statement == nullptr)
        throw std::runtime_error ("corrupted database");

    statement->bind (1, userName);
    // execute returns an error text, so empty means success. A failed query is treated like one
    // that found no row.
    const auto row = statement->execute().isEmpty() ? statement->fetchRow() : SQLiteRow();

    if (row.empty())
    {
        userId = -1;
        return -1;
    }

    userId = sqliteRowGetInt (row, 0);
    return sqliteRowGetInt (row, 1);
}

// Any earlier row of this user is deleted first, so that lookUpRootFolder finds the folder
// registered last. The new row's id becomes userId, and a failed insert leaves userId as it was.
void QLSpotManager::registerRootFolder (int folderId)
{
    run ("DELETE FROM `users` where `user` = ?1", { userName });
    const int id = insertRow ("INSERT INTO `users` (`user`, `folder_id`) VALUES (?1, ?2)", { userName, folderId });
    if (id > 0)
        userId = id;
}

//==============================================================================
namespace
{
// A spot-list item's columns as itemFromRow reads them, from `first` on: the track's own, then
// its asset's, whose id is NULL when the track has none.
constexpr const char* itemColumns = "t.`title`,t.`transferred`,t.`region_in`,t.`region_out`,t.`sync_point`,t.`pitch`,"
                                    "t.`umid`,t.`superNote`,a.`id`,a.`mduuid`,a.`url`";
// Must match the number of columns in itemColumns. loadChildren uses it to pad its folder rows,
// and both halves of a UNION ALL need the same number of columns.
constexpr int numItemColumns = 11;
// The left join keeps a track whose asset row is missing; an inner join would drop it from the
// list.
constexpr const char* itemTables = "`tracks` t LEFT JOIN `assets` a ON a.`id`=t.`asset_id`";

// The properties of loaded nodes, made once: a tree of ten thousand items would otherwise look
// each name up in JUCE's string pool a dozen times per item.
namespace property
{
const juce::Identifier title ("title"), flag ("flag"), inpoint ("inpoint"), outpoint ("outpoint"), syncpoint ("syncpoint"),
    pitch ("pitch"), umid ("umid"), supernote ("supernote"), recid ("recid"), mduuid ("mduuid"), sourcefile ("sourcefile"),
    assetrecid ("assetrecid"), xferpath ("xferpath"), supernoteid ("supernoteid");
}
const juce::Identifier itemType ("i"), folderType ("f");

// A fetched row read as SQLiteColumns reads a row in place, so that one mapping serves both.
struct FetchedCells
{
    // Only a reference, so the row must outlive this object. The loaders wrap a row just for the
    // duration of one call.
    const SQLiteRow& row;

    bool isNull (int column) const
    {
        // A NULL cell is held as a juce::var in a fetched row, while numbers, text and blobs have
        // other types. A column outside the row counts as NULL too.
        return column < 0 || column >= (int) row.size() || boost::any_cast<juce::var> (&row[(size_t) column]) != nullptr;
    }
    int getInt (int column) const                 { return sqliteRowGetInt (row, column); }
    juce::String getString (int column) const     { return sqliteRowGetString (row, column); }

    // REAL and INTEGER columns directly, text by its leading number, NULL as 0.
    double getNumber (int column) const
    {
        if (column < 0 || column >= (int) row.size())
            return 0.0;
        const auto& value = row[(size_t) column];
        // The pointer form of any_cast gives null when the type differs, so the stored types can
        // be tried in turn without an exception.
        if (const auto* real = boost::any_cast<double> (&value))
            return *real;
        if (const auto* integer = boost::any_cast<juce::int64> (&value))
            return (double) *integer;
        return sqliteRowGetString (row, column).getDoubleValue();
    }
};

// `first` is the index of the title column, and the rest are read at fixed distances from it, so
// this has to change together with itemColumns. loadWholeTree passes 3 because three columns
// precede the title there, which puts the asset id at column 3 + 8 = 11.
template <typename Cells>
juce::ValueTree itemFromCells (const Cells& row, int first, int trackId)
{
    const auto title = row.getString (first);
    const bool flag = row.getInt (first + 1) == 1;
    const double in = row.getNumber (first + 2), out = row.getNumber (first + 3), sync = row.getNumber (first + 4),
                 pitch = row.getNumber (first + 5);
    const auto umid = row.getString (first + 6);
    const auto supernote = row.getString (first + 7);
    const int assetId = row.getInt (first + 8);

    // Made with all its properties at once, in their usual order (a umid only when there is
    // one, the asset's properties only with an asset): set one by one, each would grow the
    // property list again, and a tree of ten thousand items would pay for it ten thousand times.
    using P = juce::NamedValueSet::NamedValue;
    if (assetId > 0)
    {
        const auto mduuid = row.getString (first + 9);
        const auto source = row.getString (first + 10);
        if (umid.isNotEmpty())
            return juce::ValueTree (itemType, { P (property::title, title), P (property::flag, flag), P (property::inpoint, in),
                                                P (property::outpoint, out), P (property::syncpoint, sync), P (property::pitch, pitch),
                                                P (property::umid, umid), P (property::supernote, supernote),
                                                P (property::recid, trackId), P (property::mduuid, mduuid),
                                                P (property::sourcefile, source), P (property::assetrecid, assetId) });
        return juce::ValueTree (itemType, { P (property::title, title), P (property::flag, flag), P (property::inpoint, in),
                                            P (property::outpoint, out), P (property::syncpoint, sync), P (property::pitch, pitch),
                                            P (property::supernote, supernote), P (property::recid, trackId),
                                            P (property::mduuid, mduuid), P (property::sourcefile, source),
                                            P (property::assetrecid, assetId) });
    }
    if (umid.isNotEmpty())
        return juce::ValueTree (itemType, { P (property::title, title), P (property::flag, flag), P (property::inpoint, in),
                                            P (property::outpoint, out), P (property::syncpoint, sync), P (property::pitch, pitch),
                                            P (property::umid, umid), P (property::supernote, supernote),
                                            P (property::recid, trackId) });
    return juce::ValueTree (itemType, { P (property::title, title), P (property::flag, flag), P (property::inpoint, in),
                                        P (property::outpoint, out), P (property::syncpoint, sync), P (property::pitch, pitch),
                                        P (property::supernote, supernote), P (property::recid, trackId) });
}

// A folder's columns from `first` on: title, transfer path, super-note id (NULL for none).
template <typename Cells>
juce::ValueTree folderFromCells (const Cells& row, int first, int folderId)
{
    const bool noNote = row.isNull (first + 2);
    // A missing super-note is given as -1, so the property is present on every loaded folder.
    return juce::ValueTree (folderType, { { property::title, row.getString (first) },
                                          { property::xferpath, row.getString (first + 1) },
                                          { property::recid, folderId },
                                          { property::supernoteid, noNote ? -1 : row.getInt (first + 2) } });
}

/** Where a row sorts by its `ndx` as SQLite orders that column: NULL first, then numbers, then text. */
struct NdxKey
{
    int kind = 0;   // 0 NULL, 1 number, 2 text
    double number = 0.0;
    juce::String text;

    // The column's storage type is looked at row by row, because SQLite may hold text in a column
    // declared INTEGER. Types other than numbers and text keep kind 0.
    static NdxKey of (const SQLiteColumns& row, int column)
    {
        NdxKey key;
        switch (row.getType (column))
        {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:   key.kind = 1; key.number = row.getNumber (column); break;
            case SQLITE_TEXT:    key.kind = 2; key.text = row.getString (column); break;
            default:             break;
        }
        return key;
    }

    // Gives the order NULL, 3, 10, "a". Two NULLs are not less than each other in either
    // direction, so they count as equal and the sort falls back on its next rule.
    bool operator< (const NdxKey& other) const
    {
        if (kind != other.kind)
            return kind < other.kind;
        if (kind == 1)
            return number < other.number;
        return kind == 2 && text.compare (other.text) < 0;
    }
};
} // namespace

// Appends a folder's children to `parent`, and with allLevels goes on into each sub-folder. If the
// query cannot be prepared or run, `parent` is left as it is.
void QLSpotManager::loadChildren (int folderId, juce::ValueTree parent, bool allLevels, bool withHidden, bool foldersOnly)
{
    // One query per folder gives its items and sub-folders whole, in their order; the first four
    // columns say which a row is (-1 for an item, else the folder's id) and are the same for both.
    juce::String nulls;
    // A folder row has 7 columns of its own and an item row 4 + 11 = 15. The loop runs from 3 to
    // 10 and adds the 8 NULLs that are short. With foldersOnly there is no union and no padding is
    // needed.
    for (int i = 3; i < numItemColumns; ++i)
        nulls << ",NULL";

    juce::String sql;
    if (! foldersOnly)
        sql << "SELECT -1,t.`title`,t.`id` as recid,t.`ndx` as ndx," << itemColumns << " FROM " << itemTables
            << " where t.`folder_id`=?1 union all ";
    sql << "select id,title,id as recid,ndx,title,`xfer_path`,`supernote_id`";
    if (! foldersOnly)
        sql << nulls;
    sql << " from folders where folder_id=?1";
    // Only NULL counts as visible, so a folder with 0 in `hidden` is left out as well.
    if (! withHidden)
        sql << " and hidden is NULL";
    sql << " order by ndx";

    // The SQL text depends on these two flags alone, so they make up the key: "children10" is with
    // hidden folders and with items. The folder id is a parameter and needs no part in it.
    auto statement = cachedStatement ("children" + juce::String ((int) withHidden) + juce::String ((int) foldersOnly), sql);
    if (statement == nullptr)
        return;

    statement->bind (1, folderId);
    if (statement->execute().isNotEmpty())
    {
        statement->reset();
        return;
    }

    // The rows are read out first: the statement is used again for the sub-folders.
    std::vector<SQLiteRow> rows;
    // An empty row marks the end of the result.
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        rows.push_back (std::move (row));
    statement->reset();

    for (const auto& row : rows)
    {
        const int kind = sqliteRowGetInt (row, 0);
        const int id = sqliteRowGetInt (row, 2);
        // The first column is -1 for an item and the folder's own id for a folder. The node's
        // properties begin at column 4 in both cases.
        if (kind == -1)
        {
            parent.appendChild (itemFromCells (FetchedCells { row }, 4, id), nullptr);
            continue;
        }
        if (id <= 0)
            continue;

        auto folder = folderFromCells (FetchedCells { row }, 4, id);
        parent.appendChild (folder, nullptr);
        // This call uses the same cached statement, which is possible because its rows have been
        // copied and it has been reset above.
        if (allLevels)
            loadChildren (id, folder, true, withHidden, foldersOnly);
    }
}

// Reads all items and folders into one flat list, sorts it by parent, and then hangs the nodes
// together from `folderId` down. If either read fails, nothing is added to `parent`.
void QLSpotManager::loadWholeTree (int folderId, juce::ValueTree parent, bool withHidden, bool foldersOnly)
{
    // Two reads of whole tables instead of one query per folder: a tree of hundreds of folders
    // would otherwise prepare its sorts hundreds of times. Each row becomes its node as it is
    // read, with no row kept in between. Each folder's children come out as loadChildren gives
    // them: by ndx, an item before a folder of the same ndx.
    struct Child
    {
        int parent;
        NdxKey ndx;
        bool isFolder;
        int id;
        juce::ValueTree tree;
    };
    std::vector<Child> children;

    // Runs a cached query and hands each row to the reader. The row is read in place, so the
    // reader has to take out what it needs before it returns. The statement is reset on success
    // and on failure, ready for the next load.
    auto readAll = [this] (const juce::String& key, const juce::String& sql, const std::function<void (const SQLiteColumns&)>& reader)
    {
        auto statement = cachedStatement (key, sql);
        if (statement == nullptr)
            return false;
        if (statement->execute().isNotEmpty())
        {
            statement->reset();
            return false;
        }
        statement->forEachRow (reader);
        statement->reset();
        return true;
    };

    // This takes in the items of every folder, hidden ones and those outside `folderId` included.
    // They do not reach the tree, because fill only appends children of folders it has come to.
    if (! foldersOnly
        && ! readAll ("allItems", juce::String ("SELECT t.`folder_id`,t.`id`,t.`ndx`,") + itemColumns + " FROM " + itemTables
                                      + " order by t.`folder_id`,t.`ndx`",
                      [&children] (const SQLiteColumns& row)
                      {
                          const int id = row.getInt (1);
                          children.push_back ({ row.getInt (0), NdxKey::of (row, 2), false, id, itemFromCells (row, 3, id) });
                      }))
        return;

    juce::String folderSql ("select folder_id,id,ndx,title,`xfer_path`,`supernote_id` from folders");
    if (! withHidden)
        folderSql << " where hidden is NULL";
    folderSql << " order by folder_id,ndx";
    if (! readAll ("allFolders" + juce::String ((int) withHidden), folderSql,
                   [&children] (const SQLiteColumns& row)
                   {
                       const int id = row.getInt (1);
                       if (id > 0)
                           children.push_back ({ row.getInt (0), NdxKey::of (row, 2), true, id, folderFromCells (row, 3, id) });
                   }))
        return;

    // All children in one list, each folder's together in their order (the reads' own order
    // among equals).
    std::stable_sort (children.begin(), children.end(), [] (const Child& a, const Child& b)
    {
        if (a.parent != b.parent)
            return a.parent < b.parent;
        if (a.ndx < b.ndx)
            return true;
        if (b.ndx < a.ndx)
            return false;
        return ! a.isFolder && b.isFolder;
    });

    // A folder listed below itself (a damaged file) is loaded once, not forever.
    std::unordered_set<int> visited;
    std::function<void (int, juce::ValueTree&)> fill = [&] (int id, juce::ValueTree& tree)
    {
        if (! visited.insert (id).second)
            return;
        // Children of one parent now lie side by side, so a binary search finds the first and the
        // loop stops at the next parent. With parents 1, 1, 4, 4, 7 and id 4 it begins at index 2
        // and ends at index 4.
        auto child = std::lower_bound (children.begin(), children.end(), id, [] (const Child& c, int wanted) { return c.parent < wanted; });
        for (; child != children.end() && child->parent == id; ++child)
        {
            // A ValueTree is a handle to shared data, so the folder appended here and the one
            // filled just below are the same node.
            tree.appendChild (child->tree, nullptr);
            if (child->isFolder)
                fill (child->id, child->tree);
        }
    };
    fill (folderId, parent);
}

// Reads one item afresh from its row. An invalid tree means that the row does not exist or could
// not be read.
juce::ValueTree QLSpotManager::loadItem (int trackId)
{
    auto statement = cachedStatement ("item", juce::String ("select ") + itemColumns + " from " + itemTables + " where t.`id`=?");
    if (statement == nullptr)
        return {};

    statement->bind (1, trackId);
    const auto row = statement->execute().isEmpty() ? statement->fetchRow() : SQLiteRow();
    // Reset as soon as the row is copied, so that the cached statement does not stay active on the
    // tables.
    statement->reset();
    return row.empty() ? juce::ValueTree() : itemFromCells (FetchedCells { row }, 0, trackId);
}

// Gives the folder node alone; its children come from loadChildren or loadWholeTree.
juce::ValueTree QLSpotManager::loadFolder (int folderId)
{
    if (folderId <= 0)
        return {};

    auto statement = cachedStatement ("folder", "select title,`xfer_path`,`supernote_id` from folders where id=?");
    if (statement == nullptr)
        return {};

    statement->bind (1, folderId);
    const auto row = statement->execute().isEmpty() ? statement->fetchRow() : SQLiteRow();
    statement->reset();
    return row.empty() ? juce::ValueTree() : folderFromCells (FetchedCells { row }, 0, folderId);
}

//==============================================================================
int QLSpotManager::addAssetFromDictionary (juce::ValueTree item, boost::shared_ptr<QLCFDictionary> metadata)
{
    const juce::ScopedLock sl (lock);

    if (metadata == nullptr)
        return -1;

    // Metadata is read back by mduuid: an asset without one could never be found again.
    if (item["mduuid"].toString().isEmpty())
        item.setProperty ("mduuid", newMdUuid(), nullptr);

    return insertAssetRow (item, metadata, true, true);
}

// Differs from addAssetFromDictionary in two ways: the asset's `umid` column is left unset, and
// "_vstProps" stays in the stored record. An item without an mduuid gets one here too.
int QLSpotManager::addAsset (QLTreeBase& itemNode, boost::shared_ptr<QLCFDictionary> metadata)
{
    const juce::ScopedLock sl (lock);

    if (metadata == nullptr)
        return -1;

    auto item = itemNode.getNode();
    if (item["mduuid"].toString().isEmpty())
        item.setProperty ("mduuid", newMdUuid(), nullptr);

    return insertAssetRow (item, metadata, false, false);
}

// Puts an item into the tree and reports whether it was stored, judged by the "recid" it has
// afterwards. The item must therefore come without that property, or it would count as stored in
// any case. On failure the tree, and if need be the asset row, are put back.
bool QLSpotManager::addStoredItem (juce::ValueTree folder, juce::ValueTree item, int index, int assetId)
{
    const int failedBefore = failedCommits;
    // Set before the item is added, so that whatever reacts to the addition already finds the
    // asset's id. -1 stands for no asset.
    item.setProperty ("assetrecid", assetId > 0 ? assetId : -1, nullptr);
    folder.addChild (item, index, nullptr);
    if (item.hasProperty ("recid"))
        return true;

    folder.removeChild (item, nullptr);
    // A batch that failed to commit with this item has told the user, and its asset row is gone
    // with the rest of it.
    if (failedCommits != failedBefore)
        return false;
    // The asset was inserted before its track, so without this its row would stay in the file with
    // no item using it.
    if (assetId > 0)
        run ("DELETE FROM `assets` where id=?1", { assetId });

    const auto why = database != nullptr ? database->getLastWriteFailure() : juce::String();
    const auto file = spottingFolder.getChildFile ("spots.sqlite").getFullPathName();
    juce::Logger::writeToLog ("Spot list: an item could not be stored in " + file + ": " + why);
    QLAlertPresenter::showMessage (TRANS ("Write Error"), TRANS ("The sounds were not added: the spot list could not be stored in")
                                                              + " " + file + (why.isNotEmpty() ? " (" + why + ")." : juce::String (".")));
    return false;
}

// Returns the stored record with its picture put back in, or null when the mduuid is empty or
// unknown, the blob is missing or unreadable, or an exception occurs. If several assets share an
// mduuid, the first row SQLite gives is used.
boost::shared_ptr<QLCFDictionary> QLSpotManager::getAssetMetadata (const juce::String& mduuid)
{
    const juce::ScopedLock sl (lock);

    try
    {
        auto statement = prepare ("SELECT `METADATA`,`mdvers` from `assets` where `mduuid`=?");
        if (statement == nullptr || mduuid.isEmpty())
            return {};

        statement->bind (1, mduuid);
        const auto row = statement->execute().isEmpty() ? statement->fetchRow() : SQLiteRow();
        statement->reset();
        if (row.empty())
            return {};

        const auto blob = sqliteRowGetBlob (row, 0);
        if (blob == nullptr)
            return {};

        auto metadata = decodeSpotMetadata (*blob, sqliteRowGetInt (row, 1));
        // A record that already holds its own "Picture" is complete. Otherwise the picture is
        // looked for in the separate column.
        if (metadata == nullptr || metadata->hasKey ("Picture"))
            return metadata;

        auto pictureOf = prepare ("SELECT `picture` from `assets` where mduuid=?");
        if (pictureOf == nullptr)
            return metadata;

        pictureOf->bind (1, mduuid);
        const auto pictureRow = pictureOf->execute().isEmpty() ? pictureOf->fetchRow() : SQLiteRow();
        pictureOf->reset();

        // The cell's type is tested first, because a row without a picture holds a NULL there and
        // not a blob.
        if (! pictureRow.empty() && boost::any_cast<boost::shared_ptr<juce::MemoryBlock>> (&pictureRow[0]) != nullptr)
            if (auto picture = sqliteRowGetBlob (pictureRow, 0))
                metadata->setData (*picture, "Picture");

        return metadata;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Unhandled exception in QLSpotManager::getAssetMetadata: " + QLUTF8Text::toString (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Unhandled exception in QLSpotManager::getAssetMetadata");
    }

    return {};
}

// Builds a "metadata" element with one "field" child per key, the key as its "name" attribute and
// the value as its text. Null means that there is no readable metadata.
std::unique_ptr<juce::XmlElement> QLSpotManager::getAssetMetadataXml (const juce::String& mduuid)
{
    auto metadata = getAssetMetadata (mduuid);
    if (metadata == nullptr)
        return nullptr;

    auto document = std::make_unique<juce::XmlElement> ("metadata");
    auto keys = metadata->getAllKeys();
    // Sorted with case respected, so capitals come before small letters, and the same record gives
    // its fields in the same order each time.
    keys.sort (false);
    for (const auto& key : keys)
    {
        // Pictures are bulky binary data, not metadata a reader of the list wants.
        if (key == "Picture" || metadata->getValueType (key) == QLCFDictionary::typeData)
            continue;
        // The new element belongs to the document, so the raw pointer must not be deleted.
        auto* field = document->createNewChildElement ("field");
        field->setAttribute ("name", key);
        field->addTextElement (metadata->getString (key));
    }
    return document;
}

// Writes to every asset row with this mduuid. With merge the given entries are added to the stored
// record; without it, or when nothing readable is stored, the given record replaces it whole.
void QLSpotManager::updateAssetMetadata (const juce::String& mduuid, boost::shared_ptr<QLCFDictionary> metadata, bool merge)
{
    const juce::ScopedLock sl (lock);

    if (metadata == nullptr || mduuid.isEmpty())
        return;

    auto toWrite = metadata;
    if (merge)
    {
        if (auto stored = getAssetMetadata (mduuid))
        {
            // getAssetMetadata decodes a new object for each call, so adding to it does not touch
            // the caller's record.
            stored->addEntriesFrom (*metadata);
            toWrite = stored;
        }
    }

    std::unique_ptr<juce::MemoryBlock> picture;
    // "_vstProps" is dropped here even for an asset that addAsset stored with it, so the first
    // update removes it from the row.
    const auto blob = encodeSpotMetadata (*withoutPicture (*toWrite, true, picture));

    // `mdvers` has to change together with the blob: a row still marked 0 would have its new plain
    // text taken for a zlib stream. Without a picture the `picture` column is not mentioned and
    // keeps what it holds. ?3 is in the text only when a value is bound to it below.
    auto statement = prepare (juce::String ("UPDATE `assets` SET `METADATA`=?1, `mdvers`=1")
                              + (picture != nullptr ? ",`picture`=?3" : "") + " where `mduuid` = ?2");
    if (statement == nullptr)
        return;

    statement->bind (1, blob);
    statement->bind (2, mduuid);
    if (picture != nullptr)
        statement->bind (3, *picture);

    // Goes through runWrite like the other writes, so an update made during a batch joins its
    // transaction.
    runWrite (*statement);
}
