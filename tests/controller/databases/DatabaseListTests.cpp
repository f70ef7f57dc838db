/*
 * Checks how the app controller builds its list of libraries from server names and local files,
 * which of them it offers for scanning, and how Lua calls and daemon connections report a server's
 * answer. A scripted connection and handler take the server's place through the static hooks
 * setInstance and setMaker. Tests put files, saved order and server in place first, then ask for
 * the list with true, which builds it; false only hands back the list already held. The same names
 * are also read from app->temp["dbList"], whose order can differ.
 */
#include "../ControllerTestSupport.h"

#include "mysql/handler/MySQLHandler.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <lua.hpp>

namespace
{
/** A server connection the tests connect or refuse. */
class TestServerConnection : public MySQLConnection
{
public:
    bool isConnected() const override  { return connected; }
    // The returned text is the error, so an empty refusal means success. With refusal "Access
    // denied", connected becomes false and that text goes back to the caller. The arguments are
    // recorded either way, except the fourth, which is ignored.
    juce::String connect (const juce::String& host, const juce::String& user,
                          const juce::String& password, const juce::String&) override
    {
        lastHost = host; lastUser = user; lastPassword = password;
        connected = refusal.isEmpty();
        return refusal;
    }

    bool connected = false;
    juce::String refusal, lastHost, lastUser, lastPassword;
};

/** A server controller that only names its libraries. */
class TestServerHandler : public MySQLHandler
{
public:
    TestServerHandler (MySQLConnection::Ptr connection, juce::StringArray libraries)
        : MySQLHandler (std::move (connection)), names (std::move (libraries)) {}
    juce::StringArray getDatabaseNames() override  { return names; }
    juce::StringArray names;
};

struct DatabaseList : public qltest::ControllerFixture
{
    qltest::LogCapture log;
    QLRecordingAlertPresenter alerts;
    // Declared after alerts because it refers to it: members are destroyed in reverse order, so
    // the scope ends while the presenter still exists.
    QLScopedAlertPresenter alertScope { alerts };
    // The fixture keeps its own reference, so tests can set refusal and read the last arguments
    // after passing the raw pointer to setInstance.
    juce::ReferenceCountedObjectPtr<TestServerConnection> server { new TestServerConnection() };

    ~DatabaseList() override
    {
        // The maker is static and would otherwise carry this test's libraries into the next one.
        MySQLHandler::setMaker ({});
        // In tests that saved no order the lookup gives an invalid tree, and removing that changes
        // nothing.
        app->v5Prefs.removeChild (app->v5Prefs.getChildWithName ("dbOrder"), nullptr);
    }

    // The content is a dummy, so tests using these files can depend on names only. A failed
    // ASSERT_TRUE leaves this helper, not the calling test.
    void makeFiles (std::initializer_list<const char*> names)
    {
        auto folder = QLSQLiteController::getDatabasesFolder();
        folder.createDirectory();
        for (auto* name : names)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    }

    // Sets connected directly, so no connect call is needed before the list is built. The maker
    // captures the names by value because it runs after this function has returned.
    void serveLibraries (juce::StringArray names)
    {
        server->connected = true;
        MySQLConnection::setInstance (server.get());
        MySQLHandler::setMaker ([names] (MySQLConnection::Ptr connection)
                                { return boost::make_shared<TestServerHandler> (connection, names); });
    }

    // A missing or non-array value gives the same empty string as an empty array; a test that must
    // tell them apart checks isArray itself.
    juce::String dbList()
    {
        juce::StringArray names;
        if (auto* list = app->temp["dbList"].getArray())
            for (auto& name : *list)
                names.add (name.toString());
        return names.joinIntoString (",");
    }

    /** Runs a chunk in the main Lua state and answers the global "answer" as text. */
    static juce::String luaAnswer (const char* chunk)
    {
        auto* L = QLLua::getInstance()->getLuaState();
        EXPECT_EQ (luaL_dostring (L, chunk), 0) << lua_tostring (L, -1);
        // Converting inside Lua gives text for every kind of result: true becomes "true" and nil
        // becomes "nil".
        EXPECT_EQ (luaL_dostring (L, "answer = tostring (answer)"), 0);
        lua_getglobal (L, "answer");
        const char* raw = lua_tostring (L, -1);
        // The string is copied before the stack is cleared, since Lua guarantees the raw pointer
        // only while the value is still reachable.
        const juce::String text (juce::CharPointer_UTF8 (raw != nullptr ? raw : ""));
        lua_settop (L, 0);
        return text;
    }
};

TEST_F (DatabaseList, WithNoServerAndNoFilesTheListIsEmpty)
{
    auto& c = attached();
    EXPECT_EQ (c.getDatabaseList (false), nullptr);

    const auto list = c.getDatabaseList (true);
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->isEmpty());
    ASSERT_TRUE (app->temp["dbList"].isArray());
    EXPECT_EQ (app->temp["dbList"].size(), 0);
    // Compares the object, not its content: false returns the very list that true has just built.
    EXPECT_EQ (c.getDatabaseList (false), list);
}

