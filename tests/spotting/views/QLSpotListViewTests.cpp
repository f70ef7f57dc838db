/*
 * Drives a spot list tree view the way a user would, by drops, clicks, menus, renames, added
 * records and transfers, then checks the outcome in the ValueTree, in the SQLite store and in
 * recorded alerts, choosers and spotter calls. SpotViewFixture builds a small list and a view on
 * it; tests hold nodes, look up the row that shows a node, and act on that row or on the view.
 * Preferences, view services and the openness map outlive a single test, so the fixture resets
 * them. TransferViewFixture adds a recording transfer job and a recording spotter, which write
 * their calls into logs the fixture owns.
 */
#include "../spotlists/SpotListTestSupport.h"
#include "ExternalTool.h"
#include "QLFaultInjection.h"

#include "app/preferences/QLApplication.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/notifications/QLNotificationListener.h"
#include "foundation/values/QLCFArray.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/views/QLTreeView.h"

#include <cerrno>
#include <cstdlib>

namespace
{
using spottest::SpotListFixture;
using Details = juce::DragAndDropTarget::SourceDetails;

// Builds the metadata of one sound; "one.wav" gets the path "/sfx/one.wav". An empty umid leaves
// the "_UMID" key out instead of storing an empty text, which is how the tests make a sound that
// can't be matched to an earlier one.
boost::shared_ptr<QLCFDictionary> soundRecord (const juce::String& name, const juce::String& umid, double in, double out)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (name, "Filename");
    record->setString ("/sfx/" + name, "FilePath");
    if (umid.isNotEmpty())
        record->setString (umid, "_UMID");
    record->setDouble (in, "InPoint");
    record->setDouble (out, "OutPoint");
    record->setDouble (1.0, "Pitch");
    return record;
}

// Returns -1 when there is no metrics object, database or statement, or when execute reports an
// error text. A caller that compares with an earlier count plus 4 therefore still fails if the
// database is absent both times, since -1 is not -1 + 4.
int metricRows (const char* table)
{
    auto* metrics = QLMetrics::getInstance();
    auto db = metrics != nullptr ? metrics->getDatabase() : nullptr;
    auto statement = db != nullptr ? db->prepare ("SELECT count(*) FROM " + juce::String (table)) : nullptr;
    return statement != nullptr && statement->execute().isEmpty() ? sqliteRowGetInt (statement->fetchRow(), 0) : -1;
}

// Counts "DuplicateTag" notifications during its own lifetime. The destructor has to unregister
// it, because the tests keep it on the stack and the notification center outlives it.
struct DuplicateListener : public QLNotificationListener
{
    DuplicateListener()  { QLNotificationCenter::getInstance()->addListener (this, "DuplicateTag"); }
    ~DuplicateListener() override  { QLNotificationCenter::getInstance()->removeListener (this); }
    void handleNotification (const juce::String&, CFDictionaryRef) override  { ++heard; }
    int heard = 0;
};

/** A spot list with folders F (items a, b, c), G (item x) and an empty H, in a view on screen. */
struct SpotViewFixture : public SpotListFixture
{
    // Declared ahead of the fixture's other members, so it is set before the constructor body
    // reads the preferences and is released after the others.
    QLApplication::Ptr application = QLApplication::getInstance();

    SpotViewFixture()
    {
        qltest::prepareXServer();
        // A ValueTree is a handle to shared data, so plain assignment would follow later edits.
        // The copy is what the destructor writes back.
        savedPrefs = application->valuePrefs.createCopy();
        f = addFolder (root(), "F");
        for (auto* title : { "a", "b", "c" })
            addItem (f, title);
        g = addFolder (root(), "G");
        addItem (g, "x");
        h = addFolder (root(), "H");

        juce::ValueTree columns ("spottingcolumns");
        for (auto* id : { "Title", "SourcePath", "XferPath", "SuperNote" })
        {
            juce::ValueTree column ("column");
            column.setProperty ("id", id, nullptr);
            column.setProperty ("visible", true, nullptr);
            // Gives Title 160, the two path columns 150 and SuperNote -1. The paint test looks for
            // pixels at positions that depend on these widths, so change both together.
            column.setProperty ("width", juce::String (id) == "Title" ? 160 : (juce::String (id) == "SuperNote" ? -1 : 150), nullptr);
            columns.appendChild (column, nullptr);
        }
        // The view is made once the folders and items exist. Tests that add a folder later call
        // refresh() before they look for its row.
        view = std::make_unique<QLTreeView> (manager->getRoot(), columns);
        view->setBounds (0, 0, 640, 240);
        // The map is reached through a static call and keeps its entries between fixtures; without
        // this, folders opened by an earlier test could start out open here.
        QLSpotManager::opennessMap().clear();
    }

    ~SpotViewFixture() override
    {
        // The view goes first, while the presenters, services and trees it may use are still
        // there.
        view = nullptr;
        // Some tests install lambdas that capture their locals by reference. Those locals are gone
        // when this runs, so the services are put back to their default value.
        QLSpotViewServices::get() = {};
        // Also removes properties that the saved copy lacks, so a key a test has added, such as
        // "daw", does not reach the next test.
        application->valuePrefs.copyPropertiesFrom (savedPrefs, nullptr);
    }

    // Searches depth first and compares nodes by identity, not by content, so two items with equal
    // titles are told apart. Only rows below the starting row are compared: asking for the root
    // node gives null. Don't keep the pointer across a refresh, which makes new rows.
    QLDBTreeItem* rowFor (const juce::ValueTree& tree, juce::TreeViewItem* from = nullptr)
    {
        if (from == nullptr)
            from = view->getRootRow();
        for (int i = 0; i < from->getNumSubItems(); ++i)
        {
            auto* row = dynamic_cast<QLDBTreeItem*> (from->getSubItem (i));
            if (row->getTree() == tree)
                return row;
            if (auto* below = rowFor (tree, row))
                return below;
        }
        return nullptr;
    }

