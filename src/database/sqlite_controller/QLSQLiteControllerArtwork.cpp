/*
 * Keeps the `artwork` table, where each picture is a row found by its hash, together with the
 * `_PictureLink` column through which metadata rows point at those pictures. Reads start either
 * from a hash or from a record, whose link is followed first; a link of 0 or less counts as no
 * picture. Other methods swap a picture's bytes, narrow the record selection by picture, work out
 * which records use which picture, and delete pictures that no record links to. Some methods call
 * one another while holding controllerLock, which works because the JUCE lock is re-entrant.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "waveform/pathhash/QLPathHash.h"

// Gives 0 when no row holds the hash. The clamp also turns a negative result into 0, so callers
// need only test for an ID above 0.
int QLSQLiteController::artworkIDForHash (const juce::String& hash)
{
    const juce::ScopedLock sl (controllerLock);
    const auto query = QLControllerQuery::run (database.get(), "Select `RecID` from `artwork` where hash= ? limit 1", { hash }, 1);
    return juce::jmax (0, query.firstInt (0));
}

void QLSQLiteController::linkArtworkByHash (const juce::String& hash, int recID)
{
    const juce::ScopedLock sl (controllerLock);
    const auto query = QLControllerQuery::run (database.get(), "Select `RecID` from `artwork` where hash= ? limit 1", { hash }, 1);

    // An unknown hash leaves the record's present link as it was. The picture's ID goes first and
    // the record's second; both are plain ints, so the compiler won't catch a swap.
    if (! query.rows.empty())
        setArtworkLink (query.firstInt (0), recID);
}

// Puts new bytes into an existing row while keeping its ID, so linked records need no update
// unless another row already holds the same bytes. The hash is computed here from the bytes, which
// keeps the two columns in step.
void QLSQLiteController::replaceArtwork (int artworkID, SharedBlock picture)
{
    const juce::ScopedLock sl (controllerLock);

    if (picture == nullptr || artworkID <= 0)
    {
        jassertfalse;
        return;
    }

    // No bytes have no hash of their own (the digest of nothing would pass for one).
    const auto hash = picture->isEmpty() ? juce::String() : sha1OfMemoryBlock (*picture);

    if (hash.isEmpty())
    {
        jassertfalse;
        return;
    }

    if (database == nullptr)
        return;

    // The hash column is unique: a REPLACE would silently delete another row that already holds
    // these bytes and leave its records without a picture. Such records move to that row and the
    // replaced row goes, so every record keeps showing the same bytes.
    const auto existing = artworkIDForHash (hash);

    // For example, if row 7 is to get bytes that row 3 already holds, records linked to 7 are
    // pointed at 3 and row 7 is deleted. When the row found is the one being replaced, the bytes
    // are unchanged and the plain update below just writes them again.
    if (existing > 0 && existing != artworkID)
    {
        const auto metadata = quoteName (tablePrefix + "metadata");
        // A savepoint, unlike BEGIN, also works when a transaction is already open on this
        // connection.
        database->execute ("SAVEPOINT 'artworkreplace'");

        // The links move before the row goes, and && skips the DELETE if the UPDATE fails. An
        // execute result of 0 means success.
        const bool moved = database->execute ("UPDATE " + metadata + " SET `_PictureLink`=" + juce::String (existing)
                                              + " where `_PictureLink`=" + juce::String (artworkID)) == 0
                           && database->execute ("DELETE from `artwork` where `recid`=" + juce::String (artworkID)) == 0;

        // Half a move would leave records pointing at a deleted row.
        if (! moved)
            database->execute ("ROLLBACK TO SAVEPOINT 'artworkreplace'");

        // Needed on both paths: ROLLBACK TO undoes the changes but leaves the savepoint open, and
        // only RELEASE ends it.
        database->execute ("RELEASE SAVEPOINT 'artworkreplace'");
        return;
    }

    // The values are bound in the order of the numbered placeholders, so hash, picture and ID must
    // stay in that order.
    QLControllerQuery::run (database.get(), "UPDATE `artwork` SET `hash`=?1, `Picture`=?2 where `recid`=?3",
                            { hash, picture, artworkID });
}

// Finds the row by its current hash and hands over to replaceArtwork. Unless the bytes are the
// same, the hash passed in no longer finds the picture afterwards, so callers must look it up by
// the new one.
void QLSQLiteController::replaceArtworkByHash (const juce::String& hash, SharedBlock picture)
{
    const auto id = artworkIDForHash (hash);

    if (id < 1)
    {
        jassertfalse;
        return;
    }

    replaceArtwork (id, picture);
}

QLDatabaseController::SharedBlock QLSQLiteController::getArtworkForHash (const juce::String& hash)
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    const auto query = QLControllerQuery::run (database.get(), "Select Picture from `artwork` where hash= ? limit 1", { hash }, 1);
    return sqliteRowGetBlob (query.firstRow(), 0);
}

// Goes from record to picture in two queries, first the link and then the blob, so a record
// without a picture never reaches the artwork table.
QLDatabaseController::SharedBlock QLSQLiteController::getArtworkForRecID (int recID)
{
    const auto link = getPictureLink (recID);

    if (link <= 0)
        return {};

    const juce::ScopedLock sl (controllerLock);
    const auto query = QLControllerQuery::run (database.get(), "Select Picture from `artwork` where RecID=" + juce::String (link) + " limit 1");
    return sqliteRowGetBlob (query.firstRow(), 0);
}

juce::String QLSQLiteController::hashForRecID (int recID)
{
    // Held across both queries, so no other method that takes this lock can change the link or the
    // hash between them.
    const juce::ScopedLock sl (controllerLock);
    const auto linkQuery = QLControllerQuery::run (database.get(), "Select `_PictureLink` from " + quoteName (tablePrefix + "metadata")
                                                                       + " where RecID=" + juce::String (recID) + " limit 1");
    const int link = linkQuery.firstInt (0);

    if (link <= 0)
        return {};

    const auto query = QLControllerQuery::run (database.get(), "Select `hash` from `artwork` where RecID=" + juce::String (link) + " limit 1");
    return sqliteRowGetString (query.firstRow(), 0);
}

QLDatabaseController::SharedStrings QLSQLiteController::getAllArtworkHashes()
{
    const juce::ScopedLock sl (controllerLock);
    const auto query = QLControllerQuery::run (database.get(), "Select `hash` from `artwork`");

    // A failed query gives a null pointer, while an empty table gives an empty list; callers can
    // tell the two apart.
    if (! query.ok)
        return {};

    return boost::make_shared<juce::StringArray> (query.columnTexts());
}

int QLSQLiteController::getArtworkCount()
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);
    return juce::jmax (0, QLControllerQuery::run (database.get(), "SELECT count(*) as count from `artwork`").firstInt (0));
}

void QLSQLiteController::whereArtworkHash (const juce::String& hash)
{
    const juce::ScopedLock sl (controllerLock);
    // Resolving the hash first lets the filter compare the integer link directly, without a
    // subquery on the artwork table.
    const auto id = artworkIDForHash (hash);

    if (id > 0)
        selectRecIDsJoined (" _PictureLink = " + juce::String (id), false);
}

void QLSQLiteController::whereArtworkHashes (const juce::StringArray& hashes)
{
    juce::StringArray quoted;

    for (const auto& hash : hashes)
        quoted.add (sqliteEscapeString (hash));

    // The join supplies the inner quotes and the text around it the outer ones, so hashes a and b
    // become in ('a','b'). The values go straight into the SQL rather than being bound, which is
    // why each is escaped first.
    selectRecIDsJoined ("_PictureLink in (SELECT recid from `artwork` where artwork.hash in ('" + quoted.joinIntoString ("','") + "'))", false);
}

// Maps each hash to a compressed bit set in which bit n stands for record ID n. A picture used by
// records 3 and 5 has bits 3 and 5 set, the number 40 before compression.
std::map<juce::String, QLDatabaseController::SharedBlock> QLSQLiteController::getArtworkUsage()
{
    const juce::ScopedLock sl (controllerLock);
    std::map<juce::String, SharedBlock> usage;

    const auto metadata = quoteName (tablePrefix + "metadata");
    // The loop below relies on the ordering by hash, which puts all rows of one picture next to
    // each other. Descending record IDs set the highest bit first, so the BigInteger need not grow
    // again for the smaller ones.
    const auto query = QLControllerQuery::run (database.get(),
                                               "select `artwork`.`hash`, " + metadata + ".`recid` as id from `artwork` left join " + metadata
                                                   + " on `artwork`.`recid`=" + metadata + ".`_PictureLink` order by `artwork`.`hash`, "
                                                   + metadata + ".`recid` desc");

    // release() hands the compressed block over to the shared pointer. When compression returns
    // nothing, the hash gets no entry in the map.
    const auto store = [&usage] (const juce::String& hash, const juce::BigInteger& set)
    {
        if (auto compressed = lz4CompressBigInteger (set))
            usage[hash] = SharedBlock (compressed.release());
    };

    juce::String currentHash;
    std::unique_ptr<juce::BigInteger> currentSet;

    for (const auto& row : query.rows)
    {
        const auto hash = sqliteRowGetString (row, 0);

        // A new hash closes the group before it. The null test starts the first group whatever its
        // hash is.
        if (currentSet == nullptr || hash != currentHash)
        {
            if (currentSet != nullptr)
                store (currentHash, *currentSet);

            currentSet = std::make_unique<juce::BigInteger>();
            currentHash = hash;
        }

        const int id = sqliteRowGetInt (row, 1);

        if (id >= 0)
            currentSet->setBit (id);
    }

    // The loop stores a group only when the next one begins, so the last group is stored here.
    // With no rows there is nothing to store.
    if (currentSet != nullptr)
        store (currentHash, *currentSet);

    return usage;
}

std::map<juce::String, QLDatabaseController::Record> QLSQLiteController::getArtworkGroups (const juce::StringArray& fields)
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    if (artworkGroupCache.empty() && database != nullptr)
    {
        juce::StringArray kept;
        const auto columns = getColumnNames();

        // Only names that are real columns get into the SQL; others are dropped silently. If none
        // remain, no query runs and the cache stays empty.
        for (const auto& field : fields)
            if (columns != nullptr && columns->contains (field))
                kept.add (quoteName (field));

        if (! kept.isEmpty())
        {
            // Grouping by link yields one row per picture. The requested fields are not
            // aggregated, so SQLite takes their values from a single record of the group, and
            // which one is not defined.
            const auto sql = "SELECT `hash`,`t1`.* from (select `_PictureLink`," + kept.joinIntoString (",") + " from "
                             + quoteName (tablePrefix + "metadata") + " group by `_PictureLink`) as t1 left join `artwork` on `_PictureLink`=`artwork`.`recid`";

            try
            {
                if (auto statement = database->prepare (sql))
                {
                    if (statement->execute().isEmpty())
                        while (auto row = statement->fetchRowAsDictionary())
                            artworkGroupCache[row->getString ("hash")] = row;
                }
            }
            catch (const std::exception&)
            {
                // A non-empty cache is returned without a query, so rows gathered before the
                // exception must not stay behind and pass for the full result.
                artworkGroupCache.clear();
            }
        }
    }

    return artworkGroupCache;
}

void QLSQLiteController::removeOrphanArtwork()
{
    const juce::ScopedLock sl (controllerLock);
    jassert (database != nullptr);

    // The IDs are all read before the first delete, so no open SELECT is walking the table while
    // rows are removed from it.
    const auto artwork = QLControllerQuery::run (database.get(), "Select RecID from `artwork`");

    if (! artwork.ok)
        return;

    try
    {
        // Two statements prepared once and rebound per picture: a library holds thousands.
        auto remove = database->prepare ("DELETE from `artwork` where RecID = ?");
        auto probe = database->prepare ("Select RecID from " + quoteName (tablePrefix + "metadata") + " where _PictureLink = ? limit 1");

        if (remove == nullptr || probe == nullptr)
            return;

        for (const auto& row : artwork.rows)
        {
            const int id = sqliteRowGetInt (row, 0);

            if (id <= 0)
                continue;

            probe->bindInt (1, id);

            // A probe that fails says nothing about the picture, which then stays.
            if (probe->execute().isEmpty() && probe->fetchRow().empty())
            {
                remove->bindInt (1, id);
                remove->execute();
                remove->reset();
            }

            // SQLite refuses to bind new values to a statement that has been stepped but not
            // reset, so this must run before the next picture whether or not one was deleted.
            probe->reset();
        }
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("SQLITE Error: " + QLUTF8Text::toString (e.what()));
    }
}

// Lists the hashes of the pictures linked by the records that the request selects. Null means
// there is no database, the request could not be turned into SQL, or the query failed.
QLDatabaseController::SharedStrings QLSQLiteController::getArtworkHashesForRecIDs (const juce::var& request)
{
    jassert (database != nullptr);

    if (database == nullptr)
        return {};

    if (request.isVoid())
        return getAllArtworkHashes();

    juce::String search;
    juce::StringArray searchBinds;

    if (! buildSearchSQL (request, search, searchBinds))
        return {};

    // The search text brings the only placeholders in the final statement, so its values are
    // passed on in unchanged order.
    std::vector<boost::any> binds;

    for (const auto& bind : searchBinds)
        binds.emplace_back (bind);

    const juce::ScopedLock sl (controllerLock);
    // The search SQL is nested inside `RecID` in (...), so it must select exactly one column, the
    // record ID. Records that share a picture contribute its hash once.
    const auto query = QLControllerQuery::run (database.get(),
                                               "Select `hash` from `artwork` where `artwork`.`recid` in (select `_PictureLink` from "
                                                   + quoteName (tablePrefix + "metadata") + " where `RecID` in (" + search + ") group by `_PictureLink`)",
                                               binds);
    if (! query.ok)
        return {};

    return boost::make_shared<juce::StringArray> (query.columnTexts());
}
