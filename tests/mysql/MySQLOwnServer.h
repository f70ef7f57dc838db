#pragma once

#include "MySQLTestSupport.h"

#include "platform/sockets/QLLocalSockets.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace qltest
{
/** A MariaDB server in a folder of its own, on a Unix socket, started, stopped and killed by the
    test. */
class OwnMariaDBServer
{
public:
    /** Installs the data folder; the server starts with the given options too. */
    explicit OwnMariaDBServer (juce::StringArray serverOptions = {}) : options (std::move (serverOptions))
    {
        // A deep temporary folder gets the sockets' short form of the path, which fits an address.
        socket = juce::String (qlsock::fitSocketPath (folder.get().getFullPathName().toStdString(), "sock"));
        juce::StringArray install { "mariadb-install-db", "--no-defaults", "--datadir=" + folder.child ("data").getFullPathName(),
                                    "--auth-root-authentication-method=normal", "--tmpdir=" + folder.get().getFullPathName() };
        if (getuid() == 0)
            install.add ("--user=root");

        juce::ChildProcess installer;
        if (! installer.start (install, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            problem = "mariadb-install-db cannot be started";
            return;
        }

        const auto output = installer.readAllProcessOutput();
        if (! installer.waitForProcessToFinish (180000) || installer.getExitCode() != 0)
            problem = "mariadb-install-db failed: " + output;
    }

    ~OwnMariaDBServer()
    {
        if (server != nullptr && server->isRunning())
        {
            resume();
            kill();
        }
    }

    const juce::String& error() const noexcept  { return problem; }

    /** Starts the server on the data folder and waits until it answers. */
    bool start()
    {
        juce::StringArray arguments { "mariadbd", "--no-defaults", "--datadir=" + folder.child ("data").getFullPathName(),
                                      "--socket=" + socket, "--skip-networking", "--log-error=" + folder.child ("error.log").getFullPathName(),
                                      "--pid-file=" + folder.child ("pid").getFullPathName(), "--tmpdir=" + folder.get().getFullPathName() };
        if (getuid() == 0)
            arguments.add ("--user=root");
        arguments.addArray (options);

        server = std::make_unique<juce::ChildProcess>();
        if (! server->start (arguments, 0))
            return false;

        return qltest::waitUntilHoldingMessages ([this] { return admin ("ping"); }, 120.0);
    }

    /** Shuts the server down as an administrator does, and waits until it has gone. */
    bool stop()
    {
        admin ("shutdown");
        return server->waitForProcessToFinish (120000);
    }

    /** Kills the server outright (SIGKILL). */
    void kill()
    {
        server->kill();
        server->waitForProcessToFinish (60000);
    }

    /** Freezes the server (SIGSTOP): it keeps its connections and its socket and answers
        nothing. */
    bool suspend()
    {
        if (! sendSignal (SIGSTOP))
            return false;

        // The signal is taken when the server's threads next run: wait until it has stopped.
        const auto stat = juce::File ("/proc/" + juce::String (pid()) + "/stat");
        return waitUntil ([&stat] { return stat.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('T'); });
    }
    /** Lets a frozen server go on (SIGCONT). */
    bool resume()  { return sendSignal (SIGCONT); }

    juce::String socket;
    /** The server's data folder (the socket may live elsewhere: a deep folder's socket path has
        the short form). */
    juce::File dataFolder() const  { return folder.child ("data"); }

private:
    int pid() const  { return folder.child ("pid").loadFileAsString().trim().getIntValue(); }

    bool sendSignal (int number)
    {
        const auto server = pid();
        return server > 0 && ::kill ((pid_t) server, number) == 0;
    }

    bool admin (const char* command)
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { "mariadb-admin", "--no-defaults", "-S", socket, "-uroot", command }, 0))
            return false;
        return tool.waitForProcessToFinish (60000) && tool.getExitCode() == 0;
    }

    qltest::TempFolder folder;
    std::unique_ptr<juce::ChildProcess> server;
    juce::StringArray options;
    juce::String problem;
};

/** A library of the "Effects" template on a server of the test's own, started with the given
    options, through the program's connection within the given time-outs; the errors the
    controller shows are collected. */
struct OwnServerLibrary
{
    OwnMariaDBServer server;
    MySQLConnection::Ptr connection;
    TempFolder support;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    std::unique_ptr<QLScopedAlertPresenter> alertScope;
    boost::shared_ptr<QLMySQLController> controller;
    juce::String problem, database;
    juce::StringArray errorsShown;

    OwnServerLibrary (const juce::String& databaseName, juce::StringArray options, MySQLConnection::Timeouts bounds = {})
        : server (std::move (options)), database (databaseName)
    {
        problem = server.error();
        if (problem.isEmpty() && ! server.start())
            problem = "the test's own MariaDB server did not start";

        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        alertScope = std::make_unique<QLScopedAlertPresenter> (alerts);
        EXPECT_EQ (QLLua::getInstance()->runString (mysqlDatabaseOptions), 0);

        MySQLConnection::resetInstance();
        connection = MySQLConnection::getInstance();
        connection->setTimeouts (bounds);
        if (problem.isEmpty())
            problem = connection->connect ("localhost", "root", "", server.socket);

        if (problem.isEmpty())
        {
            controller = boost::make_shared<QLMySQLController> (connection);
            controller->setUploadWaveforms (false);
            controller->serverError.connect ([this] (const juce::String& text) { errorsShown.add (text); });

            const auto created = controller->createDatabase (database, "Effects", false);
            if (created.failed())
                problem = created.getErrorMessage();
        }
    }

    ~OwnServerLibrary()
    {
        if (connection != nullptr)
            connection->setStatementObserver (nullptr);
        server.resume();
        controller.reset();
        connection->close();
        MySQLConnection::resetInstance();
        alertScope.reset();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    juce::String client (const juce::String& sql)
    {
        return mysqlClient (server.socket, sql).joinIntoString ("\n");
    }
};
}
