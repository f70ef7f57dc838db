/*
 * Sums the MySQL library up for callers as artwork groups keyed by hash, a tree of the lowest
 * record per artwork and volume, and a list of file types, and it trades administrator picks with
 * a SQLite store. The picks go both ways: recordAdminPicks copies the library's pairs of Library
 * and Volume into the store, and getAdminPicks turns the pairs marked there back into a set of
 * record IDs. Each method takes the connection and holds its lock until it returns, which also
 * guards the artwork cache that getArtworkGroups fills and clearArtworkGroupCache empties.
 */
#include "mysql/controller/QLMySQLController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

// Summaries of the library by artwork, by the volumes an administrator picked and by file type.

std::map<juce::String, QLMySQLController::Record> QLMySQLController::getArtworkGroups (const juce::StringArray& fields)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Once filled, the cache answers whatever fields are asked for, until a write empties it.
    if (! artworkGroupCache.empty())
        return artworkGroupCache;

    // Names are checked against the real columns, since one unknown column would make the server
    // refuse the whole select.
    juce::StringArray kept;
    for (const auto& field : fields)
        if (columnNames.contains (field))
            kept.add (quoteName (field));

    // The cache is known to be empty here, so this returns an empty map.
    if (kept.isEmpty())
        return artworkGroupCache;

    // The inner select yields one row per picture link. Its fields are not aggregated, so they
    // speak for one record of the group, not for the group as a whole. The left join keeps links
    // that match no artwork row.
    auto statement = connection->prepare ("SELECT `hash`,`t1`.* from (select `_PictureLink`," + kept.joinIntoString (",") + " from "
                                          + qualified ("metadata") + " group by `_PictureLink`) as t1 left join " + qualified ("artwork")
                                          + " on `_PictureLink`=`artwork`.`recid`");

    // Rows without artwork have no hash and share the empty key; under an equal key the later row
    // replaces the earlier. If the query fails the cache stays empty, so the next call asks the
    // server again.
    if (statement != nullptr && statement->execute().isEmpty())
        while (auto row = statement->fetchRowDictionary())
            artworkGroupCache[row->getString ("hash", {})] = row;

    return artworkGroupCache;
}

void QLMySQLController::clearArtworkGroupCache()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    artworkGroupCache.clear();
}

// Builds one "art" node per pair of hash and volume. If a picture is used by records 12 and 7 on
// volume A and by 30 on volume B, the tree gets two nodes for its hash: A with RecID 7 and B with
// RecID 30.
juce::ValueTree QLMySQLController::findMinRecIDPerArtworkVolume()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    juce::ValueTree tree ("artwork");

    // The artwork table is on the left, so a picture that no record links to still gets a node,
    // with an empty Volume and RecID 0.
    auto statement = connection->prepare ("SELECT `artwork`.`hash` as `hash`, `metadata`.`Volume` as `Volume`, min(`metadata`.`RecID`) as `MinRecID` from "
                                          + qualified ("artwork") + " left join " + qualified ("metadata")
                                          + " on `metadata`.`_PictureLink`=`artwork`.`recid` group by `artwork`.`hash`, `metadata`.`Volume`");

    if (statement != nullptr && statement->execute (true).isEmpty())
    {
        while (auto row = statement->fetchRowDictionary())
        {
            juce::ValueTree art ("art");
            art.setProperty ("hash", row->getString ("hash", {}), nullptr);
            art.setProperty ("Volume", row->getString ("Volume", {}), nullptr);
            art.setProperty ("RecID", row->getInt ("MinRecID", 0), nullptr);
            tree.appendChild (art, nullptr);
        }
    }

    return tree;
}

