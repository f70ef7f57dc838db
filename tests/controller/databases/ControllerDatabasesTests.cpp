/*
 * Opens libraries by name through the controller and checks what the rest of the program learns of
 * it: signals, result rows, table columns, the remembered name, boxes and log lines. makeLibrary
 * writes each file with a controller of its own, so the tested one finds it closed. The last test
 * runs the start-up script on the shared Lua state and looks at the log and at the Lua stack.
 */
#include "../ControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"

#include <lua.hpp>

namespace
{
struct ControllerDatabases : public qltest::ControllerFixture
{
    qltest::LogCapture log;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };

    /** A library file of that many records in the Databases folder; the writer is closed again. */
    void makeLibrary (const juce::String& name, int records)
    {
        QLSQLiteController library;
        ASSERT_TRUE (library.createDatabase (name, "Music and FX", false).wasOk());

        for (int i = 0; i < records; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            // The index keeps the paths distinct: three records of Effects become
            // /sounds/Effects0.wav to /sounds/Effects2.wav. No such files need to exist.
            record->setString ("/sounds/" + name + juce::String (i) + ".wav", "FilePath");
            record->setString (name + juce::String (i) + ".wav", "Filename");
            // A failed ASSERT leaves only this method; the test goes on with fewer records and
            // fails at its counts too.
            ASSERT_GT (library.addRecord (record, true, 0, false), 0);
        }
    }

    // Counts matching lines since the fixture was built, not since the last call, so expected
    // numbers add up over a test.
    int linesWith (const juce::String& text)
    {
        int n = 0;
        for (auto& line : log.lines())
            if (line.contains (text))
                ++n;
        return n;
    }
};

TEST_F (ControllerDatabases, OpeningALocalLibraryAnnouncesItAndListsEveryRecord)
{
    makeLibrary ("Effects", 3);
    auto& c = attached();

    // Kept as numbers so that whole sequences can be compared; 3 is SQLiteDatabase.
    std::vector<int> selectedTypes;
    int changes = 0;
    boost::signals2::scoped_connection a = c.databaseSelected.connect ([&] (QLDatabaseController*, QLAppController::DatabaseType type)
                                                                       { selectedTypes.push_back ((int) type); });
    boost::signals2::scoped_connection b = c.databaseChanged.connect ([&] { ++changes; });
    const auto refreshesBefore = content.refreshes;

    ASSERT_TRUE (c.openDatabase ("Effects", QLAppController::SQLiteDatabase));

    EXPECT_EQ (linesWith ("Open Database:Effects"), 1);
    EXPECT_EQ (c.getDatabaseType(), QLAppController::SQLiteDatabase);
    EXPECT_EQ (selectedTypes, std::vector<int> { 3 });
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (c.getDatabaseController()->recordCount(), 3);
    EXPECT_EQ (c.getResultsListModel()->getNumRows(), 3);
    EXPECT_GT (content.refreshes, refreshesBefore);
    // The name is remembered in two places, and both have to follow the opening.
    EXPECT_EQ (app->getPreference ("lastOpenedDB"), "Effects");
    EXPECT_EQ (app->v5Prefs.getProperty ("defaultDatabase").toString(), "Effects");
    EXPECT_EQ (alerts.count(), 0);

    // The table takes the library's columns (the fixed ones first, then its fields).
    auto& header = content.table.getHeader();
    juce::StringArray captions;
    // Passing false to both calls makes the index run over hidden columns as well as visible ones.
    for (int i = 0; i < header.getNumColumns (false); ++i)
        captions.add (header.getColumnName (header.getColumnIdOfIndex (i, false)));
    EXPECT_EQ (captions[0], "Mark");
    EXPECT_TRUE (captions.contains ("Description")) << captions.joinIntoString (",");

    auto* fields = app->temp["fieldList"].getArray();
    ASSERT_NE (fields, nullptr);
    EXPECT_TRUE (fields->contains ("Description"));
    EXPECT_TRUE (fields->contains ("Category"));

    // Opening the current library again passes through "no library" (announced with the kind
    // that was closed) and announces it anew.
    ASSERT_TRUE (c.openDatabase ("Effects", QLAppController::SQLiteDatabase));
    // The first opening gave one 3; the second adds one for the closing and one for the library
    // opened anew. databaseChanged fires only for the openings, so it stands at 2.
    EXPECT_EQ (selectedTypes, (std::vector<int> { 3, 3, 3 }));
    EXPECT_EQ (changes, 2);
}