    // Replaces the selection with the given nodes. The direct parent's row is opened first so that
    // the node's own row can be found; for a top-level folder rowFor finds no parent row and the
    // step is skipped. Ancestors further up must already be open. A failed ASSERT here leaves this
    // helper only, and the calling test carries on.
    void select (std::initializer_list<juce::ValueTree> trees)
    {
        view->clearSelectedItems();
        for (const auto& tree : trees)
        {
            if (tree.getParent().isValid())
                if (auto* parentRow = rowFor (tree.getParent()))
                    parentRow->setOpen (true);
            ASSERT_NE (rowFor (tree), nullptr);
            // The second argument keeps the rows selected so far; with true, only the last node of
            // the list would remain selected.
            rowFor (tree)->setSelected (true, false);
        }
    }

    juce::StringArray titles (const juce::ValueTree& folder) const
    {
        juce::StringArray names;
        for (const auto& child : folder)
            names.add (child["title"].toString());
        return names;
    }

    // Makes a row component that belongs to the test, apart from those the tree view creates for
    // itself. Its height comes from spotRowMetrics at the time of the call, so tests that rely on
    // pixel positions set the row height beforehand.
    std::unique_ptr<QLDraggableTreeViewItem> componentFor (const juce::ValueTree& tree, int width = 400)
    {
        auto made = rowFor (tree)->createItemComponent();
        // The made pointer has the base component type; release() hands its ownership over to the
        // pointer of the derived type.
        std::unique_ptr<QLDraggableTreeViewItem> row (dynamic_cast<QLDraggableTreeViewItem*> (made.release()));
        row->setSize (width, spotRowMetrics::getRowHeight());
        return row;
    }

    QLRecordingAlertPresenter alerts;
    // Takes the place of the real alerts while the fixture lives. It is declared after the
    // recorder it refers to, so it is destroyed before it; the chooser pair below follows the same
    // order.
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    juce::ValueTree savedPrefs, f, g, h;
    std::unique_ptr<QLTreeView> view;
};

