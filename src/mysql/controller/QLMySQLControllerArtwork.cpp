/*
 * Stores, finds, replaces and links the pictures of the library. The artwork table holds a
 * picture's bytes under their SHA-1 hash, and a metadata record points to its row through
 * _PictureLink, where 0 means no picture. Readers follow that link or start from a hash;
 * addArtwork returns a row id, and setArtworkLink writes such an id into a record. The usage map,
 * from hash to the packed set of linked record ids, is built by a join and kept in artcache. The
 * methods hold the connection's re-entrant lock while they use a statement, so one can call
 * another with it held.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/formats/QLBoundedImages.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "waveform/pathhash/QLPathHash.h"

#include <boost/make_shared.hpp>

namespace
{
// True only when the statement ran without an error text and found at least one row, so callers
// treat a failed query and an empty answer alike. They pass true for updateMaxLength where the
// picture column itself is fetched.
bool qlMySQLArtworkYields (MySQLStatement& statement, bool updateMaxLength = false)
{
    return statement.execute (updateMaxLength).isEmpty() && statement.getNumRows() > 0;
}

/** The picture bytes of a record's "Picture", null when it holds none. */
QLDatabaseController::SharedBlock qlMySQLPictureOf (const QLCFDictionary& record)
{
    if (record.getValueType ("Picture") != QLCFDictionary::typeData)
        return {};

    auto bytes = record.getData ("Picture");
    // An empty block counts as no picture, so callers have to test only for null.
    if (bytes == nullptr || bytes->getSize() == 0)
        return {};

    // Ownership passes to the shared block here; bytes is empty afterwards.
    return QLDatabaseController::SharedBlock (bytes.release());
}

// Packs a set of record ids for the usage map. The result is null when compression gives nothing,
// and the map then still lists the hash, with a null block.
QLDatabaseController::SharedBlock qlMySQLPackUsageSet (const juce::BigInteger& set)
{
    auto packed = lz4CompressBigInteger (set);
    return packed != nullptr ? QLDatabaseController::SharedBlock (packed.release()) : QLDatabaseController::SharedBlock();
}
}

//==================================================================================================
// Reading pictures.

juce::String QLMySQLController::hashForRecID (int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    int link = 0;
    // Two steps: the record's link, then the hash of the row it names. A record 812 with
    // _PictureLink 37 gives the hash of artwork row 37. The ids are integers, so they can be
    // pasted into the SQL without quoting.
    if (auto statement = connection->prepare ("Select `_PictureLink` from " + qualified ("metadata") + " where RecID=" + juce::String (recID) + " limit 1"))
        if (qlMySQLArtworkYields (*statement))
            if (const auto row = statement->fetchRowDictionary (true))
                link = row->getInt ("_PictureLink", 0);

    // The default 0 covers a missing record, a failed query and a record without a picture; none
    // of them needs the second query.
    if (link <= 0)
        return {};

    if (auto statement = connection->prepare ("Select `hash` from " + qualified ("artwork") + " where RecID=" + juce::String (link) + " limit 1"))
        if (qlMySQLArtworkYields (*statement))
            if (const auto row = statement->fetchRowDictionary (true))
                return row->getString ("hash");

    return {};
}

QLDatabaseController::SharedBlock QLMySQLController::getArtworkForHash (const juce::String& hash)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto sql = "Select Picture from " + qualified ("artwork") + " where hash= ? limit 1";
    auto statement = connection->prepare (sql);
    // Called before the null test, so that an error from preparing the statement is looked at even
    // when there is no statement to go on with.
    checkError (sql);
    if (statement == nullptr)
        return {};

    statement->bind (1, hash);
    if (! qlMySQLArtworkYields (*statement, true))
        return {};

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? qlMySQLPictureOf (*row) : nullptr;
}

