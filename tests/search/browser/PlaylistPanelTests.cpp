/*
 * Drives the playlist panel through two fixtures. One puts it over the playlist tree of a real
 * controller, so that an edit can be checked both in the items shown and in the table rows; the
 * other uses hand-built nodes and records the ids that the deletion signals report. The tests call
 * the panel's entry points themselves, such as beginRename, the editor's key callbacks and
 * handlePlaylistMenu, instead of waiting for input. A recording presenter answers the alerts,
 * where 0 goes ahead and 1 cancels. Row components are made by hand and added to the panel,
 * because a row's menu is answered by the panel around it.
 */
#include "BrowserTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "search/browser/QLPlaylistComponent.h"
#include "search/browser/QLPlaylistItem.h"
#include "search/browser/QLPlaylistItemComponent.h"

#include <boost/make_shared.hpp>

namespace
{
/* A panel over the playlist tree of a real library controller (an in-memory library with the
   playlist tables), so that each tree edit shows up as the row the controller writes. */
class PlaylistPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qltest::prepareXServer();
        application = std::make_unique<searchtest::TemporaryApplication>();
        db = boost::make_shared<QLSQLite>();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-built library.
        ASSERT_EQ (db->openInMemory(), "");
        // The ids count up from 1, so the playlists a test adds first get 1, 2 and so on in the
        // order they are added.
        for (auto* sql : { "CREATE TABLE `Vorlanplaylists` (`recid` integer primary key AUTOINCREMENT, `playlistName` TEXT)",
                           "CREATE TABLE `Vorlanlinks` (`playlistNameRecID` integer not null, `metadataRecID` integer not null)" })
            ASSERT_EQ (db->execute (sql), 0) << sql;
        controller = std::make_unique<QLSQLiteController>();
        controller->database = db;
    }

    void TearDown() override
    {
        // The panel shows a tree that came from the controller, so it goes first, and the
        // application outlives both.
        panel = nullptr;
        controller = nullptr;
        application = nullptr;
    }

    // Rows go straight into the table without the controller knowing, so the tests add them before
    // show() asks for the tree.
    void addRows (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            ASSERT_EQ (db->execute ("INSERT INTO `Vorlanplaylists` (`playlistName`) VALUES ('" + juce::String (name) + "')"), 0);
    }

    QLPlaylistComponent& show (int height = 300)
    {
        panel = std::make_unique<QLPlaylistComponent>();
        panel->setSize (200, height);
        panel->setPlaylistTree (controller->getPlaylistTree());
        return *panel;
    }

    // Gives the top-level names in display order, or an empty list when the panel has no root
    // item.
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        if (auto* root = panel->getRootItem())
            for (int i = 0; i < root->getNumSubItems(); ++i)
                names.add (dynamic_cast<QLPlaylistItem*> (root->getSubItem (i))->getNode()["name"].toString());
        return names;
    }

    // Rows come back by id, in the order they were inserted and not in display order, so a rename
    // changes a name in place here even when the item moves on screen. A query that cannot be
    // prepared or reports an error gives an empty list.
    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        // The lock is declared before the statement, so the statement is destroyed while the
        // connection is still locked.
        const juce::ScopedLock sl (db->connectionLock);
        auto statement = db->prepare ("SELECT `playlistName` FROM `Vorlanplaylists` ORDER BY `recid`");
        if (statement != nullptr && statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                names.add (sqliteRowGetString (row, 0));
        return names;
    }

    // The index is a display position, so after a rename has sorted the list the same index can
    // mean another playlist.
    QLPlaylistItem& item (int index) const
    {
        return *dynamic_cast<QLPlaylistItem*> (panel->getRootItem()->getSubItem (index));
    }

    // Calls the return-key callback directly, so the rename is over when this returns. The text is
    // set without a change notification.
    void rename (int index, const juce::String& text)
    {
        panel->beginRename (item (index));
        ASSERT_NE (panel->getRenameEditor(), nullptr);
        panel->getRenameEditor()->setText (text, false);
        panel->textEditorReturnKeyPressed (*panel->getRenameEditor());
    }

    std::unique_ptr<searchtest::TemporaryApplication> application;
    boost::shared_ptr<QLSQLite> db;
    std::unique_ptr<QLSQLiteController> controller;
    std::unique_ptr<QLPlaylistComponent> panel;
};