//==============================================================================
TEST_F (SpotViewFixture, DraggedRowsAreCopiedWithAltMovedInReverseBeforeARowAndInOrderIntoAFolder)
{
    // These handles keep naming the same nodes while the nodes change folder and position, which
    // is why a, b and c can be selected again after the copy.
    const auto a = f.getChild (0), b = f.getChild (1), c = f.getChild (2);
    const Details fromView ("a", view.get(), {});

    select ({ a, b, c });
    // Index -1 means onto the folder itself, and the third argument asks for a copy. The copies
    // land behind x, and the store then holds 1 + 3 = 4 tracks for G.
    view->handleDrop (g, -1, true, view.get(), fromView);
    EXPECT_EQ (titles (f), juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (titles (g), juce::StringArray ({ "x", "a", "b", "c" }));
    EXPECT_EQ (number ("SELECT count(*) FROM tracks WHERE folder_id=" + g["recid"].toString()), 4);

    select ({ a, b, c });
    view->handleDrop (h, 0, false, view.get(), fromView);
    // The outcome equals inserting the rows one after another at index 0: first a, then b a, then
    // c b a.
    EXPECT_EQ (titles (h), juce::StringArray ({ "c", "b", "a" }));
    EXPECT_EQ (f.getNumChildren(), 0);
    EXPECT_EQ (number ("SELECT count(*) FROM tracks WHERE folder_id=" + h["recid"].toString()), 3);

    // Into a folder they keep the order of their rows.
    select ({ h.getChild (0), h.getChild (1), h.getChild (2) });
    view->handleDrop (f, -1, false, view.get(), fromView);
    EXPECT_EQ (titles (f), juce::StringArray ({ "c", "b", "a" }));

    // Into the node itself or below it: nothing moves.
    auto inner = addFolder (g, "Inner");
    view->refresh();
    select ({ g });
    view->handleDrop (inner, -1, false, view.get(), fromView);
    view->handleDrop (g, -1, false, view.get(), fromView);
    // Moving G into its own child would close a loop that hangs on no root, so both parent links
    // are checked.
    EXPECT_EQ (g.getParent(), manager->getRootTree());
    EXPECT_EQ (inner.getParent(), g);
}

TEST_F (SpotViewFixture, DroppedRecordsBecomeItemsInOrderAndADragOutNeedsEveryFile)
{
    auto records = boost::make_shared<QLCFArray>();
    records->append (*soundRecord ("one.wav", "", 0.0, 0.0));
    records->append (*soundRecord ("two.wav", "", 0.0, 0.0));
    // The drop itself carries just the text "KVDRAG" and no source component; the records come
    // from this provider. They keep their array order in front of x, unlike rows moved to an
    // index, which end up reversed.
    view->draggedRecordsProvider = [records] { return records; };
    view->handleDrop (g, 0, false, nullptr, Details ("KVDRAG", nullptr, {}));
    EXPECT_EQ (titles (g), juce::StringArray ({ "one.wav", "two.wav", "x" }));

    qltest::TempFolder sounds;
    const auto present = sounds.child ("here.wav");
    present.replaceWithText ("x");
    f.getChild (0).setProperty ("sourcefile", present.getFullPathName(), nullptr);
    // This path is valid text but no such file exists. One absent file refuses the whole drag, and
    // the list must stay empty instead of holding the one file that is there.
    f.getChild (1).setProperty ("sourcefile", sounds.child ("gone.wav").getFullPathName(), nullptr);

    juce::StringArray files;
    // Starts as true so that the later EXPECT_FALSE proves the call has written to it.
    bool canMove = true;
    select ({ f.getChild (0), f.getChild (1) });
    EXPECT_FALSE (view->shouldDropFilesWhenDraggedExternally (Details ("a", view.get(), {}), files, canMove));
    EXPECT_TRUE (files.isEmpty());

    select ({ f.getChild (0) });
    ASSERT_TRUE (view->shouldDropFilesWhenDraggedExternally (Details ("a", view.get(), {}), files, canMove));
    EXPECT_EQ (files, juce::StringArray (present.getFullPathName()));
    EXPECT_FALSE (canMove);
    // A drag from elsewhere is never turned into files.
    EXPECT_FALSE (view->shouldDropFilesWhenDraggedExternally (Details ("a", nullptr, {}), files, canMove));
}

TEST_F (SpotViewFixture, TheUnsortedFolderIsMadeOnceAndNewFoldersGoNextToTheirReference)
{
    const auto unsorted = view->getOrCreateUnsortedFolder();
    EXPECT_EQ (view->getOrCreateUnsortedFolder(), unsorted);
    // indexOf gives the first match, so this checks that the folder was appended last and also
    // fails if another one with that title stands earlier.
    EXPECT_EQ (titles (manager->getRootTree()).indexOf ("Unsorted Files"), manager->getRootTree().getNumChildren() - 1);
    int count = 0;
    for (const auto& child : manager->getRootTree())
        count += child["title"].toString() == "Unsorted Files" ? 1 : 0;
    EXPECT_EQ (count, 1);

    select ({ f.getChild (1) });
    view->addNewFolder();
    // With an item selected, the new folder goes right behind it in the same folder: b is at 1, so
    // the folder is at 2. With a folder selected, as in the next step, it becomes that folder's
    // first child.
    EXPECT_EQ (titles (f), juce::StringArray ({ "a", "b", "Untitled Folder", "c" }));
    select ({ g });
    view->addNewFolder();
    EXPECT_EQ (titles (g), juce::StringArray ({ "Untitled Folder", "x" }));
    // A record number above 0 shows that the new folder has its identity as soon as it appears in
    // the tree, not after some later save.
    EXPECT_GT ((int) g.getChild (0)["recid"], 0);
    EXPECT_EQ (view->getSelectedTitle(), "Untitled Folder");
}

TEST_F (SpotViewFixture, TheSelectionsTransferredStateIsMixedOrEmptyAndFlagsReachTheStore)
{
    juce::Array<int> states;
    auto connection = view->transferredStateChanged.connect ([&states] (int state) { states.add (state); });

    f.getChild (0).setProperty ("flag", true, nullptr);
    select ({ f.getChild (0), f.getChild (1) });
    // Called directly so the signal is sent now; the test runs no message loop that would deliver
    // the pending update.
    view->handleAsyncUpdate();
    select ({ h });
    view->handleAsyncUpdate();
    view->clearSelectedItems();
    view->handleAsyncUpdate();
    // Item a is flagged and b is not, which gives 2 for mixed. The empty folder H gives 0, and so
    // does an empty selection. The second 0 shows that the signal is sent even when the state has
    // not changed.
    EXPECT_EQ (states, juce::Array<int> ({ 2, 0, 0 }));

    // A folder and one of its items: every item below the folder is set once.
    select ({ f, f.getChild (1) });
    setTransferredFlagForSelection (*view, true);
    EXPECT_EQ (number ("SELECT sum(transferred) FROM tracks WHERE folder_id=" + f["recid"].toString()), 3);
    select ({ f });
    // 1 stands for a selection whose items are all transferred. Selecting the folder alone is
    // enough, as its state comes from the items below it.
    EXPECT_EQ (view->getSelectionTransferredState(), 1);
    // The slot writes into the local array states, while the view lives on until the fixture is
    // destroyed; the link has to end before the array does.
    connection.disconnect();
}

//==============================================================================
TEST_F (SpotViewFixture, DropZonesOfFolderAndItemRows)
{
    // The y values below hold for rows 18 pixels high, and the row components take their height
    // when they are made, so this must come first.
    spotRowMetrics::setRowHeight (18);
    view->getRootRow()->setOpen (true);
    rowFor (f)->setOpen (true);
    auto folderRow = componentFor (f);
    auto itemRow = componentFor (f.getChild (1));
    const auto root = manager->getRootTree();
    const int fIndex = root.indexOf (f);

    // The cases sit on both sides of each border of a folder row: 0 to 4 means before the folder,
    // 5 to 13 into it (index -1), 14 to 17 after it. Before and after name the parent as target,
    // here the root.
    struct Case { int y; juce::ValueTree target; int index; };
    for (const auto& c : { Case { 0, root, fIndex }, Case { 4, root, fIndex }, Case { 5, f, -1 }, Case { 13, f, -1 },
                           Case { 14, root, fIndex + 1 }, Case { 17, root, fIndex + 1 } })
    {
        const auto target = folderRow->dropTargetFor (c.y);
        EXPECT_EQ (target.first, c.target) << c.y;
        EXPECT_EQ (target.second, c.index) << c.y;
    }
    // An item row takes nothing into itself, so it has two zones. Item b is at 1: y = 9 gives 1,
    // in front of it, and y = 10 gives 2, behind it, both in folder F.
    EXPECT_EQ (itemRow->dropTargetFor (9).second, 1);
    EXPECT_EQ (itemRow->dropTargetFor (10).second, 2);
    EXPECT_EQ (itemRow->dropTargetFor (10).first, f);
}

TEST_F (SpotViewFixture, RowsPaintTheirStateAndTheirColumns)
{
    spotRowMetrics::setRowHeight (18);
    rowFor (f)->setOpen (true);
    f.getChild (0).setProperty ("flag", true, nullptr);
    auto done = componentFor (f.getChild (0));
    auto open = componentFor (f.getChild (1));

    for (auto* row : { done.get(), open.get() })
    {
        auto image = row->createComponentSnapshot (row->getLocalBounds());
        // The icon box's corner, outside the waveform glyph.
        const auto pixel = image.getPixelAt (5, 5);
        // The flagged item has the reddish box, the unflagged one the green box. The comparison is
        // exact, so a change of either colour has to be made here too.
        EXPECT_EQ (pixel.getARGB(), row == done.get() ? 0xffe16e6eu : 0xff23d923u);
    }

    // A folder with its own transfer path shows it in red.
    f.setProperty ("xferpath", "/mnt/out", nullptr);
    // The default width of 400 would cut off part of the searched range, which runs from x = 324
    // up to 473.
    auto folder = componentFor (f, 640);
    auto image = folder->createComponentSnapshot (folder->getLocalBounds());
    bool red = false;
    // The range is 150 wide, the width of the transfer path column, and starts after the 150 of
    // the source path column. One strongly red pixel is enough, because the glyphs' exact shape
    // and soft edges depend on the font.
    for (int x = 17 + 157 + 150; x < 17 + 157 + 300 && ! red; ++x)
        for (int y = 2; y < 16 && ! red; ++y)
            red = image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 80;
    EXPECT_TRUE (red);
}

TEST_F (SpotViewFixture, ShiftClickAboveSelectsUpToTheFirstSelectedRowAndPressingKeepsAMultipleSelection)
{
    rowFor (f)->setOpen (true);
    const auto a = f.getChild (0), b = f.getChild (1), c = f.getChild (2);
    select ({ b, c });
    auto rowF = componentFor (f);
    rowF->selectWithModifiers (juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (rowFor (f)->isSelected());
    EXPECT_TRUE (rowFor (a)->isSelected());
    EXPECT_TRUE (rowFor (b)->isSelected());
    // The click on F adds F and a to the selection, b is where the range ends, and c stays
    // selected from before: 4 rows.
    EXPECT_EQ (view->getNumSelectedItems(), 4);

    // Pressing a selected row and dragging keeps the selection; a plain click selects it alone.
    select ({ a, b });
    auto rowA = componentFor (a);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down (mouse, {}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, rowA.get(), rowA.get(),
                                 now, {}, now, 1, false);
    // Pressing must leave both rows selected, since this may be the start of a drag of both.
    // Reducing the selection to the clicked row waits for mouseUp.
    rowA->mouseDown (down);
    EXPECT_EQ (view->getNumSelectedItems(), 2);
    // The last argument says that the mouse was not dragged, which makes press and release a plain
    // click.
    const juce::MouseEvent up (mouse, {}, {}, 1.0f, 0, 0, 0, 0, rowA.get(), rowA.get(), now, {}, now, 1, false);
    rowA->mouseUp (up);
    EXPECT_EQ (view->getNumSelectedItems(), 1);
    EXPECT_TRUE (rowFor (a)->isSelected());
}

TEST_F (SpotViewFixture, RenamingToNothingOrTheSameTitleTouchesNoRow)
{
    rowFor (f)->setOpen (true);
    const auto a = f.getChild (0);
    auto row = componentFor (a);

    for (const auto* text : { "", "a" })
    {
        // Taken before the editor opens. A write of the unchanged title would leave the text
        // right, so the title alone can't show that the store was left alone.
        const int before = changes();
        row->startRename();
        ASSERT_NE (row->getEditor(), nullptr);
        EXPECT_EQ (row->getEditor()->getText(), "a");
        row->getEditor()->setText (text, false);
        row->finishRename();
        EXPECT_EQ (row->getEditor(), nullptr);
        EXPECT_EQ (a["title"].toString(), "a");
        EXPECT_EQ (changes(), before) << text;
    }

    row->startRename();
    row->getEditor()->setText ("take 2", false);
    // Escape drops the typed text. The same text confirmed with Return, below, must reach both the
    // tree and the tracks table.
    row->textEditorEscapeKeyPressed (*row->getEditor());
    EXPECT_EQ (a["title"].toString(), "a");
    row->startRename();
    row->getEditor()->setText ("take 2", false);
    row->textEditorReturnKeyPressed (*row->getEditor());
    EXPECT_EQ (a["title"].toString(), "take 2");
    EXPECT_EQ (value ("SELECT title FROM tracks WHERE id=" + a["recid"].toString()), "take 2");
}

TEST_F (SpotViewFixture, TheContextMenuOffersTheFolderActionsAndMovesByTheManagersFolders)
{
    select ({ f });
    auto row = componentFor (f);
    std::map<int, int> targets;
    // Fills targets with menu entry number to folder record number for the move entries.
    // handleContextMenuResult needs the same map to turn a chosen entry back into a folder.
    const auto menu = row->buildContextMenu (targets);

    std::map<int, juce::String> items;
    // A std::function, because the lambda has to call itself for submenus. Submenu titles come
    // with item number 0, so they are joined under the key -1 instead of overwriting one another.
    std::function<void (const juce::PopupMenu&)> collect = [&] (const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            if (it.getItem().itemID != 0)
                items[it.getItem().itemID] = it.getItem().text;
            else if (it.getItem().subMenu != nullptr)
                items[-1] = items[-1] + it.getItem().text + ";";
            if (it.getItem().subMenu != nullptr)
                collect (*it.getItem().subMenu);
        }
    };
    collect (menu);
    EXPECT_EQ (items[65529], "Sort Folder Contents by Title");
    EXPECT_EQ (items[65530], "Sort Folder Contents by Transferred Flag");
    EXPECT_EQ (items[65533], "Override a Folder's Transfer Path");
    EXPECT_EQ (items[65534], "Clear a Folder's Transfer Path");
    EXPECT_TRUE (items[-1].contains ("Move to..."));
    // A std::map is ordered by key, so begin() is the lowest entry number: the move entries start
    // at 20481.
    EXPECT_EQ (targets.begin()->first, 20481);
    EXPECT_EQ (items[20481].isNotEmpty(), true);

    qltest::TempFolder out;
    // The answer has to be set before the menu action runs, as the recorder replies in place of a
    // dialog.
    chooser.setAnswer ({ out.get() });
    row->handleContextMenuResult (65533, targets);
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Choose the overriden transfer path.");
    EXPECT_EQ (f["xferpath"].toString(), out.get().getFullPathName());
    EXPECT_EQ (value ("SELECT xfer_path FROM folders WHERE id=" + f["recid"].toString()), out.get().getFullPathName());

    // "Move to..." G: F becomes G's child. (The refresh made new rows: the menu's row is new too.)
    select ({ f });
    row = componentFor (f);
    // Searches the map backwards, from G's record number to its entry number; 0 means not found.
    // The map from the first menu still fits after the refresh because it holds record numbers,
    // not rows.
    const int gEntry = [&] { for (auto& [id, recid] : targets) if (recid == (int) g["recid"]) return id; return 0; }();
    ASSERT_NE (gEntry, 0);
    row->handleContextMenuResult (gEntry, targets);
    EXPECT_EQ (number ("SELECT folder_id FROM folders WHERE id=" + f["recid"].toString()), (int) g["recid"]);
}

TEST_F (SpotViewFixture, OpennessComesBackFromTheManagersMapAfterARefresh)
{
    auto inner = addFolder (f, "Inner");
    addItem (inner, "deep");
    view->refresh();
    rowFor (f)->setOpen (true);
    rowFor (inner)->setOpen (true);
    view->refresh();
    // Finding this row at all needs F to be open again as well, so the refresh has restored both
    // levels.
    ASSERT_NE (rowFor (inner), nullptr);
    EXPECT_TRUE (rowFor (inner)->isOpen());

    rowFor (f)->setOpen (false);
    rowFor (f)->setOpen (true);
    ASSERT_NE (rowFor (inner), nullptr);
    EXPECT_TRUE (rowFor (inner)->isOpen());
    // The openness is kept by record number, not by row, which is why it survives rows being made
    // anew.
    EXPECT_TRUE (QLSpotManager::opennessMap()[(juce::int64) (int) inner["recid"]]);
}

TEST_F (SpotViewFixture, ADroppedDirectoryTreeMakesOneFolderPerVisibleDirectory)
{
    qltest::TempFolder disk;
    disk.child ("Rain/Heavy").createDirectory();
    disk.child ("Rain/.cache").createDirectory();
    disk.child ("Rain/notes.txt").replaceWithText ("x");
    disk.child (".hidden").createDirectory();

    // Of the three paths just Rain becomes a folder: .hidden starts with a dot and notes.txt is a
    // file. The same rule holds one level down, where Heavy is kept and .cache and notes.txt are
    // left out.
    rowFor (h)->filesDropped ({ disk.child ("Rain").getFullPathName(), disk.child (".hidden").getFullPathName(),
                                disk.child ("Rain/notes.txt").getFullPathName() }, -1);
    ASSERT_EQ (h.getNumChildren(), 1);
    const auto rain = h.getChild (0);
    EXPECT_EQ (rain["title"].toString(), "Rain");
    EXPECT_EQ (rain["xferpath"].toString(), disk.child ("Rain").getFullPathName());
    ASSERT_EQ (rain.getNumChildren(), 1);
    EXPECT_EQ (rain.getChild (0)["xferpath"].toString(), disk.child ("Rain/Heavy").getFullPathName());
    EXPECT_GT ((int) rain.getChild (0)["recid"], 0);
}

TEST_F (SpotViewFixture, ADoubleClickPlaysTheLocatedFileOrItsAddressAndSaysWhenThereIsNone)
{
    rowFor (g)->setOpen (true);
    const auto x = g.getChild (0);
    juce::Array<playerAttributes> played;
    auto connection = view->spotItemDoubleClicked.connect ([&played] (const playerAttributes& sound, QLSpotItem*) { played.add (sound); });

    juce::String answer;
    // Captures answer by reference, so each step below changes what the lookup returns without
    // installing a new service.
    QLSpotViewServices::get().locateSource = [&answer] (const juce::String&, int) { return answer; };
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                  1.0f, 0, 0, 0, 0, view.get(), view.get(), juce::Time(), {}, juce::Time(), 2, false);

    // Two ways to have no file: the lookup returns nothing, or it returns a path at which no file
    // exists. Both give the same alert and play nothing.
    for (const auto* missing : { "", "/nowhere/x.wav" })
    {
        answer = missing;
        alerts.clear();
        rowFor (x)->itemDoubleClicked (click);
        ASSERT_EQ (alerts.count(), 1);
        EXPECT_EQ (alerts.alerts()[0].title, "File not found error");
        EXPECT_EQ (alerts.alerts()[0].text, "The file cannot be found.");
    }
    EXPECT_TRUE (played.isEmpty());

    // An address is passed on without looking for a file on disk. The sound gets it as url, while
    // sourcePath keeps the item's own path.
    answer = "http://h/x.wav";
    rowFor (x)->itemDoubleClicked (click);
    ASSERT_EQ (played.size(), 1);
    EXPECT_EQ (played[0].sourceType, 1);
    EXPECT_EQ (played[0].currentRecID, (int) x["recid"]);
    EXPECT_EQ (played[0].url, "http://h/x.wav");
    EXPECT_EQ (played[0].sourcePath, "/sfx/x.wav");
    EXPECT_EQ (played[0].itemTree, x);
    connection.disconnect();
}

