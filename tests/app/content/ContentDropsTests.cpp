/*
 * Checks dragging in both directions. Files dragged in from outside are accepted or refused by the
 * content view and then handed on as a list; rows dragged out of the results table or the transfer
 * history are turned into a list of paths. A test builds the view with make() and reads the
 * outcome from the view's return values or from what the fixture recorded, such as the log, the
 * dropped lists and the notices. An outgoing drag is recognised by two things together, its
 * description and the component it started from, so the refusal checks change one and keep the
 * other.
 */
#include "ContentWiringTestSupport.h"

#include "transfer/views/QLTransferViewer.h"

namespace
{
using DropsFixture = qltest::WiringFixture;

juce::DragAndDropTarget::SourceDetails dragFrom (const juce::String& description, juce::Component* source)
{
    return { description, source, {} };
}

/** A list model that is not the transfer history's. */
struct OtherListModel : public juce::ListBoxModel
{
    // One row lets the list hold a selection, so a refusal comes from its being the wrong list and
    // not from an empty drag.
    int getNumRows() override  { return 1; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
};
}

TEST_F (DropsFixture, DroppedFilesAreTakenByTheirFirstPathAndTheSpotDatabase)
{
    auto& view = make();

    struct Case
    {
        juce::StringArray files;
        bool spotCurrent, interested;
    };
    const Case cases[] = {
        { { "/in/cover.png", "/in/door.wav" }, false, true },   // any files, not for the picture
        { { "/in/cover.png", "/in/door.wav" }, true, false },
        { { "/in/X.LUA", "/in/door.wav" }, true, true },        // a script always
        { { "/in/cover.PNG" }, true, true },                    // one picture always
        { { "/in/session.ptx" }, true, true },
        { { "/in/door.wav" }, true, false },
    };

    for (const auto& c : cases)
    {
        // One view serves all the cases, so its answer has to follow the flag at the time of the
        // call, not at construction.
        spotDatabaseCurrent = c.spotCurrent;
        EXPECT_EQ (view.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",") << " spot " << c.spotCurrent;
    }
}

TEST_F (DropsFixture, ADropIsLoggedByItsFirstPathAndHandsOnTheWholeList)
{
    auto& view = make();
    const juce::StringArray files { "/in/a.wav", "/in/b.wav", "/in/c.lua" };

    view.filesDropped (files, 10, 10);

    EXPECT_TRUE (application.log.contains ("Content:Files Dropped:/in/a.wav"));
    // One drop of three files makes one hand-over, not three; the assertion also guards the index
    // below.
    ASSERT_EQ (wiring.dropped.size(), 1u);
    EXPECT_EQ (wiring.dropped[0], files);
}

TEST_F (DropsFixture, DraggedRowsBecomeCopiesWithSplitCompanionsAndOneNoticeForMissingFiles)
{
    auto& view = make();
    // Only x.L.wav gets a row below. x.R.wav just exists beside it, so the view has to find it by
    // itself.
    const auto left = folder.child ("x.L.wav"), right = folder.child ("x.R.wav"), rain = folder.child ("rain.wav");
    for (auto& file : { left, right, rain })
        writeFile (file);

    // Two of the four rows have no file, which lets one shared notice be told apart from one
    // notice for each missing file.
    listFiles ({ left.getFullPathName(), folder.child ("gone.wav").getFullPathName(), rain.getFullPathName(),
                 folder.child ("gone too.wav").getFullPathName() });
    auto* table = view.getResultsTable();
    table->selectRangeOfRows (0, 3);
    ASSERT_EQ (table->getNumSelectedRows(), 4);

    juce::StringArray files;
    // Starts as true so that the later check proves the call itself wrote false.
    bool canMove = true;
    EXPECT_TRUE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("ListboxDrag", table), files, canMove));

    // The right channel follows its left one directly, ahead of the next row, and the missing rows
    // leave no gap.
    EXPECT_EQ (files, qltest::strings ({ left.getFullPathName(), right.getFullPathName(), rain.getFullPathName() }));
    EXPECT_FALSE (canMove);
    EXPECT_EQ (bubbles, juce::StringArray ("Some files weren't found on disk"));
    // The player is cleared and the drag marked once for the whole drag, although three files go
    // out.
    EXPECT_EQ (playerClears, 1);
    EXPECT_EQ (draggedOutMarks, 1);

    // The same description from anything but the results table drags nothing.
    files.clear();
    EXPECT_FALSE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("ListboxDrag", view.getCountLabel()), files, canMove));
    EXPECT_FALSE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("somethingElse", table), files, canMove));
    EXPECT_TRUE (files.isEmpty());
}

