/*
 * Stores the latest search result of each library as a compressed bit set, so that it can be
 * loaded again later. saveSnapshot turns a list of record ids into bits, compresses them and
 * writes them with the search text and the request as JSON, replacing the library's earlier row.
 * loadSnapshot reverses this and hands back the set and the text. Each save also clears out old
 * rows. Without a connection nothing is saved and loading returns null.
 */
#include "database/stores/QLDatabaseSnapshot.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/stores/StoreSchema.h"
#include "foundation/compression/QLGZIPHelpers.h"

#include <boost/make_shared.hpp>

namespace
{
juce::CriticalSection snapshotInstanceLock;
QLDatabaseSnapshot* snapshotInstance = nullptr;

constexpr int snapshotStoreVersion = 1;
const char* const addFacetsColumn = "ALTER TABLE `snapshots` ADD COLUMN `facets` TEXT";

juce::MemoryBlock compressedBits (const juce::BigInteger& ids)
{
    juce::MemoryOutputStream out (256);
    {
        // Bit n stands for record id n: ids 0, 3 and 9 become the two bytes 9 and 2. The inner
        // block ends the compressor's life before the output is read, so the stream is complete by
        // then.
        juce::GZIPCompressorOutputStream zip (out); // default level, zlib header
        const auto bits = ids.toMemoryBlock();
        zip.write (bits.getData(), bits.getSize());
        zip.flush();
    }
    return out.getMemoryBlock();
}

/** The most a stored id set may inflate to: one bit per record id, so 64 MB holds ids past
    500 million; a few hundred bytes of zeros could otherwise claim gigabytes. */
constexpr size_t snapshotMaxSetBytes = 64 * 1024 * 1024;
}

QLDatabaseSnapshot* QLDatabaseSnapshot::getInstance()
{
    const juce::ScopedLock sl (snapshotInstanceLock);

    if (snapshotInstance == nullptr)
        snapshotInstance = new QLDatabaseSnapshot (QLApplication::getInstance()->getSupportFolder().getChildFile ("dbsnapshots.sqlite"));

    return snapshotInstance;
}

void QLDatabaseSnapshot::deleteInstance()
{
    const juce::ScopedLock sl (snapshotInstanceLock);
    // The destructor resets snapshotInstance under the same re-entrant lock, so a later
    // getInstance creates a new store.
    delete snapshotInstance;
}

QLDatabaseSnapshot::QLDatabaseSnapshot (const juce::File& storeFile)
{
    auto db = boost::make_shared<QLSQLite>();

    if (db->open (storeFile.getFullPathName(), false).isNotEmpty())
        return;

    database = db;
    database->execute ("CREATE TABLE IF NOT EXISTS `snapshots` (`id` INTEGER PRIMARY KEY, `db_id` TEXT, `search_field` TEXT, `updated_at` DATETIME, `ids` BLOB)");
    // REPLACE in saveSnapshot depends on this unique index: without it each save would add another
    // row for the library.
    database->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `dbidindex` on `snapshots` (db_id)");
    database->execute ("CREATE INDEX IF NOT EXISTS `updatedindex` on `snapshots` (updated_at)");
    database->execute (StoreSchema::createTable);

    const int version = StoreSchema::readVersion (*database);

    if (version < 0)
    {
        // A new table starts as version 0 without facets and is then upgraded like an old one.
        // Because the 0 is written first, a run that stops before the column is added is picked up
        // by the next branch at the following start.
        StoreSchema::insertRow (*database, "`schema`,`version`", 0);
        database->execute (addFacetsColumn);
        StoreSchema::setVersion (*database, snapshotStoreVersion);
    }
    else if (version == 0)
    {
        database->execute (addFacetsColumn);
        StoreSchema::setVersion (*database, snapshotStoreVersion);
    }
    else if (version != snapshotStoreVersion)
    {
        StoreSchema::setVersion (*database, snapshotStoreVersion);
    }
}