//==============================================================================
TEST_F (SpotViewFixture, TheSameRegionIsOneItemOtherRegionsAndSoundsWithoutUmidAreAdded)
{
    DuplicateListener duplicates;
    // The metrics may already hold rows from elsewhere, so the test compares with this starting
    // count.
    const int tags = metricRows ("log_tags");
    bool added = false;

    auto first = addSpotItemFromMetadata (soundRecord ("u.wav", "u1", 0.1, 0.5), h, -1, added);
    EXPECT_TRUE (added);
    EXPECT_GT ((int) first["assetrecid"], 0);
    EXPECT_GT ((int) first["recid"], 0);
    // Set here so that the next call can be seen to clear it: adding the same region again returns
    // the existing item, marked as not transferred.
    first.setProperty ("flag", true, nullptr);

    auto again = addSpotItemFromMetadata (soundRecord ("u.wav", "u1", 0.1, 0.5), h, -1, added);
    EXPECT_FALSE (added);
    EXPECT_EQ (again, first);
    EXPECT_FALSE ((bool) first["flag"]);
    EXPECT_EQ (duplicates.heard, 1);
    EXPECT_EQ (h.getNumChildren(), 1);

    // Same sound and in point, but the out point is 0.6 instead of 0.5, so it counts as another
    // region and becomes an item of its own.
    addSpotItemFromMetadata (soundRecord ("u.wav", "u1", 0.1, 0.6), h, -1, added);
    EXPECT_TRUE (added);
    // Without a umid there is nothing to match by, so two identical records give two items.
    // Together with the regions 0.1 to 0.5 and 0.1 to 0.6 that makes 4 children and 4 new log_tags
    // rows; the duplicate adds none.
    for (int i = 0; i < 2; ++i)
    {
        addSpotItemFromMetadata (soundRecord ("n.wav", "", 0.1, 0.5), h, -1, added);
        EXPECT_TRUE (added);
    }
    EXPECT_EQ (h.getNumChildren(), 4);
    EXPECT_EQ (metricRows ("log_tags"), tags + 4);

    // A pitch of 0 plays at the sound's own speed; the caller's error is logged.
    qltest::LogCapture log;
    auto still = soundRecord ("z.wav", "", 0.0, 0.0);
    still->setDouble (0.0, "Pitch");
    auto item = addSpotItemFromMetadata (still, h, 0, added);
    EXPECT_DOUBLE_EQ ((double) item["pitch"], 1.0);
    EXPECT_TRUE (log.contains ("JUCE Assertion"));
    EXPECT_EQ (h.indexOf (item), 0);
}