// False means that the library has no facets or that no store was given. True does not promise new
// rows: it is also returned when the pairs could not be queried or a store statement could not be
// prepared.
bool QLMySQLController::recordAdminPicks (SharedDatabase store)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (facetNames.isEmpty() || store == nullptr)
        return false;

    auto lookup = store->prepare ("Select `id` from `adminpicks` where `Library` = ? and `Volume` = ? limit 1");

    // One shipment row is written per run that gets this far, before the pairs are read and
    // whether or not a new one turns up.
    if (auto shipment = store->prepare ("INSERT INTO `shipment` (`Client`,`Timestamp`) VALUES (?1,1)"))
    {
        auto* app = juce::JUCEApplicationBase::getInstance();
        shipment->bindString (1, app != nullptr ? app->getApplicationName() : juce::String ("quillon"));
        shipment->run();
    }

    auto insert = store->prepare ("INSERT INTO `adminpicks` (`Library`,`Volume`) VALUES (?1,?2)");

    // The grouping hands over each pair once, however many records share it. The inner joins leave
    // out records that lack either link.
    auto pairs = connection->query ("select `rdb_Library`.`Library`, `rdb_Volume`.`Volume` from " + qualified ("metadata") + " join "
                                    + qualified ("rdb_Library") + " on `metadata`.`_LibraryLink`=`rdb_Library`.`RecID` join "
                                    + qualified ("rdb_Volume") + " on `metadata`.`_VolumeLink`=`rdb_Volume`.`RecID`"
                                    " group by `rdb_Library`.`Library`, `rdb_Volume`.`Volume`");

    if (pairs == nullptr || lookup == nullptr || insert == nullptr)
        return true;

    while (auto row = pairs->fetchRowArray())
    {
        if (row->count() != 2)
        {
            jassertfalse;
            continue;
        }

        // The dictionary serves as a converter: whatever type the column values have, they come
        // out as the text that bindString takes.
        QLCFDictionary holder;
        holder.setValue (row->getValueAt (0), "Library");
        holder.setValue (row->getValueAt (1), "Volume");
        const auto library = holder.getString ("Library", {});
        const auto volume = holder.getString ("Volume", {});

        // Pairs already in the store keep their row and their picked and shipped marks.
        lookup->bindString (1, library);
        lookup->bindString (2, volume);
        if (! lookup->executeAndFetchRow().empty())
            continue;

        insert->bindString (1, library);
        insert->bindString (2, volume);
        insert->run();
    }

    return true;
}

// Gives the union of the records on all picked volumes, either those already shipped or those
// still to ship. An empty set can mean no picks, no store or a failed read.
juce::BigInteger QLMySQLController::getAdminPicks (QLSQLite* store, bool shipped)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    juce::BigInteger result;
    if (store == nullptr)
        return result;

    // One (Library, Volume) row at a time, each value escaped on its own: the store is outside
    // input, and a volume may hold any text, the separators of a joined list included.
    auto picks = store->prepare ("select `Library`, `Volume` from `adminpicks` where `Picked`=1 and `Shipped`="
                                 + juce::String (shipped ? "1" : "0") + " order by `Library`,`Volume`");
    if (picks == nullptr)
        return result;

    // Grouping by library keeps the pairs apart while asking once per library. The picks (A,v1),
    // (A,v2) and (B,v1) lead to two queries, A with 'v1','v2' and B with 'v1', so a record in B on
    // v2 is not matched.
    std::map<juce::String, juce::StringArray> volumesByLibrary;
    try
    {
        if (picks->execute().isNotEmpty())
            return result;

        for (auto row = picks->fetchRow(); ! row.empty(); row = picks->fetchRow())
            volumesByLibrary[sqliteRowGetString (row, 0)].add (sqliteRowGetString (row, 1));
    }
    catch (...)
    {
        // Picks read before the exception are dropped, so a half-read list does not pass for the
        // full one.
        jassertfalse;
        return result;
    }

    for (const auto& [library, volumes] : volumesByLibrary)
    {
        juce::StringArray quoted;
        for (const auto& volume : volumes)
            quoted.add ("'" + connection->escapeString (volume) + "'");

        if (auto found = selectRecIDSet ("select `RecID` from " + qualified ("metadata") + " where `Library`='"
                                         + connection->escapeString (library) + "' and `Volume` in (" + quoted.joinIntoString (",") + ")"))
            result |= *found;
    }

    return result;
}

// Appends to the caller's array without clearing it; after a failed query or on an empty library
// the array is left as it was.
void QLMySQLController::getAudioFileTypes (juce::StringArray& types)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("select `AudioFileType` from " + qualified ("metadata") + " Group By `AudioFileType`");
    if (statement == nullptr || statement->execute().isNotEmpty() || statement->getNumRows() == 0)
        return;

    while (auto row = statement->fetchRowDictionary())
        types.add (row->getString ("AudioFileType", {}));
}