// A library is open before each attempt, so a null controller afterwards shows that the old one
// was closed although nothing took its place. The preferences go on naming the last library that
// did open.
TEST_F (ControllerDatabases, AFailedOpeningLeavesNoLibraryAndAnnouncesNothing)
{
    makeLibrary ("Effects", 2);
    auto& c = attached();
    ASSERT_TRUE (c.openDatabase ("Effects", QLAppController::SQLiteDatabase));
    int changes = 0;
    boost::signals2::scoped_connection b = c.databaseChanged.connect ([&] { ++changes; });

    // A missing file, a name that leaves the Databases folder, and kinds that open nothing.
    const std::pair<const char*, QLAppController::DatabaseType> cases[] = {
        { "Missing", QLAppController::SQLiteDatabase },
        { "../Effects", QLAppController::SQLiteDatabase },
        { "Effects", QLAppController::NoDatabase },
        { "Effects", QLAppController::MySQLDatabase },
    };

    for (auto& [name, type] : cases)
    {
        ASSERT_TRUE (c.openDatabase ("Effects", QLAppController::SQLiteDatabase));
        const auto alertsBefore = alerts.count();
        // Reset only after the reopening, which fires databaseChanged itself.
        changes = 0;

        EXPECT_FALSE (c.openDatabase (name, type)) << name;
        EXPECT_EQ (c.getDatabaseController(), nullptr) << name;
        EXPECT_EQ (changes, 0) << name;
        EXPECT_EQ (app->getPreference ("lastOpenedDB"), "Effects") << name;
        EXPECT_EQ (app->v5Prefs.getProperty ("defaultDatabase").toString(), "Effects") << name;

        // Only the SQLite cases are held to exactly one new box.
        if (type == QLAppController::SQLiteDatabase)
        {
            ASSERT_EQ (alerts.count(), alertsBefore + 1) << name;
            EXPECT_EQ (alerts.alerts().back().title, "Database error");
        }
    }

    // None of the attempts, not even the one with a path in its name, costs the library its file.
    EXPECT_TRUE (support.child ("Databases/Effects.sqlite").existsAsFile());
}

// The script is the Lua module startupscript. The three runs find no module, then one that works,
// then one that raises an error.
TEST_F (ControllerDatabases, TheStartupScriptRunsAndItsFailuresAreOnlyLogged)
{
    auto& c = attached();
    auto* L = QLLua::getInstance()->getLuaState();

    // No module at all: one log line, no box.
    c.runStartupScript();
    EXPECT_EQ (linesWith ("[ ERROR ] 1:"), 1);
    EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("module 'startupscript' not found"));
    // The state is shared, so a value left behind would shift what the next user of the stack
    // reads.
    EXPECT_EQ (lua_gettop (L), 0);

    // require looks in package.preload, so no script file is needed. The global startupRuns lets
    // the test read how often the module ran.
    ASSERT_EQ (QLLua::getInstance()->runString ("package.preload.startupscript = function () startupRuns = (startupRuns or 0) + 1 return 1, 2 end"), 0);
    c.runStartupScript();
    EXPECT_EQ (linesWith ("The start-up script has run"), 1);
    lua_getglobal (L, "startupRuns");
    EXPECT_EQ (lua_tointeger (L, -1), 1);
    lua_settop (L, 0);
    // Still the one line from the missing module: the good run adds none.
    EXPECT_EQ (linesWith ("[ ERROR ] 1:"), 1);

    // require keeps a loaded module, so without clearing package.loaded the failing function would
    // never be called.
    ASSERT_EQ (QLLua::getInstance()->runString ("package.loaded.startupscript = nil "
                             "package.preload.startupscript = function () error ('no server here') end"), 0);
    c.runStartupScript();
    EXPECT_EQ (linesWith ("[ ERROR ] 1:"), 2);
    EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("no server here"));
    EXPECT_EQ (lua_gettop (L), 0);
    EXPECT_EQ (alerts.count(), 0);
}
}