TEST_F (SpotViewFixture, ResultsGoIntoUnsortedFilesAndThePlayersSoundBringsItsRecord)
{
    std::map<int, boost::shared_ptr<QLCFDictionary>> stored { { 10, soundRecord ("ten.wav", "t10", 0.0, 0.0) },
                                                               { 11, soundRecord ("eleven.wav", "t11", 0.0, 0.0) } };
    auto player = soundRecord ("ten.wav", "t10", 0.2, 0.4);
    auto& services = QLSpotViewServices::get();
    services.resultsSource = [&stored] (juce::TableListBox&)
    {
        QLSpotResultsSource source;
        source.recordIdAt = [] (int row) { return row == 2 ? 99 : 10 + row; };
        // Returns a copy, so what the view writes into a record does not reach stored. Row 2 maps
        // to 99, which is not in the map: the null result must be logged and must not stop the
        // rows before it from being added.
        source.recordFor = [&stored] (int id) { return stored.count (id) > 0 ? boost::make_shared<QLCFDictionary> (*stored[id]) : nullptr; };
        return source;
    };
    services.currentSourceType = [] { return 0u; };
    // Matches the number of row 0, so that row is added from the player's record, with its in
    // point 0.2 and pitch ratio 0.5, and not from the stored one with in point 0.0.
    services.currentRecordId = [] { return 10; };
    services.currentSoundRecord = [player] { return player; };
    services.monitorMatrix = [] { return juce::String ("1,2"); };
    services.pitchRatio = [] { return 0.5f; };

    struct Rows : public juce::TableListBoxModel
    {
        int getNumRows() override  { return 3; }
        void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
        void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    } model;
    juce::TableListBox table ("results", &model);
    table.setMultipleSelectionEnabled (true);
    // The table has to learn its row count from the model first; rows it does not know of yet
    // can't be selected.
    table.updateContent();
    table.selectRangeOfRows (0, 2);

    qltest::LogCapture log;
    // With nothing selected there is no folder to add to, so the sounds go into "Unsorted Files".
    view->clearSelectedItems();
    view->addSpotItemsFromMetadata (table);
    view->addSpotItemsFromMetadata (table);

    int unsortedCount = 0;
    juce::ValueTree unsorted;
    for (const auto& child : manager->getRootTree())
        if (child["title"].toString() == "Unsorted Files")
            unsorted = child, ++unsortedCount;
    EXPECT_EQ (unsortedCount, 1);
    ASSERT_TRUE (unsorted.isValid());
    EXPECT_EQ (titles (unsorted), juce::StringArray ({ "ten.wav", "eleven.wav" }));   // the second run found both again
    EXPECT_TRUE (log.contains ("no record for the results row 2"));

    const auto ten = unsorted.getChild (0);
    EXPECT_NEAR ((double) ten["inpoint"], 0.2, 1e-9);
    EXPECT_DOUBLE_EQ ((double) ten["pitch"], 0.5);
    // The monitor matrix is kept with the asset, not on the tree node, and mduuid is the link
    // between the two.
    auto asset = manager->getAssetMetadata (ten["mduuid"].toString());
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->getString ("_monitormatrix"), "1,2");
}