TEST_F (PlaylistPanel, NewPlaylistStartsAtTheTopAsUntitledWithTheEditorOpen)
{
    addRows ({ "Drums", "Ambience" });
    auto& playlists = show();
    ASSERT_EQ (shownNames(), juce::StringArray ({ "Ambience", "Drums" }));

    playlists.addPlaylist();
    // By name "Untitled" would sort last; a new playlist stays at the top while it is being named.
    ASSERT_EQ (shownNames(), juce::StringArray ({ "Untitled", "Ambience", "Drums" }));
    // The two added rows hold ids 1 and 2, so a greater id can only come from a new row.
    EXPECT_GT ((int) item (0).getNode()["recid"], 2);                 // written by the controller
    auto* editor = playlists.getRenameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Untitled");
    EXPECT_TRUE (editor->isCurrentlyModal());

    // A second editor does not open.
    playlists.beginRename (item (1));
    EXPECT_EQ (playlists.getRenameEditor(), editor);
    EXPECT_EQ (editor->getText(), "Untitled");

    // Escape throws away the typed text but keeps the playlist, which was written before the
    // editor opened.
    editor->setText ("Changed my mind", false);
    playlists.textEditorEscapeKeyPressed (*editor);
    EXPECT_EQ (playlists.getRenameEditor(), nullptr);
    EXPECT_EQ (item (0).getNode()["name"].toString(), "Untitled");
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Drums", "Ambience", "Untitled" }));
}

TEST_F (PlaylistPanel, AnEmptyOrUnchangedNameWritesNothing)
{
    addRows ({ "Drums", "Ambience" });
    show();
    // Item 1 in display order is "Drums", so the second text is the name it already has.
    for (auto* text : { "", "Drums" })
    {
        rename (1, text);
        EXPECT_EQ (panel->getRenameEditor(), nullptr) << text;
        EXPECT_EQ (shownNames(), juce::StringArray ({ "Ambience", "Drums" })) << text;
        EXPECT_EQ (rowNames(), juce::StringArray ({ "Drums", "Ambience" })) << text;
    }
}

TEST_F (PlaylistPanel, ARenameSortsThePlaylistsCaseInsensitivelyAndStably)
{
    addRows ({ "DRUM", "zeta", "Drum" });
    show();
    // Ignoring case, "DRUM" and "Drum" are equal, so they keep the order of their rows, 1 before
    // 3.
    ASSERT_EQ (shownNames(), juce::StringArray ({ "DRUM", "Drum", "zeta" }));

    // Item 2 is "zeta", which is row 2 in the table. As "aaa" it moves to the front of the
    // display, while the table keeps it in the middle.
    rename (2, "aaa");
    EXPECT_EQ (shownNames(), juce::StringArray ({ "aaa", "DRUM", "Drum" }));
    EXPECT_EQ (rowNames(), juce::StringArray ({ "DRUM", "aaa", "Drum" }));
    EXPECT_EQ (panel->getRenameEditor(), nullptr);
}

TEST_F (PlaylistPanel, TheRenamedPlaylistIsScrolledIntoView)
{
    // Two digits make text order the same as number order. The temporary string lives until the
    // call ends, so the raw pointer stays valid inside addRows.
    for (int i = 0; i < 30; ++i)
        addRows ({ juce::String::formatted ("list %02d", i).toRawUTF8() });
    // A height of 130 is far too small for thirty rows, so the last one starts out of view.
    show (130);
    ASSERT_EQ (panel->getTreeView().getViewport()->getViewPositionY(), 0);

    // "zz last" sorts behind "list 29", which sends the item from the first place to the last.
    rename (0, "zz last");
    ASSERT_EQ (shownNames()[29], "zz last");
    // Passing false gives the position within the scrolled content, the same coordinates as the
    // viewport's view area, so the two rectangles can be compared.
    const auto row = item (29).getItemPosition (false);
    const auto view = panel->getTreeView().getViewport()->getViewArea();
    EXPECT_TRUE (view.contains (row)) << row.toString() << " in " << view.toString();
}

