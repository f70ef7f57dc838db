/*
 * Drives one application controller through the fixture and checks what callers can observe: the
 * reported database type, reactions to posted notifications, field edits, the selected metadata,
 * alerts, and a preference followed while the program runs. Tests that need records call
 * openLibrary first; it fills the shared library pointer and record IDs, and field then reads
 * values back from the library instead of from the table. Selections are made on the content's
 * table, and the controller works from them. Refreshes are measured as differences, since setting
 * up may already have caused some.
 */
#include "../ControllerTestSupport.h"

#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFArray.h"
#include "mysql/handler/MySQLHandler.h"
#include "app/results/QLPreciseDuration.h"
#include "controller/jobs/ScannerTempFolder.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/scanstate/QLScanCrashMarker.h"

namespace qltest
{
/** A library file with three records, open as the current database with every record listed. */
struct ControllerHooks : public ControllerFixture
{
    // Null until openLibrary has run, so field may be called only after it.
    boost::shared_ptr<QLSQLiteController> library;
    // Record IDs in the order of the names given to openLibrary, so ids[1] belongs to rain.wav.
    int ids[3] = {};

    void openLibrary()
    {
        const char* const names[] = { "door.wav", "rain.wav", "wind.wav" };
        openThreeRecordLibrary (library, names, "Category", ids);
    }