// Items added on a full disk used to show in the list while spots.sqlite held none of them
// (the log had an SQLite error per statement, the user no word).
TEST_F (SpotViewFixture, ResultsAddedOnAFullDiskAreNotShownAndTheUserIsToldOnce)
{
    auto& services = QLSpotViewServices::get();
    services.resultsSource = [] (juce::TableListBox&)
    {
        QLSpotResultsSource source;
        source.recordIdAt = [] (int row) { return 100 + row; };
        source.recordFor = [] (int id) { return soundRecord ("sound" + juce::String (id) + ".wav", "", 0.0, 0.0); };
        return source;
    };
    services.currentSourceType = [] { return 1u; };
    // Matches none of the numbers 100 to 119, so the player's sound does not stand in for a row.
    services.currentRecordId = [] { return -2; };

    struct Rows : public juce::TableListBoxModel
    {
        int getNumRows() override  { return 20; }
        void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
        void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    } model;
    juce::TableListBox table ("results", &model);
    table.setMultipleSelectionEnabled (true);
    table.updateContent();
    table.selectRow (0);

    // One sound goes in while there is room (it makes the folder the others go into).
    QLRecordingAlertPresenter alerts;
    // From here on alerts go to the local recorder, which hides the fixture's member of the same
    // name; the counts below refer to it.
    QLScopedAlertPresenter presenter (alerts);
    view->clearSelectedItems();
    view->addSpotItemsFromMetadata (table);
    juce::ValueTree unsorted;
    for (const auto& child : manager->getRootTree())
        if (child["title"].toString() == "Unsorted Files")
            unsorted = child;
    ASSERT_TRUE (unsorted.isValid());
    ASSERT_EQ (unsorted.getNumChildren(), 1);
    // Asks the database file through a separate sqlite3 process, which sees committed data only.
    // Counting over the application's own connection could include rows that never reached the
    // file.
    const auto stored = [this] (const char* sql)
    {
        return qltest::runExternalTool ({ "sqlite3", spotsFile().getFullPathName(), sql }).output.trim().getIntValue();
    };
    const int tracks = stored ("SELECT count(*) FROM tracks;"), assets = stored ("SELECT count(*) FROM assets;");

    table.selectRangeOfRows (0, 19);
    {
        // Makes writes below the folder of the spot database fail with ENOSPC until the end of
        // this block.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, spotsFile().getParentDirectory().getFullPathName().toStdString(), 0, -1 });
        view->clearSelectedItems();
        view->addSpotItemsFromMetadata (table);
        // Proves that the fault was really met; otherwise the checks that follow would say nothing
        // about a full disk.
        EXPECT_GT (qlfault::failures(), 0);
    }
    EXPECT_EQ (unsorted.getNumChildren(), 1);
    // Twenty sounds could not be stored, yet the user gets one message for the whole action, and
    // it names the database file.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (spotsFile().getFullPathName())) << alerts.alerts()[0].text;

    EXPECT_EQ (stored ("SELECT count(*) FROM tracks;"), tracks);
    EXPECT_EQ (stored ("SELECT count(*) FROM assets;"), assets);

    // Room again: the same action adds them all.
    view->clearSelectedItems();
    view->addSpotItemsFromMetadata (table);
    // The records have no umid, so the sound of row 0 is added a second time: 1 + 20 = 21. The
    // alert count stays at 1, as this run has nothing to report.
    EXPECT_EQ (unsorted.getNumChildren(), 21);
    EXPECT_EQ (stored ("SELECT count(*) FROM tracks;"), tracks + 20);
    EXPECT_EQ (alerts.count(), 1);
}