// Follows the link in the same two steps as hashForRecID, but reads the picture row itself. Null
// stands for no record, no link, no row or no bytes.
QLDatabaseController::SharedBlock QLMySQLController::getArtworkForRecID (int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    int link = 0;
    if (auto statement = connection->prepare ("Select `_PictureLink` from " + qualified ("metadata") + " where RecID=" + juce::String (recID) + " limit 1"))
        if (qlMySQLArtworkYields (*statement))
            if (const auto row = statement->fetchRowDictionary (true))
                link = row->getInt ("_PictureLink", 0);

    if (link <= 0)
        return {};

    auto statement = connection->prepare ("Select * from " + qualified ("artwork") + " where RecID=" + juce::String (link) + " limit 1");
    if (statement == nullptr || ! qlMySQLArtworkYields (*statement, true))
        return {};

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? qlMySQLPictureOf (*row) : nullptr;
}

juce::Image QLMySQLController::getArtworkImageForRecID (int recID)
{
    const auto bytes = getArtworkForRecID (recID);
    if (bytes == nullptr || bytes->getSize() == 0)
        return {};

    // Decoding starts after getArtworkForRecID has released its lock, so a large picture does not
    // hold up other queries unless the caller holds the lock itself.
    return loadBoundedImage (bytes->getData(), bytes->getSize());
}

juce::String QLMySQLController::getArtworkHashForFieldValue (const juce::String& field, const juce::String& value)
{
    // An empty value would match the records whose field is blank and return the picture of an
    // unrelated one.
    if (value.isEmpty())
        return {};

    jassert (field.isNotEmpty());

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The picture of the record with the highest link among those whose field holds the value.
    auto statement = connection->prepare ("Select `hash` from `artwork` where `artwork`.`RecID` = (Select max(`_PictureLink`) from "
                                          + qualified ("metadata") + " where " + quoteName (field) + " = ? )");
    if (statement == nullptr)
        return {};

    statement->bind (1, value);
    // max() over no records is NULL, which equals no RecID, so a value that no record holds ends
    // here. With links 12 and 40 among the matching records, the hash of row 40 is returned.
    if (! qlMySQLArtworkYields (*statement))
        return {};

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getString ("hash") : juce::String();
}

int QLMySQLController::getArtworkCount()
{
    auto connection = getConnection();
    // Answers 0 when no database is chosen or the connection is down, before any statement is
    // tried.
    if (databaseName.isEmpty() || connection == nullptr || ! connection->isConnected())
        return 0;

    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("SELECT count(*) as count from " + qualified ("artwork"));
    // count(*) returns one row even for an empty table, so only the error is tested and not the
    // number of rows.
    if (statement == nullptr || statement->execute().isNotEmpty())
        return 0;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("count", 0) : 0;
}

QLDatabaseController::SharedStrings QLMySQLController::getAllArtworkHashes()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto hashes = boost::make_shared<juce::StringArray>();
    const auto sql = "Select hash from " + qualified ("artwork");

    // A throw part of the way through is logged and goes no further; the hashes added before it
    // are still returned.
    try
    {
        auto statement = connection->prepare (sql);
        checkError (sql);

        if (statement != nullptr && qlMySQLArtworkYields (*statement))
            while (const auto row = statement->fetchRowDictionary (true))
                hashes->add (row->getString ("hash"));
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("getAllArtworkHashes: " + QLUTF8Text::toString (e.what()));
        jassertfalse;
    }

    // Null stands for both an empty table and a failed query, so callers must test the pointer
    // before they use the list.
    return hashes->isEmpty() ? nullptr : hashes;
}

