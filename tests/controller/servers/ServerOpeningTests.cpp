/*
 * Opens and creates server libraries through the controller with no MySQL server behind it. A
 * connection that claims to be up is made the shared instance, and the maker hands the controller
 * an OpeningTestServer for each opening, which answers from a list of known names. What was
 * created and how often everything was listed is kept in static members, since one test can go
 * through several server objects. The fixture resets them at the start, and the tests compare them
 * with the controller's state, the user's rights, the alerts and the log.
 */
#include "../ControllerTestSupport.h"

#include "mysql/handler/MySQLHandler.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <lua.hpp>

namespace
{
/** A connection that is always up. */
class OpeningTestConnection : public MySQLConnection
{
public:
    // Lets the controller go on to the opening, for which it needs no socket or log-in here.
    bool isConnected() const override  { return true; }
};

/** A server library: selects the names it knows, creates any, and says what was asked of it. */
class OpeningTestServer : public MySQLHandler
{
public:
    explicit OpeningTestServer (MySQLConnection::Ptr connection) : MySQLHandler (std::move (connection)) {}

    // The name changes only on success, so a failed selection leaves the object with the one it
    // had. The error text is what the controller is expected to show.
    juce::Result selectDatabase (const juce::String& name) override
    {
        if (! known.contains (name))
            return juce::Result::fail ("Unknown database '" + name + "'");
        databaseName = name;
        return juce::Result::ok();
    }

    // Notes the request as "New/Music and FX", with "/memory" added for one in memory. Adding the
    // name to the known ones lets the opening that follows the creation select it.
    juce::Result createDatabase (const juce::String& name, const juce::String& templateName, bool inMemory) override
    {
        created.add (name + "/" + templateName + (inMemory ? "/memory" : ""));
        known.add (name);
        return juce::Result::ok();
    }

    juce::String getDatabaseUUID() override  { return "server-" + databaseName; }
    // Two ordinary columns and one with a leading underscore, which the field list must leave out.
    SharedStrings getColumnNames() override
    {
        return boost::make_shared<juce::StringArray> (juce::StringArray { "Filename", "Description", "_FilePathHash" });
    }
    juce::StringArray getCachedFacetNames() override  { return {}; }
    SharedStrings getFacetTableNames() override  { return boost::make_shared<juce::StringArray>(); }
    // Counts the request to list everything and reports no records.
    int whereAll() override  { ++listedAll; return 0; }
    void writeIdentity (const juce::String& identity) override  { identities.add (identity); }

    // Static, as the maker builds a new object for each opening and the tests look at what was
    // asked across them.
    static inline juce::StringArray known, created, identities;
    static inline int listedAll = 0;
};

struct ServerOpening : public qltest::ControllerFixture
{
    qltest::LogCapture log;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    MySQLConnection::Ptr connection { new OpeningTestConnection() };
    // Keeps the server made last, so a test can compare it with the controller's and call it
    // directly.
    boost::shared_ptr<OpeningTestServer> lastServer;

    ServerOpening()
    {
        OpeningTestServer::known = { "Shared", "Other" };
        OpeningTestServer::created.clear();
        OpeningTestServer::identities.clear();
        OpeningTestServer::listedAll = 0;
        MySQLConnection::setInstance (connection);
        // The function captures the fixture, so it must not stay installed after the fixture has
        // gone; the destructor replaces it with an empty one.
        MySQLHandler::setMaker ([this] (MySQLConnection::Ptr c)
        {
            lastServer = boost::make_shared<OpeningTestServer> (c);
            return lastServer;
        });
    }

    ~ServerOpening() override
    {
        lastServer.reset();
        MySQLHandler::setMaker ({});
        // The Lua state is shared between tests, and a getPermissions left in it would decide the
        // rights of the next one.
        QLLua::getInstance()->runString ("getPermissions = nil");
    }