// A library made after the list was read joins it at once, in the list the order page reads
// too ("dbList"), and the menus hear of it; the first library of a first run and a later one.
TEST_F (DatabaseList, ALibraryMadeAfterTheListWasReadJoinsIt)
{
    auto& c = attached();
    ASSERT_TRUE (c.getDatabaseList (true)->isEmpty());
    int announced = 0;
    auto connection = c.databaseOrderChanged.connect ([&] { ++announced; });

    ASSERT_TRUE (c.createDatabase ("First", "Music and FX", QLAppController::SQLiteDatabase));
    EXPECT_EQ (dbList(), "First");
    // Asking with false shows that createDatabase updated the held list, without a rebuild.
    EXPECT_EQ (c.getDatabaseList (false)->joinIntoString (","), "First");
    EXPECT_EQ (announced, 1);

    ASSERT_TRUE (c.createDatabase ("Second", "Music and FX", QLAppController::SQLiteDatabase));
    EXPECT_TRUE (c.getDatabaseList (false)->contains ("First") && c.getDatabaseList (false)->contains ("Second"))
        << c.getDatabaseList (false)->joinIntoString (",");
    EXPECT_EQ (app->temp["dbList"].size(), 2);
    EXPECT_EQ (announced, 2);
    // The slot refers to the local counter, so it must not stay connected once the test returns.
    connection.disconnect();
}

TEST_F (DatabaseList, LocalFilesFollowTheSavedOrderInTheListAndFolderOrderInDbList)
{
    makeFiles ({ "beta.sqlite", "alpha.sqlite", "zed.sqlite", "notes.txt", "gamma.sqlite" });
    juce::ValueTree order ("dbOrder");
    for (auto* name : { "zed", "beta" })
        order.appendChild (juce::ValueTree ("item", { { "source", name } }), nullptr);
    app->v5Prefs.appendChild (order, nullptr);

    auto& c = attached();
    // The saved names come first, zed then beta, and the files without a saved place follow.
    // notes.txt is left out for its extension.
    EXPECT_EQ (c.getDatabaseList (true)->joinIntoString (","), "zed,beta,alpha,gamma");

    // Directory order depends on the file system, so the expected text comes from a scan made here
    // instead of a fixed string.
    juce::StringArray found;
    for (const auto& entry : juce::RangedDirectoryIterator (QLSQLiteController::getDatabasesFolder(), false,
                                                            "*.sqlite", juce::File::findFiles))
        found.add (entry.getFile().getFileNameWithoutExtension());
    EXPECT_EQ (dbList(), found.joinIntoString (","));
}

TEST_F (DatabaseList, ServerLibrariesAreMarkedAndListedBeforeLocalFilesOfTheSameName)
{
    makeFiles ({ "x.sqlite" });
    serveLibraries ({ "x", "y" });

    auto& c = attached();
    const auto marker = QLAppController::serverDatabaseMarker;
    EXPECT_EQ (c.getDatabaseList (true)->joinIntoString ("|"), marker + "x|" + marker + "y|x");
    EXPECT_EQ (dbList(), marker + "x," + marker + "y,x");

    // A restricted user sees only the server libraries the permission table names.
    auto perms = QLUserPerms::getInstance();
    // The change shows once the list is built again with true. The table names only y, so the
    // server's x drops out while the local x stays.
    perms->restricted = true;
    juce::NamedValueSet table;
    table.set ("y", true);
    perms->setDatabaseEntries (table);
    EXPECT_EQ (c.getDatabaseList (true)->joinIntoString ("|"), marker + "y|x");
}

