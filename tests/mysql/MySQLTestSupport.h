#pragma once

#include "QLTestMariaDB.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/controller/QLMySQLController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

namespace qltest
{
/** The library templates of the MySQL tests (words of four letters or more, which the
    full-text index keeps). */
inline const char* const mysqlDatabaseOptions = R"LUA(
databaseOptions = { allowVoting = false }

function databaseOptions:buildTable (name)
    if name == "Effects" then
        createField ("Description", 0)
        createField ("Category", 255)
        createField ("SubCategory", 255)
        createField ("Library", 255)
        createField ("Keywords", 0)
        createDBField { name = "Notes", length = 0 }
        createDBField { name = "Gain", type = "real", nullable = false }
    elseif name == "badcount" then
        createField ("Before", 10) createField ("Library", 10, 1)
    elseif name == "nodesc" then
        createField ("Before", 10) createDBField ()
    elseif name == "noname" then
        createField ("Before", 10) createDBField {}
    elseif name == "blank" then
        createField ("Before", 10) createDBField { name = "" }
    elseif name == "nolength" then
        createField ("Before", 10) createDBField { name = "After" }
    elseif name == "badtype" then
        createField ("Before", 10) createDBField { name = "After", type = "money", nullable = false }
    elseif name == "quoted" then
        createField ("we`ird", 20)
    end
end

function databaseOptions:getIndexes (name)
    if name == "Effects" then return { "Description", "Keywords", "" } end
    return {}
end

function databaseOptions:buildNormaledTables (name)
    if name == "Effects" then
        createNormaledField ("Library", 255)
        createNormaledField ("Category", 255)
    elseif name == "badcount" then
        createNormaledField ("Library")
    end
end
)LUA";

/** The text as an SQL string literal for the mysql client (quotes doubled, backslashes
    escaped). */
inline juce::String sqlLiteral (const juce::String& text)
{
    return "'" + text.replace ("\\", "\\\\").replace ("'", "''") + "'";
}

/** The rows the mysql client prints for the statements on the server at the socket (root, no
    default database), columns joined by "|"; the client's own error text as the only row when
    it fails. The client is a program of the server's distribution, not ours: what it reads
    is what the server holds. */
inline juce::StringArray mysqlClient (const juce::String& socket, const juce::String& sql)
{
    juce::ChildProcess client;
    juce::StringArray rows;

    if (! client.start (juce::StringArray { "mysql", "--no-defaults", "-S", socket, "-uroot", "--batch", "--raw", "--skip-column-names",
                                            "--default-character-set=utf8mb4", "-e", sql },
                       juce::ChildProcess::wantStdOut))
        return { "cannot start the mysql client" };

    const auto output = client.readAllProcessOutput();
    client.waitForProcessToFinish (qltest::waitMilliseconds);
    if (client.getExitCode() != 0)
        return { "mysql client failed (" + juce::String ((int) client.getExitCode()) + ") on: " + sql };

    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.isNotEmpty())
            rows.add (line.replace ("\t", "|"));
    return rows;
}

/** The run's throwaway server through the program's own connection (root over the socket),
    with a statement log; databases made through `name` are dropped at the end. */
struct MySQLServerFixture : public ::testing::Test
{
    juce::String socket = mariaDBSocket();
    MySQLConnection::Ptr connection;
    juce::String problem;
    juce::StringArray sent;
    juce::StringArray created;

    MySQLServerFixture()
    {
        MySQLConnection::resetInstance();
        connection = MySQLConnection::getInstance();
        problem = socket.isEmpty() ? juce::String ("no MariaDB test server (run through CTest)")
                                   : connection->connect ("localhost", "root", "", socket);
        connection->setStatementObserver ([this] (const juce::String& sql) { sent.add (sql); });
        // Rows the tests insert leave the template's NOT NULL columns out.
        connection->execute ("SET SESSION sql_mode = ''");
    }

    ~MySQLServerFixture() override
    {
        connection->setStatementObserver (nullptr);
        for (const auto& database : created)
            connection->execute ("DROP DATABASE IF EXISTS `" + database.replace ("`", "``") + "`");
        connection->close();
        MySQLConnection::resetInstance();
    }

    /** A database name of this process, dropped at the end. */
    juce::String name (const juce::String& suffix)
    {
        const auto database = "qlmy" + juce::String ((int) getpid()) + "_" + suffix;
        created.add (database);
        return database;
    }

    /** The rows of a query, columns joined by "|" (NULL as "NULL"). */
    juce::StringArray rows (const juce::String& sql)
    {
        juce::StringArray all;
        if (auto result = connection->query (sql))
            while (auto row = result->fetchRowArray())
            {
                juce::StringArray columns;
                for (int i = 0; i < row->count(); ++i)
                {
                    const auto value = row->getValueAt (i);
                    QLCFDictionary holder;
                    holder.setValue (value, "v");
                    columns.add (holder.isNull ("v") ? juce::String ("NULL") : holder.getString ("v"));
                }
                all.add (columns.joinIntoString ("|"));
            }
        return all;
    }

    int countSent (const juce::String& fragment) const
    {
        int n = 0;
        for (const auto& sql : sent)
            n += sql.contains (fragment) ? 1 : 0;
        return n;
    }
};

/** A controller on the connection with the real preferences, the templates above in the main
    Lua state and a recording alert presenter. */
struct MySQLControllerFixture : public MySQLServerFixture
{
    TempFolder support;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    std::unique_ptr<QLScopedAlertPresenter> alertScope;
    boost::shared_ptr<QLMySQLController> controller;

    MySQLControllerFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        alertScope = std::make_unique<QLScopedAlertPresenter> (alerts);
        EXPECT_EQ (QLLua::getInstance()->runString (mysqlDatabaseOptions), 0);
        if (problem.isEmpty())
            controller = boost::make_shared<QLMySQLController> (connection);
    }

    ~MySQLControllerFixture() override
    {
        controller.reset();
        alertScope.reset();
        app->setLanguage ("en");
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** A new library of the template, selected. */
    juce::String library (const juce::String& suffix, const juce::String& templateName = "Effects")
    {
        const auto database = name (suffix);
        const auto result = controller->createDatabase (database, templateName, false);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return database;
    }
};
}