TEST_F (PlaylistPanel, OnlyResultRowDragsHighlightARowAndADropReportsTheNode)
{
    addRows ({ "Drums" });
    auto& playlists = show();
    auto rowComponent = item (0).createItemComponent();
    auto* row = dynamic_cast<QLPlaylistItemComponent*> (rowComponent.get());
    ASSERT_NE (row, nullptr);
    playlists.addAndMakeVisible (*row);

    struct Case { juce::var description; bool taken; };
    // A drag is taken when its description is the plain text "ListboxDrag" or an array that begins
    // with "KVDRAG". The same word as plain text, or later in the array, does not count, and an
    // empty array must be refused without reading its first element.
    const Case cases[] = {
        { "ListboxDrag", true },
        { juce::Array<juce::var> { juce::var ("KVDRAG"), juce::var (3) }, true },
        { "KVDRAG", false },
        { juce::Array<juce::var> { juce::var ("x"), juce::var ("KVDRAG") }, false },
        { juce::Array<juce::var>(), false },
        { "MetadataButton", false },
        { 7, false },
    };
    for (const auto& c : cases)
    {
        const juce::DragAndDropTarget::SourceDetails details (c.description, nullptr, {});
        EXPECT_EQ (row->isInterestedInDragSource (details), c.taken) << juce::JSON::toString (c.description);
    }

    juce::Array<juce::ValueTree> dropped, picked;
    // Drops and picks go to separate lists, so a press that was reported as a drop would show up.
    playlists.playlistDropped = [&] (const juce::ValueTree& node) { dropped.add (node); };
    playlists.playlistSelected = [&] (const juce::ValueTree& node) { picked.add (node); };

    const juce::DragAndDropTarget::SourceDetails drag ("ListboxDrag", nullptr, {});
    row->itemDragEnter (drag);
    EXPECT_TRUE (row->isDragHovering());
    row->itemDropped (drag);
    // The drop has to end the highlight itself, since no exit event is sent here.
    EXPECT_FALSE (row->isDragHovering());
    ASSERT_EQ (dropped.size(), 1);
    // ValueTree equality means the same shared node, not equal properties, so a copy of the node
    // would fail here.
    EXPECT_EQ (dropped[0], item (0).getNode());

    row->mouseDown (browsertest::mouseAt (*row, 5.0f, 5.0f));
    ASSERT_EQ (picked.size(), 1);
    EXPECT_EQ (picked[0]["name"].toString(), "Drums");

    // The popup button opens the menu instead of picking.
    row->mouseDown (browsertest::mouseAt (*row, 5.0f, 5.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (picked.size(), 1);
    // The menu would otherwise stay open after the test.
    qltest::closePopupMenus();
    row->removeFromDesktop();
}

TEST_F (PlaylistPanel, DeletingFromTheRowMenuAsksAndRemovesThePlaylist)
{
    addRows ({ "Drums", "Ambience" });
    auto& playlists = show();
    auto rowComponent = item (1).createItemComponent();
    auto* row = dynamic_cast<QLPlaylistItemComponent*> (rowComponent.get());
    ASSERT_NE (row, nullptr);
    playlists.addAndMakeVisible (*row);

    juce::StringArray entries;
    const auto menu = row->createMenu();
    // A section header is marked by name and an ordinary entry by its id, because
    // handlePlaylistMenu receives the chosen id as its result.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.add ((it.getItem().isSectionHeader ? "header " : juce::String (it.getItem().itemID) + " ") + it.getItem().text);
    EXPECT_EQ (entries, juce::StringArray ({ "header Drums", "1 DELETE PLAYLIST", "2 RENAME PLAYLIST" }));

    QLRecordingAlertPresenter alerts;
    // Declared after the presenter it installs, so it is destroyed first and the presenter
    // outlives its use.
    QLScopedAlertPresenter scoped (alerts);
    alerts.setAnswer (1);   // Cancel
    QLPlaylistComponent::handlePlaylistMenu (*row, QLPlaylistItemComponent::deletePlaylistItem);
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Drums", "Ambience" }));

    alerts.setAnswer (0);
    // A JUCE menu returns 0 when it is dismissed. The presenter would now agree to a deletion, yet
    // the count stays at 1 from the cancelled question.
    QLPlaylistComponent::handlePlaylistMenu (*row, 0);
    EXPECT_EQ (alerts.count(), 1);
    QLPlaylistComponent::handlePlaylistMenu (*row, QLPlaylistItemComponent::deletePlaylistItem);
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Delete Playlist");
    EXPECT_EQ (alerts.alerts()[1].text, "This will delete the Drums Playlist.  Are you sure you want to continue?");
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Ambience" }));
    // This row was made for the deleted playlist, so it leaves the panel and is freed before the
    // tree is read again.
    playlists.removeChildComponent (row);
    rowComponent = nullptr;
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Ambience" }));

    // "RENAME PLAYLIST" opens the editor on the row.
    auto again = item (0).createItemComponent();
    playlists.addAndMakeVisible (*again);
    QLPlaylistComponent::handlePlaylistMenu (dynamic_cast<QLPlaylistItemComponent&> (*again), QLPlaylistItemComponent::renamePlaylistItem);
    ASSERT_NE (playlists.getRenameEditor(), nullptr);
    EXPECT_EQ (playlists.getRenameEditor()->getText(), "Ambience");
    // The text is still "Ambience", so this closes the editor without a new name.
    playlists.commitRename();
}

TEST_F (PlaylistPanel, WithoutADatabaseThePanelIsEmpty)
{
    auto& playlists = show();
    // An invalid tree takes the place of the controller's tree, which leaves no root item and
    // nothing for addPlaylist to add to. The menu still offers its entry.
    playlists.setPlaylistTree ({});
    EXPECT_EQ (playlists.getRootItem(), nullptr);
    playlists.addPlaylist();
    EXPECT_EQ (playlists.getRenameEditor(), nullptr);
    EXPECT_EQ (playlists.getMenuBarNames(), juce::StringArray ({ "Playlists" }));
    juce::StringArray entries;
    const auto menu = playlists.getMenuForIndex (0, "Playlists");
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (entries, juce::StringArray ({ "1 New Playlist" }));
}


namespace
{
/* A panel over a playlist tree of plain nodes (no database listens), with every record the
   panel reports deleted kept in order as "p<recid>" or "f<recid>". */
class PlaylistTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qltest::prepareXServer();
        application = std::make_unique<searchtest::TemporaryApplication>();
        panel.setSize (200, 300);
        // Both signals write to one list, which keeps the order between folders and playlists, and
        // the letter tells them apart.
        panel.folderDeleted.connect ([this] (int recid) { reported.add ("f" + juce::String (recid)); });
        panel.playlistDeleted.connect ([this] (int recid)
        {
            reported.add ("p" + juce::String (recid));
            // The node is still in the tree when its record is reported.
            stillInTree.add (findNode (root, recid).isValid());
        });
    }

    void TearDown() override
    {
        // The panel is a plain member and lives on after TearDown, so it lets go of the tree while
        // the application still exists.
        panel.setPlaylistTree ({});
        application = nullptr;
    }

    // Type "0" makes a playlist and "1" a folder. A ValueTree is a handle to a shared node, so the
    // children become part of this node without being copied.
    static juce::ValueTree node (const char* type, const char* name, int recid, std::initializer_list<juce::ValueTree> children = {})
    {
        juce::ValueTree n (type);
        n.setProperty ("name", name, nullptr);
        n.setProperty ("recid", recid, nullptr);
        for (auto child : children)
            n.appendChild (child, nullptr);
        return n;
    }

    // Searches below the given node, depth first, and never tests the node itself. Looking for 3
    // from the root passes Drums, Foley, Steps and Cloth before it reaches Rustle. An id that is
    // not there gives an invalid tree.
    static juce::ValueTree findNode (const juce::ValueTree& within, int recid)
    {
        for (const auto& child : within)
        {
            if ((int) child["recid"] == recid)
                return child;
            if (auto found = findNode (child, recid); found.isValid())
                return found;
        }
        return {};
    }

    // Lists the direct children and does not go into subfolders.
    static juce::StringArray names (const juce::ValueTree& folder)
    {
        juce::StringArray result;
        for (const auto& child : folder)
            result.add (child["name"].toString());
        return result;
    }

    /* root: Drums (1), Foley folder (10) { Steps (2), Cloth folder (11) { Rustle (3) } }, Rain (4) */
    void showTree()
    {
        root = node ("1", "root", 0, { node ("0", "Drums", 1),
                                       node ("1", "Foley", 10, { node ("0", "Steps", 2), node ("1", "Cloth", 11, { node ("0", "Rustle", 3) }) }),
                                       node ("0", "Rain", 4) });
        panel.setPlaylistTree (root);
    }

    // The parent must already have its sub-items, so the tests open a folder before they ask for
    // what is in it.
    QLPlaylistItem& item (juce::TreeViewItem& parent, int index)
    {
        return *dynamic_cast<QLPlaylistItem*> (parent.getSubItem (index));
    }

    QLPlaylistItem& top (int index)  { return item (*panel.getRootItem(), index); }

    std::unique_ptr<searchtest::TemporaryApplication> application;
    QLPlaylistComponent panel;
    // Shares its nodes with the panel, so the panel's edits can be read here without asking the
    // panel.
    juce::ValueTree root;
    juce::StringArray reported;
    juce::Array<bool> stillInTree;
};
}

