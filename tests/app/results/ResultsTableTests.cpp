/*
 * Checks which drags a results list box accepts, which row a drop reports and what image dragged
 * rows get, using a second table that shares the fixture's model and its 100 counted records.
 */
#include "ResultsTestSupport.h"

#include "app/results/QLTableListBox.h"

namespace
{
struct ResultsTable : public qltest::ResultsFixture
{
    QLTableListBox tagTable;

    ResultsTable()
    {
        model->setDataProvider (&provider);
        tagTable.setModel (model.get());
        tagTable.setBounds (0, 0, 400, 400);
        tagTable.setRowHeight (20);
        tagTable.setMultipleSelectionEnabled (true);
        tagTable.getHeader().addColumn ("Filename", 1, 200);
        tagTable.updateContent();
    }

    // Runs before the base destructor resets the model, so the table lets go of it while it still
    // exists.
    ~ResultsTable() override  { tagTable.setModel (nullptr); }

    juce::DragAndDropTarget::SourceDetails drag (const juce::String& description, int y)
    {
        return { description, &tagTable, { 10, y } };
    }
};

TEST_F (ResultsTable, TagDragsAreTakenOnlyWithOneRowSelectedAndReportTheRowUnderThePointer)
{
    std::vector<int> dropped;
    tagTable.tagDroppedOnRow.connect ([&dropped] (int row) { dropped.push_back (row); });
    // The middle of row 5: with 20 pixel rows it spans 100 to 119 below the header, and 110 lies
    // inside.
    const int overRow5 = tagTable.getHeader().getHeight() + 5 * 20 + 10;

    tagTable.selectRangeOfRows (1, 2);
    EXPECT_FALSE (tagTable.isInterestedInDragSource (drag ("TAGDRAG", overRow5)));

    // Selecting a row this way deselects the others, so one row remains of the two.
    tagTable.selectRow (1);
    EXPECT_TRUE (tagTable.isInterestedInDragSource (drag ("TAGDRAG", overRow5)));
    for (auto* other : { "ListboxDrag", "tagdrag", "" })
        EXPECT_FALSE (tagTable.isInterestedInDragSource (drag (other, overRow5))) << other;

    // Dropped without asking for interest first, so itemDropped itself must ignore the second
    // description; the row reported is 5, not the selected 1.
    tagTable.itemDropped (drag ("TAGDRAG", overRow5));
    tagTable.itemDropped (drag ("ListboxDrag", overRow5));
    EXPECT_EQ (dropped, std::vector<int> { 5 });
}

TEST_F (ResultsTable, WithoutADragImageRowsAreDraggedAsATransparentSquare)
{
    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 3 });
    // Distinct non-zero values, so that any write to the offsets would show.
    int x = 7, y = 9;
    const auto snapshot = tagTable.createSnapshotOfRows (rows, x, y).getImage();

    EXPECT_EQ (snapshot.getWidth(), 48);
    EXPECT_EQ (snapshot.getHeight(), 48);
    EXPECT_EQ (snapshot.getPixelAt (24, 24).getAlpha(), 0);
    EXPECT_EQ (x, 7);
    EXPECT_EQ (y, 9);
}
}
