/*
 * Keeps playlists as rows of a playlists table and their members as rows of a links table that
 * pairs a playlist ID with a record ID. Calls by name resolve the name to an ID first and then use
 * the calls by ID. The same playlists are also offered as a ValueTree: getPlaylistTree builds it
 * from the table and then listens to it, and the two valueTree callbacks write additions and
 * renames back. Methods nest while holding the connection's lock, which works because a JUCE
 * critical section can be entered again by the thread that owns it.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace
{
// Property names of the tree's nodes. Identifiers are case-sensitive, so "recid" on a node is a
// different key from the `RecID` column it is filled from.
const juce::Identifier qlMySQLPlaylistName ("name");
const juce::Identifier qlMySQLPlaylistRecID ("recid");
const juce::Identifier qlMySQLPlaylistType ("type");

/** True when the statement ran and brought rows. */
bool qlMySQLYieldsRows (MySQLStatement& statement)
{
    return statement.execute().isEmpty() && statement.getNumRows() > 0;
}
}

// ValueTree equality compares the shared node underneath, not its contents, so a look-alike tree
// or one that getPlaylistTree has since replaced does not count.
bool QLMySQLController::belongsToPlaylistTree (const juce::ValueTree& node) const
{
    return node.isValid() && (node == playlistTree || node.isAChildOf (playlistTree));
}

// Null stands both for a failed query and for a library without playlists. Names that several
// playlists share appear once for each.
QLDatabaseController::SharedStrings QLMySQLController::getPlaylistNames()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    jassert (connection->isConnected() && databaseName.isNotEmpty());

    auto statement = connection->prepare ("select `playlistName` from " + qualified ("playlists") + " order by `playlistName`");
    if (statement == nullptr || statement->execute().isNotEmpty() || statement->getNumRows() == 0)
        return {};

    auto names = boost::make_shared<juce::StringArray>();
    while (const auto row = statement->fetchRowDictionary (true))
        names->add (row->getString ("playlistName"));
    return names;
}

// Rebuilds the tree from the table on each call, dropping the previous one. The returned ValueTree
// shares its nodes with the member, so edits the caller makes to it reach the callbacks below. If
// the query fails, the tree is just the root with ID 0.
juce::ValueTree QLMySQLController::getPlaylistTree()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Built without listening, so that building it writes nothing back.
    playlistTree.removeListener (this);
    playlistTree = juce::ValueTree ("1");
    playlistTree.setProperty (qlMySQLPlaylistRecID, 0, nullptr);
    playlistTree.setProperty (qlMySQLPlaylistName, "root", nullptr);

    auto statement = connection->prepare ("select `RecID`,`playlistName` from " + qualified ("playlists"));
    if (statement != nullptr && statement->execute().isEmpty() && statement->getNumRows() > 0)
    {
        std::vector<juce::ValueTree> children;

        while (const auto row = statement->fetchRowDictionary (true))
        {
            juce::ValueTree child ("0");
            child.setProperty (qlMySQLPlaylistName, row->getString ("playlistName"), nullptr);
            child.setProperty (qlMySQLPlaylistType, 0, nullptr);
            child.setProperty (qlMySQLPlaylistRecID, row->getInt ("RecID", 0), nullptr);
            children.push_back (child);
        }

        // Sorted here without regard to case; names that differ only in case keep the order in
        // which the server sent them.
        std::stable_sort (children.begin(), children.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            return a[qlMySQLPlaylistName].toString().compareIgnoreCase (b[qlMySQLPlaylistName].toString()) < 0;
        });

        for (auto& child : children)
            playlistTree.appendChild (child, nullptr);
    }

    // Has to come after the children are in place: a listener added earlier would get
    // valueTreeChildAdded for each one and insert a new "Untitled" row for it.
    playlistTree.addListener (this);
    return playlistTree;
}