TEST_F (PlaylistTree, ANewFolderGoesAfterASelectedPlaylistFirstInASelectedFolderOrFirstUnderTheRoot)
{
    showTree();
    // Nothing is selected yet, so the folder becomes the root's first child and moves Foley from
    // index 1 to 2.
    panel.addFolder();
    EXPECT_EQ (names (root), juce::StringArray ({ "Untitled Folder", "Drums", "Foley", "Rain" }));
    EXPECT_TRUE (root.getChild (0).hasType ("1"));

    auto foley = root.getChild (2);
    top (2).setOpen (true);
    item (top (2), 0).setSelected (true, true);   // Steps
    panel.addFolder();
    // Steps is at index 0 of Foley, so the new folder lands at index 1, inside the same parent as
    // the selected playlist.
    EXPECT_EQ (names (foley), juce::StringArray ({ "Steps", "Untitled Folder", "Cloth" }));

    // The second argument drops the earlier selection, so Foley alone decides the place.
    top (2).setSelected (true, true);   // Foley
    panel.addFolder();
    EXPECT_EQ (names (foley), juce::StringArray ({ "Untitled Folder", "Steps", "Untitled Folder", "Cloth" }));
    EXPECT_EQ (names (root), juce::StringArray ({ "Untitled Folder", "Drums", "Foley", "Rain" }));
}

