#pragma once

#include "QLTestSupport.h"

#include <mysql.h>

#include <unistd.h>

namespace qltest
{
/**
    The socket of the throwaway MariaDB server of this run of the tests: the server that
    tests/common/mariadb-test-server.sh started for the process that started this test (CTest,
    for suites requiring the fixture "mariadb"; or the shell that started both by hand), found
    through the "mariadb-runs" folder of testPath. QL_TEST_MARIADB_SOCKET, when set, names the
    socket of a server to use instead. Empty when the run has no server.
*/
inline juce::String mariaDBSocket()
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("QL_TEST_MARIADB_SOCKET", {});
    if (given.isNotEmpty())
        return given;

    const auto entry = juce::File (testPath ("mariadb-runs")).getChildFile (juce::String ((int) getppid()));
    const auto folder = entry.loadFileAsString().trim();
    return folder.isNotEmpty() ? folder + "/sock" : juce::String();
}

/**
    A schema of its own on the run's throwaway MariaDB server (mariaDBSocket). The schema is
    named after the process, so tests running in parallel never meet, and dropped on
    destruction. A suite using it links ql::mariadb and requires the fixture "mariadb".
*/
class MariaDBTestDatabase
{
public:
    MariaDBTestDatabase()
    {
        const auto socketPath = mariaDBSocket();
        const char* socket = socketPath.toRawUTF8();

        connection = mysql_init (nullptr);
        if (socketPath.isEmpty() || mysql_real_connect (connection, nullptr, "root", nullptr, nullptr, 0, socket, 0) == nullptr)
        {
            problem = socketPath.isEmpty() ? juce::String ("no MariaDB test server for this run (run the test through CTest, which starts one)")
                                           : juce::String ("cannot connect to ") + socket + ": " + mysql_error (connection);
            return;
        }

        mysql_set_character_set (connection, "utf8mb4");
        schema = "qltest_" + juce::String ((int) getpid());
        execute ("DROP DATABASE IF EXISTS `" + schema + "`");
        if (execute ("CREATE DATABASE `" + schema + "`"))
            execute ("USE `" + schema + "`");
    }

    ~MariaDBTestDatabase()
    {
        if (connection != nullptr)
        {
            if (schema.isNotEmpty())
                mysql_query (connection, ("DROP DATABASE IF EXISTS `" + schema + "`").toRawUTF8());
            mysql_close (connection);
        }
    }

    /** Empty while the connection works, else what failed last. */
    const juce::String& error() const noexcept  { return problem; }

    bool execute (const juce::String& sql)
    {
        if (connection == nullptr || mysql_query (connection, sql.toRawUTF8()) != 0)
        {
            problem = juce::String (connection != nullptr ? mysql_error (connection) : "no connection") + " in: " + sql;
            return false;
        }

        if (auto* result = mysql_store_result (connection))
            mysql_free_result (result);
        return true;
    }

    /** The first column of every row the query returns, in order; empty with error() set on failure. */
    juce::StringArray column (const juce::String& sql)
    {
        juce::StringArray values;

        if (connection == nullptr || mysql_query (connection, sql.toRawUTF8()) != 0)
        {
            problem = juce::String (connection != nullptr ? mysql_error (connection) : "no connection") + " in: " + sql;
            return values;
        }

        if (auto* result = mysql_store_result (connection))
        {
            while (auto row = mysql_fetch_row (result))
                values.add (row[0] != nullptr ? juce::String::fromUTF8 (row[0]) : juce::String ("NULL"));
            mysql_free_result (result);
        }

        return values;
    }

private:
    MYSQL* connection = nullptr;
    juce::String schema, problem;
    JUCE_DECLARE_NON_COPYABLE (MariaDBTestDatabase)
};
}