QLDatabaseSnapshot::~QLDatabaseSnapshot()
{
    database.reset();

    const juce::ScopedLock sl (snapshotInstanceLock);
    if (snapshotInstance == this)
        snapshotInstance = nullptr;
}

juce::String QLDatabaseSnapshot::requestToStoredText (const juce::var& request)
{
    // The request is the controller's shared "currentsearch" object: "vec" is removed from a
    // copy so the running search keeps its id list.
    if (auto* object = request.getDynamicObject())
    {
        juce::var copy (object->clone().get());
        copy.getDynamicObject()->removeProperty ("vec");
        return juce::JSON::toString (copy);
    }

    return juce::JSON::toString (request);
}

void QLDatabaseSnapshot::saveSnapshot (const juce::String& dbID, const juce::String& searchText,
                                       const juce::BigInteger& ids, const juce::var& request)
{
    jassert (dbID.isNotEmpty());

    if (database == nullptr || dbID.isEmpty())
        return;

    // datetime('now') gives UTC as text that sorts by time, so the clean-up below can compare it
    // directly.
    auto statement = database->prepare ("REPLACE into `snapshots` (db_id, search_field,updated_at, ids,facets) VALUES (?,?,datetime('now'),?,?)");
    if (statement == nullptr)
        return;

    try
    {
        statement->bindString (1, dbID);
        statement->bindString (2, searchText);
        statement->bindMemoryBlock (3, boost::make_shared<juce::MemoryBlock> (compressedBits (ids)));
        statement->bindString (4, requestToStoredText (request));
        statement->execute();
    }
    catch (...)
    {
        jassertfalse;
    }

    // The insert statement is released before the clean-up, which covers all libraries. A row last
    // saved 15 days ago goes, one from 13 days ago stays.
    statement.reset();
    database->execute ("DELETE from `snapshots` where updated_at < datetime('now','-14 days')");
}

void QLDatabaseSnapshot::saveSnapshot (const juce::String& dbID, const juce::String& searchText,
                                       const std::vector<int>* ids, const juce::var& request)
{
    if (ids == nullptr)
        return;

    // Order and duplicates are lost and negative ids are skipped, as they have no bit: 5, 2, 5, -1
    // is stored as the set 2, 5.
    juce::BigInteger bits;
    for (int id : *ids)
        if (id >= 0)
            bits.setBit (id);

    // An empty result is not saved, so the library's previous snapshot stays.
    if (! bits.isZero())
        saveSnapshot (dbID, searchText, bits, request);
}

boost::shared_ptr<juce::BigInteger> QLDatabaseSnapshot::loadSnapshot (const juce::String& dbID, juce::String& searchText)
{
    // Cleared first so that a caller never sees text from an earlier call when no row is found.
    searchText = {};

    if (database == nullptr || dbID.isEmpty())
        return {};

    auto statement = database->prepare ("SELECT `ids`,`search_field`,`facets` from `snapshots` where db_id=?");
    if (statement == nullptr)
        return {};

    try
    {
        statement->bindString (1, dbID);
        const auto row = statement->executeAndFetchRow();
        if (row.empty())
            return {};

        auto blob = sqliteRowGetBlob (row, 0);
        if (blob == nullptr)
        {
            jassertfalse;
            return {};
        }

        searchText = sqliteRowGetString (row, 1);

        // A set past the bound is no snapshot.
        bool tooLarge = false;
        // searchText is already filled here, so the returned pointer, not the text, tells whether
        // there is a snapshot. Null bytes without the flag give an empty set rather than null.
        const auto bytes = zlibDecompressBytes (blob->getData(), blob->getSize(), snapshotMaxSetBytes, &tooLarge);
        if (tooLarge)
            return {};
        auto result = boost::make_shared<juce::BigInteger>();
        if (bytes != nullptr)
            result->loadFromMemoryBlock (*bytes);
        return result;
    }
    catch (...)
    {
        jassertfalse;
        return {};
    }
}