    int linesStartingWith (const juce::String& start)
    {
        int n = 0;
        for (auto& line : log.lines())
            n += line.startsWith (start) ? 1 : 0;
        return n;
    }
};

TEST_F (ServerOpening, AServerLibraryOpensRestrictedWithTheUploadFlagAndNoListUntilASearch)
{
    app->valuePrefs.setProperty ("uploadWaveforms", false, nullptr);
    // The script denies full access and returns an entry as its second value. By putting db into
    // that entry it shows later which library name it was called with. A result of 0 means that
    // the chunk ran without an error.
    ASSERT_EQ (QLLua::getInstance()->runString ("function getPermissions (db, user) "
                                                "  return false, { editRecords = true, asked = db } end"), 0);
    auto& c = attached();
    auto perms = c.getUserPermissions();
    ASSERT_NE (perms, nullptr);

    ASSERT_TRUE (c.openDatabase ("Shared", QLAppController::MySQLDatabase));

    ASSERT_NE (lastServer, nullptr);
    // The controller must use the very object the maker returned, not another made on the way.
    EXPECT_EQ (c.getDatabaseController(), lastServer);
    EXPECT_EQ (c.getDatabaseType(), QLAppController::MySQLDatabase);
    EXPECT_FALSE (lastServer->getUploadWaveforms());
    EXPECT_EQ (OpeningTestServer::listedAll, 0);        // a server library waits for a search
    EXPECT_TRUE (perms->restricted);
    EXPECT_FALSE (perms->librarianAccess);
    EXPECT_EQ (perms->currentEntry.getProperty ("asked", {}).toString(), "Shared");
    EXPECT_EQ (app->getPreference ("lastOpenedDB"), "Shared");

    // The internal columns stay out of the field list the views offer.
    const auto* fields = app->temp["fieldList"].getArray();
    ASSERT_NE (fields, nullptr);
    // Three columns less "_FilePathHash" leave two.
    EXPECT_EQ (fields->size(), 2);
    EXPECT_FALSE (fields->contains ("_FilePathHash"));

    // Errors the server reports later are shown as the server's.
    lastServer->serverError ("Lost connection to MySQL server");
    // A count of one also shows that the opening itself raised no alert.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "MySQL Error");
    EXPECT_EQ (alerts.alerts()[0].text, "Lost connection to MySQL server");

    // A local library afterwards lifts the restriction and grants full access again.
    ASSERT_TRUE (c.createDatabase ("Local", "Music and FX", QLAppController::SQLiteDatabase));
    EXPECT_FALSE (perms->restricted);
    EXPECT_TRUE (perms->librarianAccess);
}

TEST_F (ServerOpening, ThePermissionTableNamesTheEntryAndTheScriptIsThenNotAsked)
{
    // The flag is a witness: the function sets it when called, so its value at the end tells
    // whether the script was asked at all.
    ASSERT_EQ (QLLua::getInstance()->runString ("scriptAsked = false "
                                                "function getPermissions (db, user) scriptAsked = true return true, {} end"), 0);
    auto& c = attached();
    auto perms = c.getUserPermissions();
    juce::NamedValueSet table;
    // A juce::var holding an object shares it when copied and compares by identity, so the
    // equality below means this very entry was selected and not one with the same content.
    auto entry = juce::var (new juce::DynamicObject());
    entry.getDynamicObject()->setProperty ("scanSounds", true);
    table.set ("Shared", entry);
    perms->setDatabaseEntries (table);

    ASSERT_TRUE (c.openDatabase ("Shared", QLAppController::MySQLDatabase));
    EXPECT_EQ (perms->currentEntry, entry);

    // A library the table does not name gets no entry.
    ASSERT_TRUE (c.openDatabase ("Other", QLAppController::MySQLDatabase));
    EXPECT_TRUE (perms->currentEntry.isVoid());

    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "scriptAsked");
    EXPECT_FALSE (lua_toboolean (L, -1));
    // Empties the stack, as the state is used by others after this test.
    lua_settop (L, 0);
}

TEST_F (ServerOpening, AFailedOrImpossibleServerOpeningLeavesNoLibrary)
{
    auto& c = attached();

    // "Missing" is not among the known names, so selectDatabase() fails and its text reaches the
    // alert.
    EXPECT_FALSE (c.openDatabase ("Missing", QLAppController::MySQLDatabase));
    EXPECT_EQ (c.getDatabaseController(), nullptr);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Database error");
    EXPECT_EQ (alerts.alerts()[0].text, "Unknown database 'Missing'");

    // Without a server controller in the program nothing opens and nothing asserts.
    MySQLHandler::setMaker ({});
    // Assertions logged before this point are counted first, so only those of the next two calls
    // would show.
    const auto before = qltest::countAssertions (log);
    EXPECT_FALSE (c.openDatabase ("Shared", QLAppController::MySQLDatabase));
    EXPECT_FALSE (c.createDatabase ("New", "Music and FX", QLAppController::MySQLDatabase));
    EXPECT_EQ (c.getDatabaseController(), nullptr);
    EXPECT_EQ (qltest::countAssertions (log), before);
    // Still the one alert from "Missing": the two later refusals show no box.
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (ServerOpening, CreatingAServerLibraryBuildsItOnTheServerAndOpensIt)
{
    auto& c = attached();
    ASSERT_TRUE (c.createDatabase ("New", "Music and FX", QLAppController::MySQLDatabase));

    // The plain entry without "/memory" shows that the library was not asked for in memory.
    EXPECT_EQ (OpeningTestServer::created, juce::StringArray ("New/Music and FX"));
    ASSERT_NE (c.getDatabaseController(), nullptr);
    EXPECT_EQ (c.getDatabaseController()->getDatabaseName(), "New");
    EXPECT_EQ (c.getDatabaseType(), QLAppController::MySQLDatabase);
    // createDatabase() opens the new library by itself, and does so once.
    EXPECT_EQ (linesStartingWith ("Open Database:New"), 1);
}
}
