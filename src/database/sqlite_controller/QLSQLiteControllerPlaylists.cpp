/*
 * Keeps playlists in two tables, one row per playlist and one link row per playlist and record
 * pair, and mirrors the playlist rows in a ValueTree that can be edited directly. getPlaylistTree
 * builds that tree and then registers the controller as its listener, so later additions, removals
 * and renames in the tree come back through the valueTree callbacks and are written to the
 * database. The by-name methods turn a name into an id through findPlaylist and pass it to the
 * id-based ones. The methods share the database connection, and most take controllerLock around
 * their statements.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"

#include <algorithm>

namespace
{
// getPlaylistTree writes these keys and the listener callbacks read them back, so both sides must
// use the same ones.
const juce::Identifier nameProperty ("name");
const juce::Identifier recidProperty ("recid");
const juce::Identifier typeProperty ("type");

// Two invalid trees compare equal, so without the validity test an invalid node would count as
// inside a root that is not set.
bool isInside (const juce::ValueTree& node, const juce::ValueTree& root)
{
    return root.isValid() && (node == root || node.isAChildOf (root));
}
}

// A look-up that also creates: an unknown name gets a new row and its id is returned. A missing
// database or failed query gives -1 and a failed insert gives 0, so only a result above 0 is a
// usable id. The lock is re-entrant, which lets createPlaylist take it again.
int QLSQLiteController::findPlaylist (const juce::String& name)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return -1;

    const auto query = QLControllerQuery::run (database.get(), withPrefix ("select `RecID` from `#playlists` where `playlistName`=?"), { name }, 1);

    if (! query.ok)
        return -1;

    return query.rows.empty() ? createPlaylist (name) : query.firstInt (-1);
}

int QLSQLiteController::createPlaylist (const juce::String& name)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return 0;

    // The insert and the read of its row id must not interleave with another insert.
    const juce::ScopedLock connection (database->connectionLock);
    const auto query = QLControllerQuery::run (database.get(), withPrefix ("INSERT into `#playlists` (`playlistName`) VALUES(?)"), { name });
    return query.ok ? (int) database->getLastInsertRowId() : 0;
}

// A null pointer means the names could not be read, while a library without playlists gives an
// empty array. NOCASE folds only ASCII letters, so accented names can come in another order than
// in getPlaylistTree.
QLDatabaseController::SharedStrings QLSQLiteController::getPlaylistNames()
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    const auto query = QLControllerQuery::run (database.get(), withPrefix ("select `playlistName` from `#playlists` order by `playlistName` COLLATE NOCASE"));

    if (! query.ok)
        return {};

    return boost::make_shared<juce::StringArray> (query.columnTexts());
}

juce::ValueTree QLSQLiteController::getPlaylistTree()
{
    // The listener comes off before the assignment, because giving a new tree to a ValueTree that
    // still has listeners would notify them of the redirection.
    playlistTree.removeListener (this);
    playlistTree = juce::ValueTree ("1");
    playlistTree.removeListener (this);
    playlistTree.setProperty (recidProperty, 0, nullptr);
    playlistTree.setProperty (nameProperty, "root", nullptr);

    if (database != nullptr)
    {
        const juce::ScopedLock sl (controllerLock);
        const auto query = QLControllerQuery::run (database.get(), withPrefix ("select `recid`,`playlistName` from `#playlists`"));

        std::vector<juce::ValueTree> children;

        for (const auto& row : query.rows)
        {
            juce::ValueTree child ("0");
            child.setProperty (nameProperty, sqliteRowGetString (row, 1), nullptr);
            child.setProperty (typeProperty, 0, nullptr);
            child.setProperty (recidProperty, sqliteRowGetInt (row, 0), nullptr);
            children.push_back (child);
        }

        // Whole-text comparison after upper-casing, so non-ASCII letters sort with their case
        // partners; the stable sort keeps rows of one name in table order.
        std::stable_sort (children.begin(), children.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            return a[nameProperty].toString().toUpperCase().compare (b[nameProperty].toString().toUpperCase()) < 0;
        });

        for (auto& child : children)
            playlistTree.appendChild (child, nullptr);

        // Registered only once the children are in place: earlier, each appendChild would reach
        // valueTreeChildAdded and insert another row for a playlist that already exists.
        playlistTree.addListener (this);
    }

    return playlistTree;
}

// Unlike findPlaylist this never creates a row. An unknown name and a playlist without links both
// give a null pointer, so a non-null result holds at least one id.
QLDatabaseController::SharedIds QLSQLiteController::getPlaylistRecIDs (const juce::String& playlistName)
{
    if (database == nullptr)
        return {};

    const auto playlist = QLControllerQuery::run (database.get(), withPrefix ("select `RecID` from `#playlists` where `playlistName`=? limit 1"),
                                                  { playlistName }, 1);
    const int id = playlist.firstInt (0);

    if (id <= 0)
        return {};

    const auto links = QLControllerQuery::run (database.get(), withPrefix ("select `metadataRecID` from `#links` where `playlistNameRecID`= ?"), { id });

    if (links.rows.empty())
        return {};

    auto ids = boost::make_shared<std::vector<int>>();

    for (const auto& row : links.rows)
        ids->push_back (sqliteRowGetInt (row, 0));

    return ids;
}

void QLSQLiteController::showPlaylist (const juce::String& playlistName)
{
    // A null result leaves the current results as they are, so showing an empty or unknown
    // playlist does not clear them.
    if (auto ids = getPlaylistRecIDs (playlistName))
        replaceResults (ids.get(), true);
}

void QLSQLiteController::addRecordToPlaylist (int recID, int playlistID)
{
    // Stops the -1 or 0 that findPlaylist returns on failure from being stored as a link.
    if (recID <= 0 || playlistID <= 0)
    {
        jassertfalse;
        return;
    }

    if (database == nullptr)
        return;

    const juce::ScopedLock sl (controllerLock);

    // Vorlanlinks has no key: the look-up is what keeps each pair once.
    const auto existing = QLControllerQuery::run (database.get(),
                                                  withPrefix ("select * from `#links` where `playlistNameRecID`= ? and `metadataRecID`=? limit 1"),
                                                  { playlistID, recID }, 1);

    // A failed look-up can also come back without rows, so ok is tested too; otherwise a pair that
    // is already linked could be inserted twice.
    if (existing.ok && existing.rows.empty())
        QLControllerQuery::run (database.get(), withPrefix ("INSERT INTO `#links` (`playlistNameRecID`,`metadataRecID`) values(?,?)"),
                                { playlistID, recID });
}

void QLSQLiteController::addRecordToPlaylistByName (int recID, const juce::String& playlistName)
{
    // Adding to a name that does not exist yet creates that playlist first.
    addRecordToPlaylist (recID, findPlaylist (playlistName));
}

void QLSQLiteController::addFileToPlaylist (const juce::String& path, const juce::String& playlistName)
{
    jassert (playlistName.isNotEmpty());
    addRecordToPlaylistByName (findRecIDByFilePath (path), playlistName);
}

// Adds to the playlist and removes nothing: links already there stay, and repeated ids are skipped
// by addRecordToPlaylist.
void QLSQLiteController::savePlaylist (const juce::BigInteger& recIDs, int playlistID)
{
    jassert (playlistID >= 1);

    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return;

    // The savepoint groups the inserts into one unit and, unlike BEGIN, may also be opened inside
    // a running transaction.
    database->execute ("SAVEPOINT 'playlistsave'");

    // Each set bit is a record id. With bits 3 and 7 set, records 3 and 7 are added, then the
    // search from 8 returns -1 and ends the loop.
    for (int id = recIDs.findNextSetBit (0); id >= 0; id = recIDs.findNextSetBit (id + 1))
        addRecordToPlaylist (id, playlistID);

    database->execute ("RELEASE SAVEPOINT 'playlistsave'");
}

void QLSQLiteController::removeRecordFromPlaylist (int recID, int playlistID)
{
    if (database == nullptr || playlistID <= 0)
        return;

    const juce::ScopedLock sl (controllerLock);
    QLControllerQuery::run (database.get(), withPrefix ("delete from `#links` where `playlistNameRecID`= ? and `metadataRecID`=?"),
                            { playlistID, recID });
}

void QLSQLiteController::removeRecordFromPlaylistByName (int recID, const juce::String& playlistName)
{
    const int id = findPlaylist (playlistName);

    if (id > 0)
        removeRecordFromPlaylist (recID, id);
}

void QLSQLiteController::deletePlaylist (int playlistID)
{
    if (database == nullptr)
        return;

    const juce::ScopedLock sl (controllerLock);
    // The links go first, so no link is left pointing at a playlist row that has been deleted.
    database->execute (withPrefix ("delete from `#links` where `playlistNameRecID`=") + juce::String (playlistID));
    QLControllerQuery::run (database.get(), withPrefix ("delete from `#playlists` where `recid`=?"), { playlistID });
}

void QLSQLiteController::deletePlaylistByName (const juce::String& playlistName)
{
    const int id = findPlaylist (playlistName);

    if (id != 0)
        deletePlaylist (id);
}

// Works on the stored name, so each row carrying oldName changes. newName is written as given,
// without passing through makeUniquePlaylistName.
void QLSQLiteController::renamePlaylist (const juce::String& oldName, const juce::String& newName)
{
    jassert (oldName.isNotEmpty());

    if (database == nullptr)
        return;

    const juce::ScopedLock sl (controllerLock);
    QLControllerQuery::run (database.get(), withPrefix ("update `#playlists` set `playlistName`=? where `playlistName`= ?"), { newName, oldName });
}

juce::String QLSQLiteController::makeUniquePlaylistName (const juce::String& name)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return name;

    // The names are compared without case below; the like() that preselects them must fold
    // case the same way, beyond ASCII.
    ensureUnicodeLike();

    // The pattern only narrows the candidates. A % or _ inside the name acts as a wildcard and may
    // bring in extra rows, which the comparisons below ignore.
    const auto query = QLControllerQuery::run (database.get(),
                                               withPrefix ("SELECT `playlistName` from `#playlists` where `playlistName` like ? || '%' order by `playlistName` COLLATE NOCASE"),
                                               { name });
    const auto taken = query.columnTexts();

    if (! taken.contains (name, true))
        return name;

    // Takes the lowest free number: for "Rock" with "rock" and "Rock_1" stored, n = 1 is taken and
    // "Rock_2" is returned.
    for (int n = 1;; ++n)
    {
        const auto candidate = name + "_" + juce::String (n);

        if (! taken.contains (candidate, true))
            return candidate;
    }
}

void QLSQLiteController::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (! isInside (parent, playlistTree))
        return;

    // The node is named afterwards by the user interface; that rename reaches the row through
    // valueTreePropertyChanged.
    const int id = createPlaylist ("Untitled");
    jassert (id > 0);
    juce::Logger::writeToLog ("Playlist Added:" + juce::String (id));
    // Storing the id ties the node to its row, which later renames and removal depend on. It also
    // fires valueTreePropertyChanged, which returns early for this property.
    child.setProperty (recidProperty, id, nullptr);
}

void QLSQLiteController::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The child is already detached when this is called, so its former parent is what shows
    // whether it belonged to the playlist tree.
    if (! isInside (parent, playlistTree))
        return;

    // A node without the property reads as 0 and is refused below, so no delete is run for it.
    const int id = child[recidProperty];

    if (id <= 0)
    {
        jassertfalse;
        return;
    }

    juce::Logger::writeToLog ("Removing Playlist:" + child[nameProperty].toString() + " - " + juce::String (id));
    deletePlaylist (id);
}

void QLSQLiteController::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! isInside (tree, playlistTree))
        return;

    if (property != nameProperty)
    {
        jassert (property == recidProperty);
        return;
    }

    jassert (tree.hasProperty (recidProperty));

    if (database == nullptr)
        return;

    const auto newName = tree[nameProperty].toString();
    // If "Jazz" is taken, the node is set to "Jazz_1", the nested call writes that name to the
    // row, and this outer call returns without writing "Jazz".
    const auto unique = makeUniquePlaylistName (newName);

    if (unique != newName)
    {
        // Calls this listener again, with a name that is free.
        tree.setProperty (nameProperty, unique, nullptr);
        return;
    }

    QLControllerQuery::run (database.get(), withPrefix ("UPDATE `#playlists` SET `playlistName`=? where `recid`=?"),
                            { newName, (int) tree[recidProperty] });
}
