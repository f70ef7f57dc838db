/*
 * Connects the controller to a real MariaDB and follows what a connection sets off: the keep-alive
 * timer, the listing of the server's libraries, the user's rights and the transfer log. The
 * fixture works with two accounts, an admin connection that prepares and inspects the server and a
 * user of its own with the password "right", through which the controller logs in. Permission
 * scripts are written to a temporary folder that the Lua state searches first. That state outlives
 * a single test, so whatever a script defines has to be removed again.
 */
#include "../ControllerTestSupport.h"
#include "QLTestMariaDB.h"

#include "controller/messages/TimerCallback.h"
#include "mysql/handler/MySQLHandler.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace qltest
{
namespace
{
/** The controller attached, a user of the test's own on the throwaway MariaDB, and an empty
    Resources folder that the Lua state takes as the program's. */
struct ServerConnection : public ControllerFixture
{
    MariaDBTestDatabase admin;
    // The process id in the name keeps test runs on the same server from dropping each other's
    // user.
    juce::String user = "qlctl_" + juce::String ((int) getpid());
    juce::String socket = mariaDBSocket();
    TempFolder resources;
    QLRecordingAlertPresenter alerts;
    // Declared after the presenter it refers to, so it is destroyed first and never points to one
    // that has gone.
    QLScopedAlertPresenter alertScope { alerts };

    ServerConnection()
    {
        // Removes a user left by a run that ended early under the same process id; CREATE USER
        // would fail on it.
        admin.execute ("DROP USER IF EXISTS '" + user + "'@'localhost'");
        admin.execute ("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'right'");
        admin.execute ("GRANT ALL PRIVILEGES ON *.* TO '" + user + "'@'localhost'");
        const auto folder = resources.get().getFullPathName();
        // The folder goes to the front of package.path, so a permissions.lua in it is found before
        // one elsewhere on the path.
        QLLua::getInstance()->runString (("qlsystem = qlsystem or {} qlsystem.resourcePath = '" + folder + "/' "
                                          "package.path = '" + folder + "/?.lua;' .. package.path").toRawUTF8());
    }

    ~ServerConnection() override
    {
        // The controller goes first, while the account it is logged in with still exists. The
        // maker and the Lua globals are reset after it, since they are shared with the tests that
        // follow.
        QLAppController::deleteInstance();
        MySQLHandler::setMaker ({});
        admin.execute ("DROP USER IF EXISTS '" + user + "'@'localhost'");
        QLLua::getInstance()->runString ("getPermissions = nil package.loaded.permissions = nil");
    }

    // Answers "" on success and the server's error text otherwise.
    juce::String connect (const juce::String& password)
    {
        return controller().connectToServerDatabase ("localhost", user, password, socket);
    }

    /** Connects with the permission script given (none when null) and answers the full-access flag. */
    bool fullAccessWith (const char* script)
    {
        // The script of the round before is removed first, so that null really means no file.
        resources.child ("permissions.lua").deleteFile();
        if (script != nullptr)
            resources.child ("permissions.lua").replaceWithText (script);
        // Lua's require keeps a loaded module in package.loaded and would not read the changed
        // file again. The global function is cleared too, or a script such as "x = 1" would seem
        // to define the one before it.
        QLLua::getInstance()->runString ("getPermissions = nil package.loaded.permissions = nil");

        auto perms = controller().getUserPermissions();
        // Cleared before connecting, so a true answer can come only from this connection.
        perms->librarianAccess = false;
        EXPECT_EQ (connect ("right"), "");
        return perms->librarianAccess;
    }
};

TEST_F (ServerConnection, AWrongPasswordKeepsThePreviousServerAndSuccessAnnouncesAndKeepsAlive)
{
    // Stops here when the fixture's own statements failed, as the later failures would then say
    // nothing about the controller.
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    auto& c = attached();
    int changes = 0;
    // Declared after the counter it writes to, so it disconnects before the counter goes.
    boost::signals2::scoped_connection counting = c.databaseChanged.connect ([&] { ++changes; });

    LogCapture log;
    EXPECT_EQ (connect ("right"), "");
    EXPECT_TRUE (log.contains ("Attempting MySQL connection"));
    EXPECT_EQ (changes, 1);
    const auto first = c.getServerDatabase();
    auto* firstTimer = c.getKeepAliveTimer();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (firstTimer, nullptr);
    EXPECT_TRUE (firstTimer->isTimerRunning());
    // 300000 ms are five minutes.
    EXPECT_EQ (firstTimer->getTimerInterval(), 300000);

    // The refresh comes through the message loop after connect() has returned, so the count is
    // noted and a higher one awaited.
    const auto refreshes = content.refreshes;
    EXPECT_TRUE (waitUntil ([&] { return content.refreshes > refreshes; }));

    const auto refused = connect ("wrong");
    EXPECT_TRUE (refused.contains ("Access denied")) << refused;
    // A refused log-in must leave everything as it was: the same server object, the same timer and
    // no further signal.
    EXPECT_EQ (c.getServerDatabase(), first);
    EXPECT_EQ (c.getKeepAliveTimer(), firstTimer);
    EXPECT_EQ (changes, 1);

    EXPECT_EQ (connect ("right"), "");
    EXPECT_NE (c.getServerDatabase(), first);
    ASSERT_NE (c.getKeepAliveTimer(), nullptr);
    EXPECT_TRUE (c.getKeepAliveTimer()->isTimerRunning());
    EXPECT_EQ (changes, 2);
}

/** The server controller of an installation, reduced to the libraries the server holds. */
struct ListingServer : public MySQLHandler
{
    using MySQLHandler::MySQLHandler;
    juce::StringArray getDatabaseNames() override  { return { "Sounds" }; }
};

TEST_F (ServerConnection, TheServersLibrariesAreListedOnceConnectedWithoutAnotherRescan)
{
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    // The maker decides which handler class a new connection gets, so it has to be set before
    // connecting. The fixture's destructor takes it back.
    MySQLHandler::setMaker ([] (MySQLConnection::Ptr c) { return boost::make_shared<ListingServer> (c); });
    const auto listed = QLAppController::serverDatabaseMarker + "Sounds";

    auto& c = attached();
    int announced = 0;
    boost::signals2::scoped_connection counting = c.databaseOrderChanged.connect ([&] { ++announced; });
    // The list is asked for with true only here, before there is a server. The calls with false
    // after connecting must therefore find the server's library put there by the connection
    // itself.
    ASSERT_NE (c.getDatabaseList (true), nullptr);
    EXPECT_FALSE (c.getDatabaseList (false)->contains (listed));

    EXPECT_EQ (connect ("right"), "");
    ASSERT_NE (c.getDatabaseList (false), nullptr);
    EXPECT_TRUE (c.getDatabaseList (false)->contains (listed)) << c.getDatabaseList (false)->joinIntoString (", ");
    // Counting began before the first list was built, so this is one announcement for the whole
    // test.
    EXPECT_EQ (announced, 1);
}

TEST_F (ServerConnection, ThePermissionScriptDecidesFullAccessAndAFailingScriptGivesNone)
{
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    attached();

    // The script is null for no file at all, full is the flag expected after connecting, and error
    // tells whether a box must appear. The script comparing user with '' gives full access only
    // when it is handed a real user name.
    struct Case { const char* script; bool full; bool error; };
    const Case cases[] = {
        { nullptr,                                                              true,  false },   // no script: full access
        { "function getPermissions (db, user) return false end",                false, false },
        { "function getPermissions (db, user) return user ~= '' end",           true,  false },
        { "x = 1",                                                              false, false },   // no getPermissions
        { "function getPermissions (db, user) error ('no directory') end",      false, true },
        { "this is not lua",                                                    false, true },
    };

    for (const auto& c : cases)
    {
        alerts.clear();
        EXPECT_EQ (fullAccessWith (c.script), c.full) << (c.script != nullptr ? c.script : "none");
        if (c.error)
        {
            // The error box is shown later through the message loop. The ASSERT after the wait
            // protects the access to entry 0 when none came.
            EXPECT_TRUE (waitUntil ([&] { return alerts.count() > 0; })) << c.script;
            ASSERT_GT (alerts.count(), 0);
            EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
            // An error raised by the function and a file that does not parse are expected to give
            // the same start of the text.
            EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 2:")) << alerts.alerts()[0].text;
        }
    }

    // With the daemon the log-in's word stands, whatever the script says.
    app->v5Prefs.setProperty ("useDaemon", true, nullptr);
    // The flag is cleared before connecting, so it would read true here if the script were heeded.
    EXPECT_FALSE (fullAccessWith ("function getPermissions () return true end"));
}

TEST_F (ServerConnection, AUserWithGroupsGetsTheServersTableAndTransfersReachTheServersLog)
{
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();
    auto& c = attached();
    // The only test that writes the permission document: the table is the server's, not the schema's.
    admin.execute ("CREATE DATABASE IF NOT EXISTS ql_permissions");
    // A table left from an earlier run would hold its old row beside the new one, so it is dropped
    // and built again.
    admin.execute ("DROP TABLE IF EXISTS ql_permissions.permissions");
    admin.execute ("CREATE TABLE ql_permissions.permissions (xmlPermissions TEXT)");
    // Sounds lists the group editors and Other the group guests. For a user in editors alone, the
    // filter below keeps Sounds and drops Other; "true" grants editRecords, while "no" does not
    // grant scanSounds.
    admin.execute ("INSERT INTO ql_permissions.permissions VALUES ('<doc><dbName>Sounds<groupName>editors<permissions>"
                   "<editRecords>true</editRecords><scanSounds>no</scanSounds></permissions></groupName></dbName>"
                   "<dbName>Other<groupName>guests<permissions><editRecords>true</editRecords></permissions></groupName></dbName></doc>')");
    ASSERT_TRUE (admin.error().isEmpty()) << admin.error();

    auto perms = c.getUserPermissions();
    // The groups have to be known before connecting, as the table is read and matched during the
    // connection.
    perms->groups = { "editors" };
    LogCapture log;
    EXPECT_EQ (connect ("right"), "");
    EXPECT_TRUE (log.contains ("Got Database Permissions"));
    EXPECT_EQ (perms->filterFields ({ "Sounds", "Other" }), juce::StringArray ("Sounds"));
    // The rights of an entry are asked for with the restriction on and a library selected; both
    // are set by hand because no library is opened here.
    perms->restricted = true;
    perms->selectEntry ("Sounds");
    EXPECT_TRUE (perms->checkPermission ("editRecords"));
    EXPECT_FALSE (perms->checkPermission ("scanSounds"));
    // Dropped as soon as it has been used, so the other tests connect to a server without a
    // permission table.
    admin.execute ("DROP DATABASE ql_permissions");

    const auto umid = "umid-" + juce::String ((int) getpid());
    auto metadata = boost::make_shared<QLCFDictionary>();
    metadata->setString ("/library/door.wav", "_XferSourceFilePath");
    // The file given here must end up in destfile, and the path under "_XferSourceFilePath" in the
    // metadata in xfer_source_filepath.
    QLMetrics::getInstance()->fileTransferred (umid, juce::File ("/xfer/door.wav"), "door.wav", true, metadata);

    EXPECT_EQ (admin.column ("select destfile from ql_logs.newxferlog where xfer_umid = '" + umid + "'"),
               juce::StringArray ("/xfer/door.wav"));
    EXPECT_EQ (admin.column ("select xfer_source_filepath from ql_logs.newxferlog where xfer_umid = '" + umid + "'"),
               juce::StringArray ("/library/door.wav"));
    EXPECT_EQ (admin.column ("select count(*) from ql_logs.xferschema"), juce::StringArray ("1"));
    // Only this test's row goes, found by its process id; the log database itself stays.
    admin.execute ("delete from ql_logs.newxferlog where xfer_umid = '" + umid + "'");
}
}
}