//==============================================================================
/** A transfer that records the nodes it is handed, spots each item and can throw. */
struct RecordingTransfer : public QLSpotTransferJob
{
    // Lives outside the job, because the view owns the job and may destroy it before the test
    // looks at what happened.
    struct Log
    {
        juce::StringArray nodes;
        juce::String throwFor;
        int errors = 0;
        juce::File logFile;
    };

    RecordingTransfer (Log& l, QLDAWSpot* s) : log (l), spotter (s) {}

    bool transferNode (juce::ValueTree node, int, std::shared_ptr<QLFileConversion>) override
    {
        const auto title = node["title"].toString();
        // Noted before the throw, so a node that fails still shows up in the list of nodes.
        log.nodes.add (title);
        if (title == log.throwFor)
            throw std::runtime_error ("disk full");
        // The walk starts at a folder, so for a single item it goes over the parent's items and
        // picks out that one: for b it visits a, b and c and spots b.
        forEachSpotItem (node.hasType ("f") ? node : node.getParent(), [this, &node] (juce::ValueTree item)
        {
            if ((node.hasType ("f") || item == node) && spotter != nullptr)
                spotter->spot (item["title"].toString(), 0, 0, 0, 0, 0);
        });
        return true;
    }

    int getErrorCount() const override  { return log.errors; }
    juce::File getLogFile() const override  { return log.logFile; }

    Log& log;
    QLDAWSpot* spotter;
};

struct RecordingSpotter : public QLDAWSpot
{
    // Kept apart from the spotter for the same reason as the transfer's log: the factory hands out
    // a new object that the test does not own.
    struct Calls { juce::StringArray calls; };
    explicit RecordingSpotter (Calls& c) : record (c) {}
    void beginSpotting (int flag) override  { record.calls.add ("begin " + juce::String (flag)); }
    void endSpotting (bool activate) override  { record.calls.add ("end " + juce::String ((int) activate)); }
    int spot (const juce::String& name, int, int, int, int, int) override  { record.calls.add ("spot " + name); return 0; }
    bool canSpot() override  { return true; }
    Calls& record;
};

struct TransferViewFixture : public SpotViewFixture
{
    TransferViewFixture()
    {
        QLDAWSpot::registerSpotter ("RecordingDAW", [this] { return new RecordingSpotter (spotter); });
        // Selects the spotter by the name it was registered under just above.
        application->valuePrefs.setProperty ("daw", "RecordingDAW", nullptr);
        application->valuePrefs.setProperty ("xferPath", destination.get().getFullPathName(), nullptr);
        // Leaves the key unset so that tests start from the default, which is to activate; a test
        // that wants otherwise sets it to false.
        application->valuePrefs.removeProperty ("activateDAW", nullptr);
        log.logFile = destination.child ("Transfer Log.txt");
        QLSpotViewServices::get().makeSpotTransfer = [this] (const juce::File& folder, int total, bool transferOnly, QLDAWSpot* s)
            -> std::unique_ptr<QLSpotTransferJob>
        {
            // Notes a run as "folder total transferOnly", with the flag as 0 or 1.
            runs.add (folder.getFullPathName() + " " + juce::String (total) + " " + juce::String ((int) transferOnly));
            // Writes a real file for each run, so the tests can tell whether the view shows the
            // log and whether it removes it afterwards.
            log.logFile.replaceWithText ("log");
            return std::make_unique<RecordingTransfer> (log, s);
        };
        // Reads the text at once, because the file is gone by the time the transfer call returns.
        QLSpotViewServices::get().showTransferLog = [this] (const juce::File& file) { shownLogs.add (file.loadFileAsString()); };
        view->beforeTransfer = [this] { ++stopped; };
    }