QLDatabaseController::SharedStrings QLMySQLController::getArtworkHashesForRecIDs (const juce::var& request)
{
    // No request means every stored hash. This path can return null for an empty table, while the
    // query below returns an empty list when nothing matches.
    if (request.isVoid())
        return getAllArtworkHashes();

    // buildSearchQuery returns a select with placeholders and puts their values here, in the order
    // of the placeholders.
    juce::StringArray values;
    auto idSelect = buildSearchQuery (request, values);
    // A request that sets no condition takes in all records.
    if (idSelect.isEmpty())
        idSelect = "SELECT `recid` from " + qualified ("metadata");

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Works from the inside out: the ids of the matching records, their distinct links, then the
    // hashes of those rows. A picture shared by ten records is listed once.
    auto statement = connection->prepare ("Select `hash` from `artwork` where `artwork`.`recid` in (select `_PictureLink` from " + qualified ("metadata")
                                          + " where `RecID` in (" + idSelect + ") group by `_PictureLink`)");
    if (statement == nullptr)
        return {};

    // Parameters count from 1 and the array from 0: values[0] fills the first placeholder.
    for (int i = 0; i < values.size(); ++i)
        statement->bind (i + 1, values[i]);

    if (statement->execute().isNotEmpty())
        return {};

    auto hashes = boost::make_shared<juce::StringArray>();
    // Fetched with false, a row has its columns under their positions, so the hash, the only
    // column, is found under "0".
    while (const auto row = statement->fetchRowDictionary (false))
        hashes->add (row->getString ("0"));
    return hashes;
}

//==================================================================================================
// The usage map.

QLMySQLController::ArtworkUsage QLMySQLController::getArtworkUsage()
{
    // The plain form accepts the saved map; only the form with rebuild set to true is sure to read
    // the tables again.
    return getArtworkUsage (false);
}

QLMySQLController::ArtworkUsage QLMySQLController::getArtworkUsage (bool rebuild)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (! rebuild)
    {
        // An empty map may mean no cache table, a failed read or a table without rows. These look
        // the same here, so each leads to a fresh build.
        auto cached = loadArtworkUsageCache();
        if (! cached.empty())
            return cached;
    }

    ArtworkUsage usage;

    // The loop below relies on the order by hash: if a hash came back in two separate runs, the
    // second set would overwrite the first. With the ids descending, the highest bit is set first
    // and the set has its full size from the start.
    auto statement = connection->prepare ("select hash, metadata.recid as id from `artwork` left join " + qualified ("metadata")
                                          + " on artwork.recid=`metadata`.`_PictureLink` order by hash, metadata.recid desc");

    // Rows come grouped by hash; a picture no record links to has one row with a NULL id,
    // which sets bit 0 alone.
    if (statement != nullptr && qlMySQLArtworkYields (*statement))
    {
        juce::String current;
        std::unique_ptr<juce::BigInteger> set;

        while (const auto row = statement->fetchRowDictionary (true))
        {
            const auto hash = row->getString ("hash");

            // A new hash closes the set before it. Rows (a,9), (a,4), (b,NULL) give a the bits 9
            // and 4 and b the bit 0.
            if (set == nullptr || hash != current)
            {
                if (set != nullptr)
                    usage[current] = qlMySQLPackUsageSet (*set);

                set = std::make_unique<juce::BigInteger>();
                current = hash;
            }

            // setBit takes no negative position, so jmax holds the id at 0 or above.
            set->setBit (juce::jmax (0, row->getInt ("id", 0)));
        }

        // No further row follows to close the last group, so it is stored here.
        if (set != nullptr)
            usage[current] = qlMySQLPackUsageSet (*set);
    }

    // Saved also when empty, so that the cache never outlives the last picture.
    saveArtworkUsageCache (usage);
    return usage;
}

