/*
 * Checks how the controller copies selected records into a second library, and how it finds and
 * opens that target. The fixture opens a source library with three records and a target that
 * shares one file path with it; the tests then drive the controller or its panel and read the
 * target back through a handle of their own. The mode and the target's name travel through
 * extraPrefs, not through arguments, so they have to be set before a run. Alerts go to a recorder
 * that the tests count. The last test puts doubles in place of the server connection and handler,
 * so a server target can be opened without a server.
 */
#include "../EditsTestSupport.h"

#include "controller/edits/QLControllerToolPanels.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseComponent.h"

namespace qltest
{
/** The library "Edits" with three records, and the target library "Team" that already holds
    the first of them (its FilePath) with Category "Existing". */
struct ControllerTagToDatabase : public ControllerEdits
{
    QLRecordingAlertPresenter alerts;
    // Declared after alerts, so it is destroyed before the presenter it refers to.
    std::unique_ptr<QLScopedAlertPresenter> scopedAlerts;
    boost::shared_ptr<QLSQLiteController> team;
    int existingID = 0;

    // Called from the test body, not from the constructor. A failing ASSERT_ in here leaves only
    // this function, so the calling test would still go on.
    void openLibraries()
    {
        scopedAlerts = std::make_unique<QLScopedAlertPresenter> (alerts);
        openLibrary (3);

        team = boost::make_shared<QLSQLiteController>();
        ASSERT_TRUE (team->createDatabase ("Team", "Edits", false).wasOk());
        auto record = boost::make_shared<QLCFDictionary>();
        // The shared path is what makes this row count as already present when the first source
        // record is tagged.
        record->setString ("/sounds/s0.wav", "FilePath");
        record->setString ("s0.wav", "Filename");
        record->setString ("Existing", "Category");
        existingID = team->addRecord (record, true, 0, false);
        ASSERT_GT (existingID, 0);

        controller().getDatabaseList (true);
    }

    int teamCount()
    {
        // Queries again for each count, because the controller writes to the library between two
        // calls.
        team->whereAll();
        return team->recordCount();
    }

    // Returns what tagToDatabase() returns: the number of records written, or -1 if the target
    // does not open. Choice 1 updates records that exist, choice 2 skips them.
    int tagSelection (int choice, const juce::String& target = "Team")
    {
        auto& prefs = QLApplication::getInstance()->extraPrefs;
        prefs.setProperty ("spotToDBChoice", choice, nullptr);
        prefs.setProperty ("spotToDBdb", target, nullptr);
        return controller().tagToDatabase (nullptr, controller().getSelectedRecIDs());
    }

    /** A choice row of the panel with the value checked. */
    void checkValue (const juce::String& field, const juce::String& value)
    {
        // A ValueTree is a handle to shared data, so appending to this local variable changes the
        // panel's own rows.
        auto rows = panel().getRows();
        juce::ValueTree row ("item"), choice ("item");
        row.setProperty ("name", field, nullptr);
        choice.setProperty ("name", value, nullptr);
        row.appendChild (choice, nullptr);
        rows.appendChild (row, nullptr);
        // Set last, when the row already hangs in the panel's tree, so that listeners on that tree
        // are told of the change.
        choice.setProperty ("checked", true, nullptr);
    }