// Can write as well as read, since a name without exactly one match gets a new playlist. If two
// rows are named "Rain", the row count is 2 and a third "Rain" is created and its ID returned. The
// result is 0 when that creation fails. Use getPlaylistRecIDs to look a name up without creating
// anything.
int QLMySQLController::findPlaylist (const juce::String& name)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // No "limit 1" here: the number of matches decides whether the name is unique.
    if (auto statement = connection->prepare ("select `RecID` from " + qualified ("playlists") + " where `playlistName`=?"))
    {
        statement->bind (1, name);
        if (statement->execute().isEmpty() && statement->getNumRows() == 1)
            if (const auto row = statement->fetchRowDictionary (true))
                return row->getInt ("RecID", 0);
    }

    // None, or a name two playlists share: a playlist of its own.
    return createPlaylist (name);
}

// Returns the new row's ID, or 0 on failure. The name is stored as given, with no check for one
// already in use.
int QLMySQLController::createPlaylist (const juce::String& name)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("INSERT into " + qualified ("playlists") + " SET `playlistName`=?");
    if (statement == nullptr)
        return 0;

    statement->bind (1, name);
    statement->execute();

    if (checkError ("Create Playlist").isNotEmpty())
        return 0;

    // The insert ID belongs to the connection's latest insert, so the lock must be held from the
    // execute to this point; another thread's insert in between would hand back the wrong
    // playlist.
    return (int) connection->getInsertId();
}

// A path with no record resolves to -1, which addRecordToPlaylist drops.
void QLMySQLController::addFileToPlaylist (const juce::String& path, const juce::String& playlistName)
{
    addRecordToPlaylistByName (findRecIDByFilePath (path), playlistName);
}

// Links a record to a playlist at most once. The test and the insert run under one hold of the
// lock, so two threads sharing this connection cannot both find the pair missing and both insert
// it.
void QLMySQLController::addRecordToPlaylist (int recID, int playlistID)
{
    if (recID <= 0 || playlistID <= 0)
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (auto existing = connection->prepare ("select * from " + qualified ("links") + " where `playlistNameRecID`= ? and `metadataRecID`=? limit 1"))
    {
        existing->bind (1, playlistID);
        existing->bind (2, recID);
        if (qlMySQLYieldsRows (*existing))
            return;
    }

    auto insert = connection->prepare ("INSERT INTO " + qualified ("links") + " (`playlistNameRecID`,`metadataRecID`) values(?,?)");
    if (insert == nullptr)
    {
        jassertfalse;
        return;
    }

    insert->bind (1, playlistID);
    insert->bind (2, recID);
    insert->execute();
}

void QLMySQLController::addRecordToPlaylistByName (int recID, const juce::String& playlistName)
{
    addRecordToPlaylist (recID, findPlaylist (playlistName));
}

// Bit numbers are record IDs: with bits 3 and 9 set and playlist 5, the links (5,3) and (5,9) are
// added. Members already there stay, since this only adds. Bit 0 is no record ID and is dropped by
// addRecordToPlaylist.
void QLMySQLController::savePlaylist (const juce::BigInteger& recIDs, int playlistID)
{
    if (playlistID < 1)
    {
        jassertfalse;
        return;
    }

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    for (int bit = recIDs.findNextSetBit (0); bit >= 0; bit = recIDs.findNextSetBit (bit + 1))
        addRecordToPlaylist (bit, playlistID);
}

// Deletes only the link; the record itself stays in the library. A pair that is not linked deletes
// nothing.
void QLMySQLController::removeRecordFromPlaylist (int recID, int playlistID)
{
    if (playlistID <= 0)
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("delete from " + qualified ("links") + " where `playlistNameRecID`= ? and `metadataRecID`=?");
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    statement->bind (1, playlistID);
    statement->bind (2, recID);
    statement->execute();
}

void QLMySQLController::removeRecordFromPlaylistByName (int recID, const juce::String& playlistName)
{
    const auto playlistID = findPlaylist (playlistName);
    if (playlistID >= 1)
        removeRecordFromPlaylist (recID, playlistID);
}

