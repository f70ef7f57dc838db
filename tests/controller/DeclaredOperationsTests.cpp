/*
 * Covers controller calls that answer with an empty value or only a log line, then the record IDs
 * that a table selection maps to. The first test needs just an attached controller; the second
 * opens three records, selects rows and compares the returned bits with the library's own IDs.
 */
#include "ControllerTestSupport.h"

namespace qltest
{
using DeclaredOperations = ControllerFixture;

TEST_F (DeclaredOperations, OperationsStillToComeSayInTheLogThatTheyWereAskedForAndAnswerEmpty)
{
    auto& c = attached();
    LogCapture log;

    c.revealRowFile (2);
    EXPECT_TRUE (log.contains ("revealRecordFile not built yet"));
    EXPECT_EQ (c.transferLoadedSound (true), 0);
    EXPECT_EQ (c.getTagTargetDatabases(), nullptr);
    EXPECT_EQ (c.metadataForSpotItem (juce::ValueTree ("item")), nullptr);
    EXPECT_FALSE (c.removeSelectionFromPlaylist());

    // The content's spot command hands its rows on as a row set, which the transfer empties.
    juce::SparseSet<int> rows;
    // A juce::Range leaves out its end, so this holds rows 1 and 2.
    rows.addRange ({ 1, 3 });
    c.transferSelection (rows, false);
    EXPECT_TRUE (rows.isEmpty());
    // Emptied so that the message expected below can only come from spotRows.
    log.clear();
    c.spotRows ({ 0, 4 }, true);
    EXPECT_TRUE (log.contains ("transferSelection not built yet"));
}

TEST_F (DeclaredOperations, SelectedRecordIdsAreTheRecordsOfTheSelectedRowsAndNullForNone)
{
    boost::shared_ptr<QLSQLiteController> library;
    int ids[3] {};
    openThreeRecordLibrary (library, { "a.wav", "b.wav", "c.wav" }, "Description", ids);
    auto& c = controller();

    EXPECT_EQ (c.getSelectedRecIDs(), nullptr);

    content.table.updateContent();
    content.table.selectRow (0);
    // The last false keeps row 0 selected, hence two bits.
    content.table.selectRow (2, false, false);
    auto selected = c.getSelectedRecIDs();
    ASSERT_NE (selected, nullptr);
    EXPECT_EQ (selected->countNumberOfSetBits(), 2);
    EXPECT_TRUE ((*selected)[library->recIDAtIndex (0)]);
    EXPECT_TRUE ((*selected)[library->recIDAtIndex (2)]);

    EXPECT_FALSE (c.isSpotDatabaseActive());
    c.setCurrentDatabase (c.getSpotDatabase());
    EXPECT_EQ (c.isSpotDatabaseActive(), c.getSpotDatabase() != nullptr);
}
}