    // The index is a position in ids, from 0 to 2, and is not checked; it is neither a record ID
    // nor a table row.
    juce::String field (int index, const char* name)  { return library->getFieldForRecID (ids[index], name); }
};

TEST_F (ControllerHooks, TheDatabaseTypeFollowsTheCurrentController)
{
    auto& c = controller();
    EXPECT_EQ (c.getDatabaseType(), QLAppController::NoDatabase);

    // A list without entries is enough, because the type follows the kind of controller and not
    // what it holds.
    c.setCurrentDatabase (listOf ({}));
    EXPECT_EQ (c.getDatabaseType(), QLAppController::SQLiteDatabase);

    // The handler object alone decides the answer; no connection is opened here first.
    c.setCurrentDatabase (boost::make_shared<MySQLHandler> (MySQLConnection::getInstance()));
    EXPECT_EQ (c.getDatabaseType(), QLAppController::MySQLDatabase);
}

TEST_F (ControllerHooks, DuplicateTagsShowTheFixedBubbleAndMetadataChangesRefresh)
{
    auto& c = attached();
    auto* centre = QLNotificationCenter::getInstance();

    auto record = boost::make_shared<QLCFDictionary>();
    // setString takes the value first and the key second. The value does not appear in the bubble,
    // whose text is fixed.
    record->setString ("anything", "tag");
    centre->postNotification ("DuplicateTag", record, false);
    EXPECT_EQ (c.getBubbleText(), "Some items already tagged(skipping those duplicates)");

    const int before = content.refreshes;
    // This notification carries no record, so the refresh has to work with a null payload.
    centre->postNotification ("MetadataChange", nullptr, false);
    EXPECT_EQ (content.refreshes, before + 1);
}

TEST_F (ControllerHooks, AssigningWritesOnlyEditableFieldsOfTheSelection)
{
    openLibrary();
    auto& c = controller();
    // Row 0 stays outside the selection and serves as the control: its Category must still be Old
    // after the edit.
    content.table.selectRangeOfRows (1, 2);
    const int refreshes = content.refreshes;

    // Names and values pair up by position. Category takes Rain, while Filename is offered
    // renamed.wav and must keep rain.wav. Names that may not be written do not make the call fail,
    // so it still returns true.
    EXPECT_TRUE (c.assignFieldsToSelection ({ "Category", "Filename", "_FilePathHash", "_secret", "" },
                                            { "Rain", "renamed.wav", "x", "y", "z" }));

    EXPECT_EQ (field (0, "Category"), "Old");
    EXPECT_EQ (field (1, "Category"), "Rain");
    EXPECT_EQ (field (2, "Category"), "Rain");
    EXPECT_EQ (field (1, "Filename"), "rain.wav");
    // Two records change but the content refreshes once, for the whole assignment.
    EXPECT_EQ (content.refreshes, refreshes + 1);

    auto& undo = c.getResultsListModel()->getUndoManager();
    ASSERT_TRUE (undo.canUndo());
    // A single undo has to bring back both records, which shows that the assignment is one step
    // and not one per record.
    undo.undo();
    EXPECT_EQ (field (1, "Category"), "Old");
    EXPECT_EQ (field (2, "Category"), "Old");
}

TEST_F (ControllerHooks, AssigningIsRefusedOrEmptyWithoutChangingRecords)
{
    openLibrary();
    auto& c = controller();
    content.table.selectRangeOfRows (0, 2);

    // The last two members are expectations: what the call returns, and by how much the refresh
    // count grows.
    struct Case { const char* name; juce::StringArray names, values; bool restricted; bool result; int refreshes; };
    // Lists of unequal length are refused outright, not cut to the shorter one. Two empty lists do
    // match in length, 0 and 0, so that call succeeds and refreshes once without writing anything.
    // The last case is a valid edit that fails only because the user is restricted.
    const Case cases[] = {
        { "more names than values", { "Category", "Library" }, { "Rain" }, false, false, 0 },
        { "more values than names", { "Category" }, { "Rain", "Extra" }, false, false, 0 },
        { "no names", {}, {}, false, true, 1 },
        { "no edit right", { "Category" }, { "Rain" }, true, false, 0 },
    };

    for (auto& test : cases)
    {
        // Set on each pass, so that one case's restriction does not depend on the case before it.
        c.getUserPermissions()->restricted = test.restricted;
        const int before = content.refreshes;

        EXPECT_EQ (c.assignFieldsToSelection (test.names, test.values), test.result) << test.name;
        EXPECT_EQ (content.refreshes - before, test.refreshes) << test.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (field (i, "Category"), "Old") << test.name;
    }

    // Checked once after the loop, so it also covers the empty assignment, which returns true yet
    // must leave no undo step.
    EXPECT_FALSE (c.getResultsListModel()->getUndoManager().canUndo());
}

TEST_F (ControllerHooks, SelectedMetadataFallsBackToTheLoadedSound)
{
    openLibrary();
    auto& c = controller();

    // With neither a selection nor a loaded sound the answer is null, not an empty array.
    EXPECT_EQ (c.getSelectedMetadata(), nullptr);

    playerAttributes loaded;
    loaded.metadata = boost::make_shared<QLCFDictionary>();
    loaded.metadata->setString ("loaded.wav", "Filename");
    c.setPlayerAttributes (loaded);

    auto alone = c.getSelectedMetadata();
    ASSERT_NE (alone, nullptr);
    ASSERT_EQ (alone->count(), 1);
    EXPECT_EQ (QLCFDictionary ((CFDictionaryRef) CFRetain (alone->getValueAt (0))).getString ("Filename"), "loaded.wav");

    // A selection takes precedence over the loaded sound: two rows give two entries, not three,
    // and entry 1 is rain.wav from row 1.
    content.table.selectRangeOfRows (0, 1);
    auto selected = c.getSelectedMetadata();
    ASSERT_NE (selected, nullptr);
    ASSERT_EQ (selected->count(), 2);
    EXPECT_EQ (QLCFDictionary ((CFDictionaryRef) CFRetain (selected->getValueAt (1))).getString ("Filename"), "rain.wav");
}
TEST_F (ControllerHooks, JobAlertsAreOkBoxesWithTheirTexts)
{
    QLRecordingAlertPresenter alerts;
    // Declared after the presenter it refers to, so it is destroyed before it.
    QLScopedAlertPresenter scoped (alerts);

    QLAppController::showAlertCallback ("MySQL Error", "Unable to init connection");

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "MySQL Error");
    EXPECT_EQ (alerts.alerts()[0].text, "Unable to init connection");
}

TEST_F (ControllerHooks, TheScannerFolderHoldsTheImportMarker)
{
    // The folder and the marker's path are obtained separately and must agree on the name;
    // changing it on one side alone breaks this.
    EXPECT_EQ (getScannerTempFolder().getChildFile ("qlscanner"), QLScanCrashMarker::markerFile());
}
}

namespace qltest
{
TEST_F (ControllerHooks, ThePreciseDurationFlagFollowsItsPreferenceAndServerOverviewsAreEmptyForNow)
{
    // Set before the controller is attached, so the flag's first value has to come from the
    // preference. The change further down comes after attaching and must be followed without
    // attaching again.
    app->extraPrefs.setProperty ("preciseDuration", false, nullptr);
    auto& c = attached();
    EXPECT_FALSE (QLPreciseDuration::isOn());

    app->extraPrefs.setProperty ("preciseDuration", true, nullptr);
    EXPECT_TRUE (QLPreciseDuration::isOn());

    // No server library is current here, and the lookup answers with an empty result.
    EXPECT_TRUE (c.getServerWaveformData ("/sounds/a.wav").isEmpty());
    ASSERT_NE (c.getResultsListModel(), nullptr);
    EXPECT_EQ (c.getResultsListModel()->getTable(), content.getResultsTable());
}
}