// Looks the name up itself instead of through findPlaylist, so that reading a playlist does not
// create one. When several playlists share the name, one of them is used.
QLDatabaseController::SharedIds QLMySQLController::getPlaylistRecIDs (const juce::String& playlistName)
{
    jassert (playlistName.isNotEmpty());

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    int playlistID = 0;

    if (auto statement = connection->prepare ("select `RecID` from " + qualified ("playlists") + " where `playlistName`=? limit 1"))
    {
        statement->bind (1, playlistName);
        if (qlMySQLYieldsRows (*statement))
            if (const auto row = statement->fetchRowDictionary (true))
                playlistID = row->getInt ("RecID", 0);
    }

    if (playlistID == 0)
        return {};

    auto members = connection->prepare ("select `metadataRecID` from " + qualified ("links") + " where `playlistNameRecID`= ?");
    if (members == nullptr)
        return {};

    members->bind (1, playlistID);
    if (members->execute().isNotEmpty())
        return {};

    auto ids = boost::make_shared<std::vector<int>>();
    while (const auto row = members->fetchRowDictionary (true))
        ids->push_back (row->getInt ("metadataRecID", 0));

    // An empty playlist is reported as null, like an unknown one, so a caller that gets a list can
    // count on at least one ID.
    return ids->empty() ? nullptr : ids;
}

// For an unknown or empty playlist the current results stay as they are. The list is owned by this
// scope, so the pointer handed on is good only for the length of the call.
void QLMySQLController::showPlaylist (const juce::String& playlistName)
{
    if (const auto ids = getPlaylistRecIDs (playlistName))
        replaceResults (ids.get(), true);
}

// Works on the tables alone; playlistTree still holds its node until it is changed or built anew.
void QLMySQLController::deletePlaylist (int playlistID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The links first: none is left pointing at a playlist that is gone.
    connection->execute ("delete from " + qualified ("links") + " where `playlistNameRecID`=" + juce::String (playlistID));

    if (auto statement = connection->prepare ("delete from " + qualified ("playlists") + " where `recid`=?"))
    {
        statement->bind (1, playlistID);
        statement->execute();
    }
}

void QLMySQLController::deletePlaylistByName (const juce::String& playlistName)
{
    jassert (playlistName.isNotEmpty());

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (const auto playlistID = findPlaylist (playlistName); playlistID != 0)
        deletePlaylist (playlistID);
}

// Matches by name, so each playlist with the old name is renamed.
void QLMySQLController::renamePlaylist (const juce::String& oldName, const juce::String& newName)
{
    jassert (oldName.isNotEmpty());

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (auto statement = connection->prepare ("update " + qualified ("playlists") + " set `playlistName`=? where `playlistName`= ?"))
    {
        statement->bind (1, newName);
        statement->bind (2, oldName);
        statement->execute();
    }
}

//==================================================================================================
// The playlist tree's edits, written back.

void QLMySQLController::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (! belongsToPlaylistTree (parent))
        return;

    // The row is named "Untitled" whatever the node carries; a later rename stores its name.
    const auto playlistID = createPlaylist ("Untitled");
    jassert (playlistID > 0);
    // The node needs its row's ID before it can be renamed, because the rename is stored by
    // `recid`. Setting it calls valueTreePropertyChanged, which ignores this property.
    child.setProperty (qlMySQLPlaylistRecID, playlistID, nullptr);
}

// Stores a rename. A name that uniquePlaylistName alters is first set on the node, which calls
// this method again from within setProperty; the chain ends as soon as the name comes back
// unchanged, and only that innermost call writes to the table.
void QLMySQLController::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (! belongsToPlaylistTree (node))
        return;

    if (property == qlMySQLPlaylistRecID)
        return;

    if (property != qlMySQLPlaylistName)
    {
        jassertfalse;   // the tree holds no other property that is stored
        return;
    }

    const auto name = node[qlMySQLPlaylistName].toString();
    const auto unique = uniquePlaylistName (name);

    if (unique != name)
    {
        // Calls back with the unique name, which is then stored.
        node.setProperty (qlMySQLPlaylistName, unique, nullptr);
        // The nested call has already stored the unique name; going on would overwrite it with the
        // old value held in name.
        return;
    }

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Addressed by ID and not by name, so another playlist of the same name is untouched.
    if (auto statement = connection->prepare ("UPDATE " + qualified ("playlists") + " SET `playlistName`=? where `recid`=?"))
    {
        statement->bind (1, name);
        statement->bind (2, node[qlMySQLPlaylistRecID]);
        statement->execute();
    }
}
