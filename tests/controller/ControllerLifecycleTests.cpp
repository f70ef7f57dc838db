/*
 * Follows the controller singleton from creation through initialise() to deletion and checks what
 * each stage leaves in the preferences, the stores and the linked objects. Tests take it from the
 * fixture, bare through controller() or initialised with its content through attached(). Several
 * delete it themselves, because the effects they check happen on destruction, and references to it
 * are dead from then on. ForegroundWatcher is also tested alone, stepped by poll() with a front
 * state the test sets.
 */
#include "ControllerTestSupport.h"

#include "controller/platform/ForegroundWatcher.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/metrics/QLUsageMetrics.h"

namespace qltest
{
using ControllerLifecycle = ControllerFixture;

TEST_F (ControllerLifecycle, IsMadeOnceAndNeverAgainAfterItWasDeleted)
{
    auto* first = QLAppController::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (QLAppController::getInstance(), first);

    QLAppController::deleteInstance();

    LogCapture log;
    EXPECT_EQ (QLAppController::getInstance(), nullptr);
    EXPECT_EQ (QLAppController::getInstanceWithoutCreating(), nullptr);
    // The two refused calls above raise one assertion between them. The capture starts after the
    // deletion, so nothing logged earlier is counted.
    EXPECT_EQ (countAssertions (log), 1);
    EXPECT_EQ (QLAppController::getInstance(), nullptr);
}

TEST_F (ControllerLifecycle, DestroyingStoresTheToolWindowBoundsAndRecordsTheClosingEvent)
{
    auto& c = attached();
    // Runs parallel to `windows`: entry i is the preference key for window i, so both lists must
    // keep the same order.
    const char* keys[] = { "workflowWindow", "spotToDBWindow", "compWindow", "ucsWindow", "metatagWindow", "spellcheckWindow" };
    std::unique_ptr<juce::DocumentWindow>* windows[] = { &c.workflowWindow, &c.spotToDBWindow, &c.compWindow,
                                                         &c.ucsWindow, &c.metatagWindow, &c.spellcheckWindow };

    // Each window gets bounds of its own, so a key stored for the wrong window is noticed: i = 2
    // must come back as "12 22 302 202".
    for (int i = 0; i < 6; ++i)
    {
        *windows[i] = std::make_unique<juce::DocumentWindow> (keys[i], juce::Colours::grey, 0, false);
        (*windows[i])->setBounds (10 + i, 20 + i, 300 + i, 200 + i);
    }

    // Fetched now because the controller, and `c` with it, is gone after the next line.
    const auto analytics = c.getUsageMetrics()->getFile();
    QLAppController::deleteInstance();

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (app->getPreference (keys[i]), juce::String (10 + i) + " " + juce::String (20 + i) + " "
                                                     + juce::String (300 + i) + " " + juce::String (200 + i)) << keys[i];

    QLSQLite store;
    ASSERT_TRUE (store.open (analytics.getFullPathName(), false).isEmpty());
    // Newest first, so the expected "3,2" means that type 3 was the very last row written and type
    // 2 the one before.
    auto statement = store.prepare ("SELECT type FROM log_metrics ORDER BY rowid DESC LIMIT 2");
    ASSERT_NE (statement, nullptr);
    statement->execute();
    juce::StringArray types;
    // An empty row marks the end of the result.
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        types.add (sqliteRowGetString (row, 0));
    EXPECT_EQ (types.joinIntoString (","), "3,2");
}

namespace
{
// The base is a parameter so that the same counter can sit on the local and on the server database
// class; the remaining constructor arguments are passed on to it.
template <typename Base>
struct OrphanCounting : public Base
{
    template <typename... Args>
    explicit OrphanCounting (int& countToBump, Args&&... args) : Base (std::forward<Args> (args)...), count (countToBump) {}
    void removeOrphanTags (QLDatabaseController::SharedStrings fields) override  { ++count; EXPECT_EQ (fields, nullptr); }
    // Refers to the test's own variable, which is read after the controller was deleted; the test
    // keeps no pointer to the database itself.
    int& count;
};
}

TEST_F (ControllerLifecycle, OnlyALocalDatabaseHasItsOrphanTagsRemovedOnDestruction)
{
    struct Case { const char* name; bool local; bool open; int cleanups; };
    // In the last case nothing is opened, so its `local` flag has no effect.
    const Case cases[] = { { "local", true, true, 1 }, { "server", false, true, 0 }, { "none", true, false, 0 } };

    for (auto& c : cases)
    {
        int cleanups = 0;
        // Each pass deletes its controller, and without this permission the next pass would get
        // null.
        QLAppController::permitNewInstance();
        auto& controllerToDelete = controller();

        if (c.open && c.local)
            controllerToDelete.setCurrentDatabase (boost::make_shared<OrphanCounting<QLSQLiteController>> (cleanups));
        else if (c.open)
            controllerToDelete.setCurrentDatabase (boost::make_shared<OrphanCounting<MySQLHandler>> (cleanups, MySQLConnection::getInstance()));

        QLAppController::deleteInstance();
        EXPECT_EQ (cleanups, c.cleanups) << c.name;
    }
}

TEST_F (ControllerLifecycle, InitialisingClearsOnlyThePlayHistoriesWhenAsked)
{
    auto* options = QLDatabaseOptions::getInstance();
    options->createTables ("alpha");
    options->createTables ("beta");
    // Preferences are set before initialise(), which is where they are acted on.
    app->valuePrefs.setProperty ("clearPlayHistoryOnLaunch", true, nullptr);
    app->valuePrefs.setProperty ("clearMarkHistoryOnLaunch", false, nullptr);

    controller().initialise();

    // The play history tables are gone altogether, not just emptied, while the mark histories and
    // the schema table stay.
    EXPECT_EQ (QLDatabaseOptions::getInstance()->getTableNames().joinIntoString (","), "Mark_alpha,Mark_beta,schema");
}

TEST_F (ControllerLifecycle, InitialisingLinksPlayerPreferencesAndScratchDatabases)
{
    // A local of the test body, destroyed before the fixture cleans up. The controller must
    // therefore be deleted inside the body, because its destruction calls closeFiles() on the
    // player.
    TestPlayer player;
    app->valuePrefs.setProperty ("sumToMono", true, nullptr);
    app->setBoolPreference ("loop", true);
    app->setPreference ("orderfield", "Category");

    auto& c = controller();
    c.setPlayer (&player);
    c.initialise();

    // TestPlayer starts with -1, so 1 proves that the preference was passed on.
    EXPECT_EQ (player.monoSum, 1);
    EXPECT_TRUE (ticked (8340));
    // The fallback "unset" tells a preference that was emptied from one that is missing.
    EXPECT_EQ (app->getPreference ("orderfield", "unset"), "");
    EXPECT_NE (c.getRamDatabase(), nullptr);
    EXPECT_NE (c.getSpotDatabase(), nullptr);
    EXPECT_EQ (c.getDatabaseController(), nullptr);
    EXPECT_EQ (c.getRecSettings().getProperty ("recState"), juce::var (0));
    EXPECT_TRUE (c.getRecSettings().getProperty ("getRecordTime").isMethod());
    EXPECT_EQ (c.getUserPermissions(), QLUserPerms::getInstance());

    // Going, the controller unloads its sound (which closes the files of a sound with nothing
    // to play) and then closes the player's files itself.
    QLAppController::deleteInstance();
    EXPECT_EQ (player.closed, 2);
}

TEST_F (ControllerLifecycle, AResultsDragIsResetWhenTheProgramComesBackToTheFront)
{
    auto& c = attached();

    // The call returns the flag's former value and sets it, hence 0 the first time and 1 the
    // second.
    EXPECT_EQ (c.beginResultsDrag(), 0);
    EXPECT_EQ (c.beginResultsDrag(), 1);

    c.getForegroundWatcher()->simulateActivation();
    // Reading 0 here sets the flag again, and that is the 1 the batch case below expects to
    // survive.
    EXPECT_EQ (c.beginResultsDrag(), 0);

    // A batch run keeps the session as it is, and the flag with it.
    c.isBatchRunning = true;
    c.getForegroundWatcher()->simulateActivation();
    EXPECT_EQ (c.beginResultsDrag(), 1);
}

TEST_F (ControllerLifecycle, TheResultsListFollowsTheOpenedDatabase)
{
    auto& c = attached();
    auto* model = c.getResultsListModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getDatabase(), nullptr);

