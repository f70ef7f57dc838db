/*
 * Exercises the playlist side of the controller: creating, finding, renaming and deleting
 * playlists, linking records to them, and editing them through the value tree. A typical test
 * fills the library through the fixture, calls the controller and then reads the tables with SQL
 * of its own, so a right return value cannot hide wrong rows. Playlists and records meet only in
 * the link table, which is why many checks count links. Changes made to a tree node are written to
 * the database by the node's own property and child changes, with no separate save call.
 */
#include "LibraryFixture.h"

#include "waveform/pathhash/QLPathHash.h"

using namespace qltest;

namespace
{
class PlaylistTests : public LibraryFixture
{
protected:
    int linkCount()  { return number ("select count(*) from Vorlanlinks"); }
    // The name goes into the statement as it stands, so pass names without a single quote.
    int playlistCount (const juce::String& name)
    {
        return number ("select count(*) from Vorlanplaylists where playlistName='" + name + "'");
    }

    // Keeps the order of the children, which the sorting test compares.
    juce::StringArray treeNames (const juce::ValueTree& tree)
    {
        juce::StringArray names;

        for (const auto& child : tree)
            names.add (child["name"].toString());

        return names;
    }
};

TEST_F (PlaylistTests, AddingARecordTwiceKeepsOneLinkRow)
{
    addRecords (2);
    // No playlist has this name yet, so the lookup has to make one for the id to be of use below.
    const int id = controller->findPlaylist ("Drums");

    controller->addRecordToPlaylist (1, id);
    controller->addRecordToPlaylist (1, id);
    // The name leads to the id used above, so this is the same pair a third time: still one link,
    // and no second "Drums".
    controller->addRecordToPlaylistByName (1, "Drums");

    EXPECT_EQ (linkCount(), 1);
    EXPECT_EQ (playlistCount ("Drums"), 1);

    // Record 1 is linked already and record 2 is not, so saving both must end with two links, not
    // three.
    juce::BigInteger both;
    both.setBit (1);
    both.setBit (2);
    controller->savePlaylist (both, id);

    EXPECT_EQ (linkCount(), 2);
}

TEST_F (PlaylistTests, ByNameOperationsCreateTheirPlaylist)
{
    addRecords (1);

    struct Case { const char* name; std::function<void (QLSQLiteController&)> action; int rowsAfter; };
    const Case cases[] = {
        { "added",   [] (QLSQLiteController& c) { c.addRecordToPlaylistByName (1, "added"); },         1 },
        { "removed", [] (QLSQLiteController& c) { c.removeRecordFromPlaylistByName (1, "removed"); }, 1 },
        { "deleted", [] (QLSQLiteController& c) { c.deletePlaylistByName ("deleted"); },              0 },
    };

    // The three cases share one library, so the sequence value read after the loop counts them
    // together. SQLite keeps the highest id ever given out there and does not lower it on a
    // delete: one playlist for each case makes 3, though only two rows remain.
    for (const auto& c : cases)
    {
        c.action (*controller);
        EXPECT_EQ (playlistCount (c.name), c.rowsAfter) << c.name;
    }

    // The deleted one did exist for a moment: its id was used up.
    EXPECT_EQ (number ("select seq from sqlite_sequence where name='Vorlanplaylists'"), 3);
}

TEST_F (PlaylistTests, PlaylistRecIDsAndShowPlaylist)
{
    addRecords (3);
    // Record 3 is linked before record 1, so the expected { 3, 1 } shows the order of linking; an
    // order by id would give { 1, 3 }.
    controller->addRecordToPlaylistByName (3, "Hits");
    controller->addRecordToPlaylistByName (1, "Hits");
    controller->findPlaylist ("Empty");

    auto ids = controller->getPlaylistRecIDs ("Hits");
    ASSERT_NE (ids, nullptr);
    EXPECT_EQ (*ids, (std::vector<int> { 3, 1 }));
    // A playlist without records and a name without a playlist both give null, not an empty list,
    // so callers have to test the pointer.
    EXPECT_EQ (controller->getPlaylistRecIDs ("Empty"), nullptr);
    EXPECT_EQ (controller->getPlaylistRecIDs ("Unknown"), nullptr);

    // A result set beforehand shows that an empty playlist leaves both the rows and the flag as
    // they were.
    controller->results = { 2 };
    controller->showPlaylist ("Empty");
    EXPECT_EQ (results(), (std::vector<int> { 2 }));
    EXPECT_FALSE (controller->showingPlaylist);

    controller->showPlaylist ("Hits");
    EXPECT_EQ (results(), (std::vector<int> { 3, 1 }));
    EXPECT_TRUE (controller->showingPlaylist);
}

TEST_F (PlaylistTests, RenamingANodeToATakenNameNumbersIt)
{
    controller->createPlaylist ("drums");
    const int own = controller->createPlaylist ("Loops");
    auto tree = controller->getPlaylistTree();
    auto node = tree.getChildWithProperty ("recid", own);
    ASSERT_TRUE (node.isValid());

    // Setting the property is what renames the row. "drums" counts as the same name in another
    // case, so a number is added, and the corrected name goes back into the node as well as into
    // the table.
    node.setProperty ("name", "Drums", nullptr);
    EXPECT_EQ (node["name"].toString(), "Drums_1");
    EXPECT_EQ (text ("select playlistName from Vorlanplaylists where recid=" + juce::String (own)), "Drums_1");

    const int other = controller->createPlaylist ("Other");
    // The tree is fetched again because "Other" was created after the first one was built.
    tree = controller->getPlaylistTree();
    node = tree.getChildWithProperty ("recid", other);
    // "drums" takes the plain name and "Drums_1" takes number 1, both compared without case, so 2
    // is the first number free.
    node.setProperty ("name", "DRUMS", nullptr);
    EXPECT_EQ (node["name"].toString(), "DRUMS_2");
    EXPECT_EQ (text ("select playlistName from Vorlanplaylists where recid=" + juce::String (other)), "DRUMS_2");

    // A free name is stored as typed.
    node.setProperty ("name", "Pads", nullptr);
    EXPECT_EQ (text ("select playlistName from Vorlanplaylists where recid=" + juce::String (other)), "Pads");
}

TEST_F (PlaylistTests, AddingAndRemovingNodesWritesRows)
{
    // The capture has to exist before the tree changes, since the messages are logged during those
    // changes.
    LogCapture log;
    controller->createPlaylist ("Untitled");
    auto tree = controller->getPlaylistTree();

    // The node starts with an empty name and no id. Appending it writes a row named "Untitled" and
    // puts the new id into the node. Unlike a rename, this does not number a name that is taken,
    // so two rows are called "Untitled".
    juce::ValueTree node ("0");
    node.setProperty ("name", "", nullptr);
    tree.appendChild (node, nullptr);

    const int id = node["recid"];
    EXPECT_GT (id, 1);
    EXPECT_EQ (playlistCount ("Untitled"), 2);
    EXPECT_TRUE (log.contains ("Playlist Added:" + juce::String (id)));

    tree.removeChild (node, nullptr);
    EXPECT_EQ (playlistCount ("Untitled"), 1);
    EXPECT_TRUE (log.contains ("Removing Playlist:"));

    // A node that never got an id deletes nothing.
    tree.appendChild (node, nullptr);
    // Appending the node again wrote a new row. With the id set to 0 the removal has no row to
    // name, so that row stays beside the first playlist: 2.
    node.setProperty ("recid", 0, nullptr);
    tree.removeChild (node, nullptr);
    EXPECT_EQ (number ("select count(*) from Vorlanplaylists"), 2);
}

TEST_F (PlaylistTests, TreeAndNamesSortIgnoringCase)
{
    // An order by character code would put "Banana" first, because capitals come before small
    // letters.
    for (auto* name : { "cherry", "Banana", "apple" })
        controller->createPlaylist (name);

    EXPECT_EQ (treeNames (controller->getPlaylistTree()), juce::StringArray ({ "apple", "Banana", "cherry" }));

    // Rows of one name keep their table order.
    const int first = controller->createPlaylist ("Same");
    const int second = controller->createPlaylist ("same");
    const auto tree = controller->getPlaylistTree();
    // Places 3 and 4 follow apple, Banana and cherry. "Same" and "same" are equal without case, so
    // the row created first comes first.
    EXPECT_EQ ((int) tree.getChild (3)["recid"], first);
    EXPECT_EQ ((int) tree.getChild (4)["recid"], second);

    // Without a library the tree is still a usable root with a name, only without children.
    QLSQLiteController other;
    EXPECT_EQ (other.getPlaylistTree().getNumChildren(), 0);
    EXPECT_EQ (other.getPlaylistTree()["name"].toString(), "root");

    db->execute ("delete from Vorlanplaylists");
    for (auto* name : { "b", "A", "c" })
        controller->createPlaylist (name);

    auto names = controller->getPlaylistNames();
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (*names, juce::StringArray ({ "A", "b", "c" }));
}

TEST_F (PlaylistTests, DeletingAPlaylistRemovesItsLinksOnly)
{
    addRecords (2);
    controller->addRecordToPlaylistByName (1, "Gone");
    controller->addRecordToPlaylistByName (2, "Gone");
    controller->addRecordToPlaylistByName (2, "Kept");

    // "Gone" takes its two links with it. Record 2 keeps its link to "Kept", and both records stay
    // in the library.
    controller->deletePlaylist (controller->findPlaylist ("Gone"));

    EXPECT_EQ (linkCount(), 1);
    EXPECT_EQ (playlistCount ("Gone"), 0);
    EXPECT_EQ (number ("select count(*) from Vorlanmetadata"), 2);
}

TEST_F (PlaylistTests, WithoutALibraryNothingIsWritten)
{
    // No database is opened here, and each call has its own answer for that: -1 for a lookup, 0
    // for a creation, null for lists and the unchanged name for a unique one. The last two calls
    // return nothing to compare and only have to come back.
    QLSQLiteController empty;

    EXPECT_EQ (empty.findPlaylist ("x"), -1);
    EXPECT_EQ (empty.createPlaylist ("x"), 0);
    EXPECT_EQ (empty.getPlaylistNames(), nullptr);
    EXPECT_EQ (empty.getPlaylistRecIDs ("x"), nullptr);
    EXPECT_EQ (empty.makeUniquePlaylistName ("x"), "x");
    empty.deletePlaylistByName ("x");
    empty.renamePlaylist ("x", "y");
}

TEST_F (PlaylistTests, AddingAFileFindsItsRecordByPath)
{
    // The hash is made from exactly the text stored as the path, so either column leads to this
    // record.
    addRecord ({ { "recid", 4 }, { "FilePath", "/sfx/door.wav" }, { "_FilePathHash", sha1OfString ("/sfx/door.wav") } });

    controller->addFileToPlaylist ("/sfx/door.wav", "Files");
    // A path without a record must add no link at all, not one to an invalid id.
    controller->addFileToPlaylist ("/sfx/unknown.wav", "Files");

    EXPECT_EQ (linkCount(), 1);
    EXPECT_EQ (number ("select metadataRecID from Vorlanlinks"), 4);
}

TEST_F (PlaylistTests, RenamingByNameRenamesEveryRowOfThatExactName)
{
    // Creating does not make names unique, so two rows are called "Hits"; the third differs only
    // in case and must be left alone.
    const int first = controller->createPlaylist ("Hits");
    const int second = controller->createPlaylist ("Hits");
    const int other = controller->createPlaylist ("hits");
    controller->createPlaylist ("Keep");

    controller->renamePlaylist ("Hits", "Keep");   // not made unique
    for (int id : { first, second })
        EXPECT_EQ (text ("select playlistName from Vorlanplaylists where recid=" + juce::String (id)), "Keep") << id;
    EXPECT_EQ (text ("select playlistName from Vorlanplaylists where recid=" + juce::String (other)), "hits");
    // The two renamed rows join the one that had the name: 2 + 1 = 3.
    EXPECT_EQ (playlistCount ("Keep"), 3);
}

TEST_F (PlaylistTests, RemovingARecordDropsOnlyItsLinkToThatPlaylist)
{
    addRecords (2);
    controller->addRecordToPlaylistByName (1, "A");
    controller->addRecordToPlaylistByName (2, "A");
    controller->addRecordToPlaylistByName (1, "B");

    controller->removeRecordFromPlaylist (1, controller->findPlaylist ("A"));
    // Playlist id 0 stands for no playlist, so record 2 keeps its link to "A".
    controller->removeRecordFromPlaylist (2, 0);
    // The inner select sorts the links first, because group_concat promises no order by itself and
    // the text is compared as a whole.
    EXPECT_EQ (text ("select group_concat(p.playlistName || ':' || l.metadataRecID) from (select * from Vorlanlinks order by "
                     "playlistNameRecID, metadataRecID) l join Vorlanplaylists p on p.recid = l.playlistNameRecID"),
               "A:2,B:1");
}
}