    // The registered factory captures this fixture, so it must not stay registered once the
    // fixture is gone.
    ~TransferViewFixture() override  { QLDAWSpot::registerSpotter ("RecordingDAW", nullptr); }

    qltest::TempFolder destination;
    RecordingSpotter::Calls spotter;
    RecordingTransfer::Log log;
    juce::StringArray runs, shownLogs;
    int stopped = 0;
};

TEST_F (TransferViewFixture, AFolderAndItsItemAreTransferredOnceBetweenBeginAndEnd)
{
    // Item b is selected along with its folder F. It must not be transferred twice, so the nodes
    // handed over are F and x.
    select ({ f, f.getChild (1), g.getChild (0) });
    view->transferAndSpotSelection (false);
    EXPECT_EQ (stopped, 1);
    EXPECT_EQ (log.nodes, juce::StringArray ({ "F", "x" }));
    EXPECT_EQ (spotter.calls, juce::StringArray ({ "begin 0", "spot a", "spot b", "spot c", "spot x", "end 1" }));
    // The total counts folders as well as items: F with a, b and c makes 4, and x makes 5. In the
    // next test G with x makes 2.
    EXPECT_EQ (runs, juce::StringArray (destination.get().getFullPathName() + " 5 0"));
    EXPECT_TRUE (shownLogs.isEmpty());
    EXPECT_FALSE (log.logFile.exists());

    application->valuePrefs.setProperty ("activateDAW", false, nullptr);
    spotter.calls.clear();
    select ({ h });
    view->transferAndSpotSelection (true);
    // An empty folder spots nothing, but begin and end still come as a pair. The 1 is the argument
    // of this call, and the 0 comes from the activateDAW preference.
    EXPECT_EQ (spotter.calls, juce::StringArray ({ "begin 1", "end 0" }));
}

TEST_F (TransferViewFixture, AMissingTransferFolderIsAskedForOnceAndThePreferenceKeepsItsValue)
{
    application->valuePrefs.setProperty ("xferPath", "/nowhere/at/all", nullptr);
    select ({ g });
    view->transferAndSpotSelection (false);
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Invalid Transfer Path.  Please choose your new transfer path.");
    // No answer was set, so the chooser counts as cancelled: no job is made, and beginSpotting
    // must not be called either.
    EXPECT_TRUE (runs.isEmpty());
    EXPECT_TRUE (spotter.calls.isEmpty());

    chooser.setAnswer ({ destination.get() });
    view->transferAndSpotSelection (false);
    EXPECT_EQ (runs, juce::StringArray (destination.get().getFullPathName() + " 2 0"));
    // The chosen folder serves for this run; the stored path stays as it was, for instance for a
    // volume that is not mounted right now.
    EXPECT_EQ (application->valuePrefs["xferPath"].toString(), "/nowhere/at/all");
}

TEST_F (TransferViewFixture, AThrownTextIsShownTheNextRowIsDoneAndCountedErrorsShowTheLog)
{
    log.throwFor = "F";
    // The throw and the error count are separate paths: the exception leads to the alert, the
    // count to the log being shown.
    log.errors = 1;
    select ({ f, g });
    view->transferAndSpotSelection (false);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Transfer Exception");
    EXPECT_EQ (alerts.alerts()[0].text, "An exception was thrown while processing the copies. Reason:disk full");
    // The exception ends the work on F alone; G still gets its turn.
    EXPECT_EQ (log.nodes, juce::StringArray ({ "F", "G" }));
    EXPECT_EQ (shownLogs, juce::StringArray ("log"));
    EXPECT_FALSE (log.logFile.exists());
    // endSpotting has to follow beginSpotting even after an exception, or the spotter would be
    // left in the middle of a session.
    EXPECT_EQ (spotter.calls[spotter.calls.size() - 1], "end 1");
}

//==============================================================================
// Pictures of the view for a reviewer: QL_SPOT_SCREENSHOTS=<folder> writes them there.
TEST_F (SpotViewFixture, Screenshot)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QL_SPOT_SCREENSHOTS", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "QL_SPOT_SCREENSHOTS not set";

    f.getChild (0).setProperty ("flag", true, nullptr);
    f.getChild (1).setProperty ("supernote", "use the second half", nullptr);
    g.setProperty ("xferpath", "/mnt/sfx/G", nullptr);
    application->valuePrefs.setProperty ("xferPath", "/mnt/sfx", nullptr);
    view->refresh();
    rowFor (f)->setOpen (true);
    rowFor (g)->setOpen (true);
    rowFor (f)->getSubItem (1)->setSelected (true, true);

    juce::DocumentWindow window ("Spot list", juce::Colours::darkgrey, 0);
    window.setUsingNativeTitleBar (false);
    view->setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff202020));
    // The window borrows the view, which the fixture's unique_ptr goes on owning;
    // clearContentComponent() below lets go of it before the window is destroyed.
    window.setContentNonOwned (view.get(), false);
    window.setBounds (0, 0, 660, 260);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.isShowing(); }));
    // Runs the message loop for half a second after the window is up, so that it is painted before
    // the picture is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    const auto out = juce::File (folder).getChildFile ("spot-list-view.png");
    // Captures the whole X screen with ImageMagick's import. The exit code is not looked at; the
    // check for the output file below decides.
    std::system (("import -window root " + out.getFullPathName().quoted()).toRawUTF8());
    window.setVisible (false);
    window.clearContentComponent();
    EXPECT_TRUE (out.existsAsFile());
}
}