TEST_F (PlaylistTree, DeletingAFolderWithOneOfItsPlaylistsReportsEverythingInsideOnceThenRemovesTheFolder)
{
    showTree();
    top (1).setOpen (true);
    top (1).setSelected (true, true);           // Foley
    // Passing false adds to the selection. Steps is now selected twice over, by itself and through
    // its folder.
    item (top (1), 0).setSelected (true, false); // Steps, inside Foley
    top (2).setSelected (true, false);           // Rain

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    alerts.setAnswer (1);   // Cancel
    panel.deleteSelectedItems();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Delete Items");
    EXPECT_EQ (alerts.alerts()[0].text, "This will delete the selected items, are you sure you want to continue?");
    EXPECT_TRUE (reported.isEmpty());
    EXPECT_EQ (names (root), juce::StringArray ({ "Drums", "Foley", "Rain" }));

    alerts.setAnswer (0);
    panel.deleteSelectedItems();
    // Contents come before their folder: Steps (2), then Rustle (3) before its folder Cloth (11),
    // then Foley (10), and at last Rain (4). Steps appears once although it was also selected by
    // itself.
    EXPECT_EQ (reported, juce::StringArray ({ "p2", "p3", "f11", "f10", "p4" }));
    EXPECT_EQ (names (root), juce::StringArray ({ "Drums" }));
}