TEST_F (DatabaseList, ScansGoIntoLocalLibrariesAndServerOnesWhoseEntryGrantsTheScan)
{
    const juce::String omega (juce::CharPointer_UTF8 ("\xce\xa9"));
    makeFiles ({ "RAM DB.sqlite", "local.sqlite", (omega + "mega.sqlite").toRawUTF8() });
    serveLibraries ({ "granted", "refused", "absent" });

    auto& c = attached();
    EXPECT_EQ (c.getScanTargetDatabases(), nullptr);   // no list made yet
    c.getDatabaseList (true);

    const auto marker = QLAppController::serverDatabaseMarker;
    auto perms = QLUserPerms::getInstance();
    // Builds a permission entry as an object; the var owns it by reference count.
    auto entry = [] (bool scan)
    {
        auto e = juce::var (new juce::DynamicObject());
        e.getDynamicObject()->setProperty ("scanSounds", scan);
        return e;
    };
    juce::NamedValueSet table;
    table.set ("granted", entry (true));
    table.set ("refused", entry (false));
    // Set after the list was built and with no rebuild, so the targets below show that entries are
    // consulted when targets are requested.
    perms->setDatabaseEntries (table);

    auto targets = c.getScanTargetDatabases();
    ASSERT_NE (targets, nullptr);
    EXPECT_FALSE (targets->contains ("RAM DB"));
    EXPECT_TRUE (targets->contains ("local"));
    EXPECT_TRUE (targets->contains (omega + "mega"));   // no marker without its space
    EXPECT_TRUE (targets->contains (marker + "granted"));
    EXPECT_FALSE (targets->contains (marker + "refused"));
    EXPECT_FALSE (targets->contains (marker + "absent"));

    // This overrides the table: "refused" passes despite its false entry and "absent" without
    // having one. "RAM DB" stays out regardless.
    perms->unrestricted = true;
    targets = c.getScanTargetDatabases();
    ASSERT_NE (targets, nullptr);
    EXPECT_TRUE (targets->contains (marker + "refused"));
    EXPECT_TRUE (targets->contains (marker + "absent"));
    EXPECT_FALSE (targets->contains ("RAM DB"));
}

TEST_F (DatabaseList, OnlyTheMarkerWithItsSpaceMakesAServerName)
{
    const juce::String omega (juce::CharPointer_UTF8 ("\xce\xa9"));
    EXPECT_EQ (QLAppController::serverDatabaseMarker, omega + " ");
    EXPECT_TRUE (QLAppController::isServerDatabaseName (omega + " x"));
    // Starting with the same letter is not enough, so a local file with such a name is still
    // treated as local.
    EXPECT_FALSE (QLAppController::isServerDatabaseName (omega + "mega"));
    EXPECT_FALSE (QLAppController::isServerDatabaseName ("x"));
}

TEST_F (DatabaseList, AMissingStartupScriptIsOnlyLogged)
{
    auto& c = attached();
    c.runStartupScript();

    int errors = 0;
    for (auto& line : log.lines())
        if (line.startsWith ("[ ERROR ] 1:") && line.contains ("startupscript"))
            ++errors;
    EXPECT_EQ (errors, 1);
    EXPECT_EQ (alerts.count(), 0);
    // The Lua state is shared, so a failed script must leave nothing on its stack.
    EXPECT_EQ (lua_gettop (QLLua::getInstance()->getLuaState()), 0);
}

TEST_F (DatabaseList, TheStartupFunctionsCheckTheirArgumentsAndReportTheConnection)
{
    auto& c = attached();
    c.runStartupScript();

    // pcall puts the error message in e. Matching only the end allows for a position that Lua may
    // place in front of the text.
    EXPECT_TRUE (luaAnswer ("local ok, e = pcall (openServerDatabase, 'a', 'b'); answer = e")
                     .endsWith ("invalid parameters"));
    EXPECT_TRUE (luaAnswer ("local ok, e = pcall (connectToMySQL, 'h', 'u'); answer = e")
                     .endsWith ("invalid parameters"));

    // The client's own text is raised (no server answers at "h.invalid").
    const auto refused = luaAnswer ("local ok, e = pcall (connectToMySQL, 'h.invalid', 'u', 'p'); answer = e");
    // Had the call succeeded, e would hold its result and the answer would be "true".
    EXPECT_TRUE (refused.isNotEmpty() && refused != "true") << refused;

    MySQLConnection::setInstance (server.get());
    EXPECT_EQ (luaAnswer ("answer = connectToMySQL ('db.local', 'me', 'secret', 'ignored')"), "true");
    EXPECT_EQ (server->lastHost, "db.local");
    EXPECT_EQ (server->lastUser, "me");
    EXPECT_EQ (server->lastPassword, "secret");
    // Connecting alone opens no library, so there is still no database controller.
    EXPECT_EQ (c.getDatabaseController(), nullptr);

    server->refusal = "Access denied";
    EXPECT_TRUE (luaAnswer ("local ok, e = pcall (connectToMySQL, 'h', 'u', 'p'); answer = e")
                     .endsWith ("Access denied"));
}

TEST_F (DatabaseList, AFailedDaemonConnectionShowsTheServerError)
{
    auto& c = attached();
    c.onDaemonServerConnect ("h.invalid", "u", "p");
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts().back().title, "MySQL Error");
    EXPECT_TRUE (alerts.alerts().back().text.isNotEmpty());   // the client's text

    MySQLConnection::setInstance (server.get());
    c.onDaemonServerConnect ("h", "u", "p");
    // The scripted server has an empty refusal and accepts, so the count stays at the one alert
    // from the first attempt.
    EXPECT_EQ (alerts.count(), 1);
}
}