    auto db = listOf ({ 4, 5, 6 });
    c.setCurrentDatabase (db);
    EXPECT_EQ (model->getDatabase(), db.get());
    EXPECT_EQ (model->getNumRows(), 3);

    c.closeDatabase();
    EXPECT_EQ (model->getDatabase(), nullptr);
}

TEST_F (ControllerLifecycle, SavedSearchesGoToTheStore)
{
    auto& c = controller();
    auto tree = c.getSavedSearchesTree();
    ASSERT_TRUE (tree.isValid());

    c.saveSearch ("door slams", juce::JSON::parse ("{\"text\":\"door\"}"));
    // A search without a name is not stored, so the tree ends up with one child.
    c.saveSearch ("", juce::var ("ignored"));

    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getProperty ("source").toString(), "door slams");
}
}

namespace qltest
{
TEST (ForegroundWatcher, FiresOnlyWhenTheProgramComesBackToTheFront)
{
    bool inFront = true;
    int activations = 0;
    ForegroundWatcher watcher ([&activations] { ++activations; }, [&inFront] { return inFront; });
    EXPECT_TRUE (watcher.install());

    // Only a change from false to true counts. The watcher starts in front, so poll 0 adds
    // nothing; polls 3 and 6 are the two returns, and poll 4 merely stays in front.
    const bool states[] = { true, false, false, true, true, false, true };
    const int expected[] = { 0, 0, 0, 1, 1, 1, 2 };

    for (int i = 0; i < 7; ++i)
    {
        inFront = states[i];
        watcher.poll();
        EXPECT_EQ (activations, expected[i]) << "poll " << i;
    }
}

TEST_F (ControllerLifecycle, InitialisingRegistersTheCommandsAndTheNotifications)
{
    juce::ApplicationCommandManager manager;
    auto& c = controller();
    // Handed over before initialise(), so the commands are expected in it as soon as that returns.
    c.setCommandManager (&manager);
    c.initialise();

    ASSERT_NE (manager.getCommandForID (8197), nullptr);
    EXPECT_EQ (manager.getNameOfCommand (8214), "Toggle Play");
    // An exact total: adding or removing a registered command means changing this number as well.
    EXPECT_EQ (manager.getNumCommands(), 90);

    QLAppController::deleteInstance();

    // The deleted controller no longer listens: a later post reaches no one.
    EXPECT_NO_FATAL_FAILURE (QLNotificationCenter::getInstance()->postNotification ("DuplicateTag", nullptr, false));
}
}