TEST_F (DropsFixture, WithNoSelectionOnlyASoundFromOutsideTheResultsIsDragged)
{
    auto& view = make();
    listFiles ({ folder.child ("a.wav").getFullPathName() });

    // Nothing is selected here, so the current sound is the sole candidate. Its path is not
    // written by the test, yet types 5 to 7 still count it: this list is not filtered by what
    // exists on disk.
    for (const auto& [type, dragged] : std::vector<std::pair<int, bool>> { { 0, false }, { 1, false }, { 5, true }, { 6, true }, { 7, true } })
    {
        currentSound.sourceType = type;
        currentSound.sourcePath = "/elsewhere/take.wav";
        EXPECT_EQ (view.getDraggedResultFiles().size(), dragged ? 1 : 0) << type;
    }
}

TEST_F (DropsFixture, MinimiseOnDragOnlyWhenTheDragHasFiles)
{
    app().valuePrefs.setProperty ("minimizeOnDrag", true, nullptr);
    auto& view = make();
    const auto rain = folder.child ("rain.wav");
    writeFile (rain);
    listFiles ({ folder.child ("gone.wav").getFullPathName(), rain.getFullPathName() });
    auto* table = view.getResultsTable();

    // The content is not on the desktop here: a minimise is seen as the refusal it logs.
    table->selectRow (0);
    juce::StringArray files;
    bool canMove = true;
    // A drag from the results table is still answered with true when no file was found. The return
    // value therefore can't decide the minimise; the file list has to.
    EXPECT_TRUE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("ListboxDrag", table), files, canMove));
    EXPECT_TRUE (files.isEmpty());
    EXPECT_FALSE (application.log.contains ("minimiseWindow"));

    // Selecting row 1 drops the selection of row 0, so exactly one existing file is dragged.
    table->selectRow (1);
    EXPECT_TRUE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("ListboxDrag", table), files, canMove));
    EXPECT_EQ (files.size(), 1);
    EXPECT_TRUE (application.log.contains ("minimiseWindow"));
}

TEST_F (DropsFixture, TransferHistoryRowsDragTheirFilesAndAreMarkedUsed)
{
    auto& view = make();
    const auto left = folder.child ("take.L.wav"), right = folder.child ("take.R.wav");
    writeFile (left);
    writeFile (right);

    QLTransferViewer history;
    history.addTransfer (folder.child ("older.wav").getFullPathName());   // row 1 once the next is added
    history.addTransfer (left.getFullPathName());                         // row 0
    auto& list = history.getListBox();
    list.selectRangeOfRows (0, 1);

    juce::StringArray files;
    bool canMove = true;
    EXPECT_TRUE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("transferViewerDrag", &list), files, canMove));
    // One history row yields two paths, because the split companion is added here too; older.wav
    // was never written and is left out.
    EXPECT_EQ (files, qltest::strings ({ left.getFullPathName(), right.getFullPathName() }));
    EXPECT_FALSE (canMove);
    // The used mark goes to the row whose file was found and not to every selected row.
    EXPECT_TRUE (history.getModel().isUsed (0));
    EXPECT_FALSE (history.getModel().isUsed (1));
    // The missing row is told at the list.
    EXPECT_EQ (view.getDragBubbleText(), "Some files that you tried to drag could no longer be found...");
}

TEST_F (DropsFixture, ATransferHistoryDragOfOnlyMissingFilesOrFromAnotherListDragsNothing)
{
    auto& view = make();
    QLTransferViewer history;
    history.addTransfer (folder.child ("gone.wav").getFullPathName());
    history.getListBox().selectRow (0);

    juce::StringArray files;
    bool canMove = true;
    // Unlike the results table, the history answers false when none of its files exist, but the
    // user still gets the notice.
    EXPECT_FALSE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("transferViewerDrag", &history.getListBox()), files, canMove));
    EXPECT_TRUE (files.isEmpty());
    EXPECT_EQ (view.getDragBubbleText(), "Some files that you tried to drag could no longer be found...");
    ASSERT_NE (view.getBubbleMessage(), nullptr);
    EXPECT_TRUE (view.getBubbleMessage()->isVisible());

    // Another list, or no list at all, is never read as the transfer history.
    OtherListModel otherModel;
    juce::ListBox other ("other", &otherModel);
    other.selectRow (0);
    EXPECT_FALSE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("transferViewerDrag", &other), files, canMove));
    EXPECT_FALSE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("transferViewerDrag", view.getCountLabel()), files, canMove));
    // A drag may come without a source component, so the source has to be tested before it is
    // used.
    EXPECT_FALSE (view.shouldDropFilesWhenDraggedExternally (dragFrom ("transferViewerDrag", nullptr), files, canMove));
    EXPECT_TRUE (files.isEmpty());
}