QLMySQLController::ArtworkUsage QLMySQLController::loadArtworkUsageCache()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    ArtworkUsage usage;

    // Asks for the table first, so that a library without a saved map gives an empty map instead
    // of a query error.
    auto table = connection->prepare ("show tables from " + quoteName (databaseName) + " like 'artcache'");
    if (table == nullptr || ! qlMySQLArtworkYields (*table))
        return usage;

    auto statement = connection->prepare ("SELECT `hash`, `data` from `artcache`");
    if (statement == nullptr || statement->execute (true).isNotEmpty())
        return usage;

    while (const auto row = statement->fetchRowDictionary (true))
    {
        // A row without data keeps its hash in the map with a null block, the same form
        // getArtworkUsage gives a set that could not be packed.
        SharedBlock data;
        if (row->getValueType ("data") == QLCFDictionary::typeData)
            if (auto bytes = row->getData ("data"); bytes != nullptr && bytes->getSize() > 0)
                data.reset (bytes.release());

        usage[row->getString ("hash")] = data;
    }

    return usage;
}

void QLMySQLController::saveArtworkUsageCache (ArtworkUsage usage)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The table is made anew at each save, so hashes of pictures that are gone do not stay behind.
    connection->execute ("DROP TABLE if exists " + qualified ("artcache"));
    // A SHA-1 written in hex has 40 digits, which just fills the hash column.
    connection->execute ("CREATE TABLE  " + qualified ("artcache")
                         + " (`RecID` int(10) unsigned NOT NULL AUTO_INCREMENT,`hash` varchar(40) NOT NULL, `data` MEDIUMBLOB DEFAULT NULL, "
                           "`modified` datetime not null default '1000-01-01 01:00:00', PRIMARY KEY (`RecID`), KEY `_hashkey` (`hash`))");

    auto insert = connection->prepare ("INSERT into `artcache` (`hash`,`data`,`modified`) VALUES (?,?,NOW())");
    if (insert == nullptr)
        return;

    for (const auto& entry : usage)
    {
        insert->bind (1, entry.first);
        insert->bind (2, entry.second);
        insert->execute();
    }
}

//==================================================================================================
// Storing, replacing, linking and pruning.

void QLMySQLController::removeOrphanArtwork()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto pictures = connection->prepare ("Select RecID from " + qualified ("artwork"));
    if (pictures == nullptr)
    {
        jassertfalse;
        return;
    }

    if (! qlMySQLArtworkYields (*pictures))
        return;

    // Both statements are prepared once and run again for each picture. If either cannot be
    // prepared, nothing is deleted.
    auto remove = connection->prepare ("DELETE from " + qualified ("artwork") + " where RecID = ?");
    auto check = connection->prepare ("Select RecID from " + qualified ("metadata") + " where _PictureLink = ? limit 1");
    if (remove == nullptr || check == nullptr)
    {
        jassertfalse;
        return;
    }

    while (const auto row = pictures->fetchRowDictionary (true))
    {
        const auto id = row->getInt ("RecID", 0);
        // Link 0 marks records without a picture, so an id below 1 can name no real picture row.
        if (id < 1)
            continue;

        // Deleted only once the check has run and found no record: a failed check keeps it.
        check->bind (1, id);
        if (check->execute().isEmpty() && check->fetchRowDictionary (true) == nullptr)
        {
            remove->bind (1, id);
            remove->execute();
            remove->reset();
        }

        // Ends this run of the check, so that the statement can take the next id.
        check->reset();
    }
}

