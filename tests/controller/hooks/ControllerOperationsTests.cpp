/*
 * Checks the controller operations that other parts of the program call: transfers, spotting, the
 * selected record IDs and the installed program hooks. The first test runs without a library, so
 * operations must answer with zero, null or false, and a recording chooser counts the folder
 * requests. The second opens three records and compares the selection with the library's IDs. The
 * last one swaps process-wide hooks, so it copies them beforehand and puts them back at the end.
 */
#include "../ControllerTestSupport.h"

#include "app/hooks/QLStartupHooks.h"
#include "app/hooks/TrellisContentHooks.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"

namespace qltest
{
using ControllerOperations = ControllerFixture;

TEST_F (ControllerOperations, WithoutALibraryTheOperationsAnswerEmptyAndTheSpotCommandHandsOnItsRows)
{
    auto& c = attached();
    LogCapture log;
    // Without a transfer folder the transfers ask for one; the answer here is a cancel.
    QLApplication::getInstance()->valuePrefs.setProperty ("xferPath", support.child ("none").getFullPathName(), nullptr);
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);

    EXPECT_EQ (c.transferLoadedSound (true), 0);
    EXPECT_EQ (c.getTagTargetDatabases(), nullptr);
    EXPECT_EQ (c.metadataForSpotItem (juce::ValueTree ("item")), nullptr);
    EXPECT_FALSE (c.removeSelectionFromPlaylist());

    // The content's spot command hands its rows on as a row set, which the transfer empties.
    juce::SparseSet<int> rows;
    // The range is half-open: { 1, 3 } puts rows 1 and 2 in the set.
    rows.addRange ({ 1, 3 });
    c.transferSelection (rows, false);
    EXPECT_TRUE (rows.isEmpty());
    // Read after transferSelection, so that the difference below belongs to spotRows alone.
    const int asked = chooser.count();
    c.spotRows ({ 0, 4 }, true);
    EXPECT_EQ (chooser.count(), asked + 1);
}

TEST_F (ControllerOperations, SelectedRecordIdsAreTheRecordsOfTheSelectedRowsAndNullForNone)
{
    boost::shared_ptr<QLSQLiteController> library;
    int ids[3] {};
    openThreeRecordLibrary (library, { "a.wav", "b.wav", "c.wav" }, "Description", ids);
    auto& c = controller();

    // No selection is reported as null, not as a set without bits.
    EXPECT_EQ (c.getSelectedRecIDs(), nullptr);

    // The table must read its row count before rows can be selected.
    content.table.updateContent();
    content.table.selectRow (0);
    // The last argument keeps the earlier selection; with its default, row 0 would be deselected.
    content.table.selectRow (2, false, false);
    auto selected = c.getSelectedRecIDs();
    ASSERT_NE (selected, nullptr);
    // The bits are numbered by record ID, not by row. A count of two together with the two checks
    // below rules out the middle record.
    EXPECT_EQ (selected->countNumberOfSetBits(), 2);
    EXPECT_TRUE ((*selected)[library->recIDAtIndex (0)]);
    EXPECT_TRUE ((*selected)[library->recIDAtIndex (2)]);

    EXPECT_FALSE (c.isSpotDatabaseActive());
    c.setCurrentDatabase (c.getSpotDatabase());
    // The spot database may be null. Making null current must then leave the answer false, while
    // an existing one must make it true.
    EXPECT_EQ (c.isSpotDatabaseActive(), c.getSpotDatabase() != nullptr);
}
}

namespace qltest
{
TEST_F (ControllerOperations, TheProgramHooksReachTheRecallAndTheDaemonConnection)
{
    // Taken as copies before installProgramHooks replaces the shared hooks, so that the
    // assignments at the end can restore them.
    const auto startup = QLStartupHooks::get();
    const auto contentHooks = TrellisContentHooks::get();
    QLAppController::installProgramHooks();
    attached();
    LogCapture log;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    alerts.setAnswer (1);   // Cancel

    // The recall is observed through its log line, the daemon connection through its alert.
    QLStartupHooks::get().recallSourceFile ("/transfers/boom.wav");
    TrellisContentHooks::get().connectToDaemon();
    EXPECT_TRUE (log.contains ("Recall Source File:/transfers/boom.wav"));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Daemon Connect");

    QLStartupHooks::get() = startup;
    TrellisContentHooks::get() = contentHooks;
}
}