    // Dereferences the panel pointer, so the tests show the window before they use this.
    QLSpotToDatabaseComponent& panel()  { return *controller().getToolPanels().spotToDatabasePanel; }
};

TEST_F (ControllerTagToDatabase, TargetsAreTheLocalLibrariesWithoutTheScratchDatabase)
{
    openLibraries();
    auto targets = controller().getTagTargetDatabases();
    ASSERT_NE (targets, nullptr);
    EXPECT_TRUE (targets->contains ("Team"));
    EXPECT_TRUE (targets->contains ("Edits"));
    EXPECT_FALSE (targets->contains ("RAM DB"));

    // A local name that only contains the server marker's letter stays local.
    EXPECT_FALSE (QLAppController::isServerDatabaseName (juce::CharPointer_UTF8 ("\xce\xa9mega")));
    EXPECT_TRUE (QLAppController::isServerDatabaseName (QLAppController::serverDatabaseMarker + "Shared"));
}

// Two source records are selected and Team holds the first. Choice 2 writes only the second, so it
// returns 1 and Team grows from 1 to 2. Choice 1 then finds both in place and updates both, so it
// returns 2 while the count stays at 2.
TEST_F (ControllerTagToDatabase, SkipLeavesAnExistingRecordAndUpdateMergesTheTags)
{
    prepareXServer();
    openLibraries();
    controller().showTagToDatabaseWindow();
    checkValue ("Category", "Project");
    content.table.selectRangeOfRows (0, 1);

    EXPECT_EQ (tagSelection (2), 1);   // Skip if Exists: only the new one is written
    EXPECT_EQ (teamCount(), 2);
    EXPECT_EQ (team->getFieldForRecID (existingID, "Category"), "Existing");

    EXPECT_EQ (tagSelection (1), 2);   // Update Tags if Exists
    EXPECT_EQ (teamCount(), 2);
    EXPECT_EQ (team->getFieldForRecID (existingID, "Category"), "Project");
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (ControllerTagToDatabase, ATargetThatDoesNotOpenIsToldAndNothingIsWritten)
{
    prepareXServer();
    openLibraries();
    controller().showTagToDatabaseWindow();
    content.table.selectRangeOfRows (0, 2);
    LogCapture log;

    // -1 cannot be mistaken for a count of written records. Team keeps the single record that
    // openLibraries() added.
    EXPECT_EQ (tagSelection (1, "No Such Library/.."), -1);

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Unable to open database");
    EXPECT_EQ (alerts.alerts()[0].text, "This shouldn't have happened, but the database:No Such Library/.. could not be opened");
    EXPECT_TRUE (log.contains ("Open DB Error"));
    EXPECT_EQ (teamCount(), 1);
}

TEST_F (ControllerTagToDatabase, NothingSelectedIsToldAndTheWindowKeepsItsEntries)
{
    prepareXServer();
    openLibraries();
    auto& c = controller();

    c.showTagToDatabaseWindow();
    auto* window = c.spotToDBWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Tag to Database");
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (panel().getDatabaseSelector().getText(), QLApplication::getInstance()->extraPrefs["spotToDBdb"].toString());

    checkValue ("Category", "Kept");
    // With no rows selected the run still leaves a notice with a count of 0, besides the alert.
    panel().runTagAction();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Nothing selected");
    EXPECT_EQ (alerts.alerts()[0].text, "Select some records in the main results and try again.");
    EXPECT_EQ (panel().getLastNotice(), "Tagged:0");

    // The call toggles: it hides a visible window and shows a hidden one. The window object stays
    // the same, which is how the checked row survives.
    c.showTagToDatabaseWindow();
    EXPECT_FALSE (window->isVisible());
    c.showTagToDatabaseWindow();
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (c.spotToDBWindow.get(), window);
    auto entries = panel().collectEntries();
    ASSERT_NE (entries, nullptr);
    EXPECT_EQ ((*entries)["Category"], "Kept");

    // The selection count follows the results table.
    content.table.selectRangeOfRows (0, 1);
    // Raised by hand. The count is read straight afterwards, so the panel has to be updated within
    // this call.
    c.selectionChangedSignal();
    EXPECT_EQ (panel().getSelectedCount(), 2);
}
}

#include "mysql/handler/MySQLHandler.h"

namespace
{
/** A connection whose state the test sets. */
class TagTargetConnection : public MySQLConnection
{
public:
    bool isConnected() const override  { return connected; }
    // Public, so the test can drop the link halfway through.
    bool connected = true;
};

/** A server library that remembers the name it was asked to select. */
class TagTargetServer : public MySQLHandler
{
public:
    explicit TagTargetServer (MySQLConnection::Ptr connection) : MySQLHandler (std::move (connection)) {}
    // Reports success without using the connection, so opening a target needs no server.
    juce::Result selectDatabase (const juce::String& name) override
    {
        selected = name;
        return juce::Result::ok();
    }
    // Static because the controller gets its handler from the maker, and when nothing opens there
    // is no instance to ask. It keeps its value until it is cleared.
    static inline juce::String selected;
};
}

namespace qltest
{
TEST_F (ControllerTagToDatabase, AServerTargetOpensOverTheConnectedLinkWithoutItsMarker)
{
    // The raw pointer is kept to change the state later; the shared pointer owns the object.
    auto* connection = new TagTargetConnection();
    MySQLConnection::Ptr shared (connection);
    MySQLConnection::setInstance (shared);
    MySQLHandler::setMaker ([] (MySQLConnection::Ptr c) { return boost::make_shared<TagTargetServer> (c); });
    TagTargetServer::selected = {};

    auto& c = attached();
    juce::String error;
    auto target = c.openTagTarget (QLAppController::serverDatabaseMarker + "Shared", error);
    EXPECT_NE (dynamic_cast<TagTargetServer*> (target.get()), nullptr);
    EXPECT_EQ (TagTargetServer::selected, "Shared");
    EXPECT_TRUE (error.isEmpty());

    // The link is down: nothing opens and nothing is told.
    connection->connected = false;
    // Cleared so that an empty name proves that no selection was made; otherwise "Shared" would
    // remain from the first call.
    TagTargetServer::selected = {};
    EXPECT_EQ (c.openTagTarget (QLAppController::serverDatabaseMarker + "Shared", error), nullptr);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (TagTargetServer::selected.isEmpty());

    // "Ωmega" is a local name: a library file of that name is looked for.
    EXPECT_EQ (dynamic_cast<TagTargetServer*> (c.openTagTarget (juce::CharPointer_UTF8 ("\xce\xa9mega"), error).get()), nullptr);

    // The maker is global and would hand this double to later tests.
    MySQLHandler::setMaker ({});
}
}