TEST_F (PlaylistTree, DeletePlaylistReportsTheRecordBeforeRemovingTheNodeAndOtherAnswersChangeNothing)
{
    showTree();
    top (1).setOpen (true);
    auto rowComponent = item (top (1), 0).createItemComponent();   // Steps
    auto& row = dynamic_cast<QLPlaylistItemComponent&> (*rowComponent);

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    // Outside a panel the row has no one to answer its menu.
    QLPlaylistComponent::handlePlaylistMenu (row, 1);
    EXPECT_EQ (alerts.count(), 0);

    panel.addAndMakeVisible (row);
    // A dismissed menu and two ids without an entry must not raise a question; the single alert
    // counted below belongs to the cancelled deletion.
    for (int result : { 0, -1, 3 })
        QLPlaylistComponent::handlePlaylistMenu (row, result);
    alerts.setAnswer (1);
    QLPlaylistComponent::handlePlaylistMenu (row, 1);
    EXPECT_EQ (alerts.count(), 1);
    EXPECT_TRUE (reported.isEmpty());
    EXPECT_EQ (names (root.getChild (1)), juce::StringArray ({ "Steps", "Cloth" }));
    EXPECT_EQ (panel.getRenameEditor(), nullptr);

    alerts.setAnswer (0);
    QLPlaylistComponent::handlePlaylistMenu (row, 1);
    EXPECT_EQ (alerts.alerts().back().text, "This will delete the Steps Playlist.  Are you sure you want to continue?");
    EXPECT_EQ (reported, juce::StringArray ({ "p2" }));
    EXPECT_EQ (stillInTree, juce::Array<bool> ({ true }));
    EXPECT_EQ (names (root.getChild (1)), juce::StringArray ({ "Cloth" }));
    // The row is owned by rowComponent, so it leaves the panel before that pointer frees it.
    panel.removeChildComponent (&row);
}

TEST_F (PlaylistTree, ADoubleClickOnAFolderRowLeavesItClosed)
{
    showTree();
    // The panel needs a window of its own, because the clicks go in through its peer.
    panel.addToDesktop (0);
    panel.setVisible (true);
    EXPECT_TRUE (qltest::deliverPostedMessages());
    ASSERT_FALSE (top (1).isOpen());

    auto* peer = panel.getPeer();
    ASSERT_NE (peer, nullptr);
    // The item's position is relative to the tree view; the peer expects window coordinates, which
    // are the panel's own.
    const auto row = panel.getLocalArea (&panel.getTreeView(), top (1).getItemPosition (true)).getCentre().toFloat();
    auto mouse = [&] (bool down)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, row,
                                down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    // A round moves the pointer there with no button held, then presses and releases. Two quick
    // rounds at one point make a double click.
    for (int click = 0; click < 2; ++click)
    {
        mouse (false);
        mouse (true);
        mouse (false);
    }
    EXPECT_TRUE (qltest::deliverPostedMessages());

    // The selection proves that the clicks reached the row; otherwise a closed folder would prove
    // nothing.
    EXPECT_TRUE (top (1).isSelected());
    EXPECT_FALSE (top (1).isOpen());
    panel.removeFromDesktop();
}

} // namespace