// Returns the id of the row that holds the picture, whether found or newly added, and 0 when there
// is no picture or it could not be stored. Linking a record to that row is left to the caller.
int QLMySQLController::addArtwork (Record recordWithPicture)
{
    if (recordWithPicture == nullptr)
        return 0;

    const auto picture = qlMySQLPictureOf (*recordWithPicture);
    if (picture == nullptr)
        return 0;

    // Hashed before the lock is taken, so that a large picture does not block the connection
    // meanwhile.
    const auto hash = sha1OfMemoryBlock (*picture);
    if (hash.isEmpty())
        return 0;

    auto connection = getConnection();
    // Held over both lookup and insert: otherwise two threads adding the same picture on this
    // connection could both miss it and store it twice.
    const juce::ScopedLock sl (connection->lock);

    // One row per picture, whatever the number of records that show it.
    if (auto lookup = getCachedStatement ("SELECT RecID from " + qualified ("artwork") + " where hash = ? limit 1"))
    {
        lookup->bind (1, hash);
        if (qlMySQLArtworkYields (*lookup))
            if (const auto row = lookup->fetchRowDictionary (true))
                return row->getInt ("RecID", -1);
    }
    else
    {
        jassertfalse;
    }

    const auto sql = "INSERT into " + qualified ("artwork") + " (`hash`,`Picture`) VALUES (?,?)";
    auto insert = getCachedStatement (sql);
    if (insert == nullptr)
    {
        jassertfalse;
        return 0;
    }

    insert->bind (1, hash);
    insert->bind (2, picture);
    // The insert id belongs to the connection's latest insert, so it has to be read before the
    // lock is released.
    if (insert->execute().isEmpty())
        return (int) connection->getInsertId();

    checkError (sql);
    return 0;
}

// Puts new bytes under an existing id. Records keep their _PictureLink and show the new picture at
// once, while the hash changes with the bytes. The id must be 1 or more, which
// replaceArtworkByHash makes sure of.
void QLMySQLController::replaceArtwork (int artworkID, SharedBlock picture)
{
    jassert (picture != nullptr && artworkID >= 1);
    if (picture == nullptr)
        return;

    const auto hash = sha1OfMemoryBlock (*picture);
    if (hash.isEmpty())
    {
        jassertfalse;
        return;
    }

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // REPLACE removes the row that has this RecID and inserts the new one under the same id.
    const auto sql = "REPLACE into " + qualified ("artwork") + " (`hash`,`Picture`,`RecID`) VALUES (?,?,?)";
    auto statement = connection->prepare (sql);
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    statement->bind (1, hash);
    statement->bind (2, picture);
    statement->bind (3, artworkID);
    statement->execute();
    checkError (sql);
}

void QLMySQLController::replaceArtworkByHash (const juce::String& hash, SharedBlock picture)
{
    auto connection = getConnection();
    int artworkID = 0;

    {
        // The lock covers the lookup only; replaceArtwork hashes the new bytes first and then
        // takes the lock itself.
        const juce::ScopedLock sl (connection->lock);

        if (auto statement = connection->prepare ("SELECT `RecID` from " + qualified ("artwork") + " where `hash` = ? limit 1"))
        {
            statement->bind (1, hash);
            if (qlMySQLArtworkYields (*statement))
                if (const auto row = statement->fetchRowDictionary (true))
                    artworkID = row->getInt ("RecID", -1);
        }
    }

    // A hash no row holds has nothing to replace: a REPLACE with id 0 would add a picture
    // that no record shows.
    if (artworkID < 1)
    {
        juce::Logger::writeToLog ("replaceArtworkByHash: no picture is stored under " + hash);
        return;
    }

    replaceArtwork (artworkID, std::move (picture));
}

void QLMySQLController::linkArtworkByHash (const juce::String& hash, int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto sql = "Select `RecID` from " + qualified ("artwork") + " where hash= ? limit 1";
    auto statement = getCachedStatement (sql);
    checkError (sql);
    if (statement == nullptr)
        return;

    statement->bind (1, hash);
    // A hash that is not stored leaves the record's present link as it was.
    if (! qlMySQLArtworkYields (*statement))
        return;

    if (const auto row = statement->fetchRowDictionary (true))
        setArtworkLink (row->getInt ("RecID", 0), recID);
}

void QLMySQLController::setArtworkLink (int artworkID, int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = getCachedStatement ("UPDATE " + qualified ("metadata") + " SET `_PictureLink` = ? where RecID=?");
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    // The picture id comes first, then the record. An artworkID of 0 unlinks the record, since the
    // readers take a link of 0 as no picture.
    statement->bind (1, artworkID);
    statement->bind (2, recID);
    if (statement->execute().isNotEmpty())
        jassertfalse;
}
