// Reads 1,000,000 record ids through MySQLConnection::selectIntColumn and selectIdBits, beside
// a bare mysql_use_result loop and a mysql_store_result read of the same query, and prints the
// time of each and the process's peak memory after it.
//
// Needs a MariaDB server: QL_TEST_MARIADB_SOCKET names its socket (root without a password), e.g.
//   tests/common/mariadb-test-server.sh start /tmp/runs
//   QL_TEST_MARIADB_SOCKET=$(cat /tmp/runs/$$)/sock build/bench/mysqlids/bench_mysqlids

#include "QLTestMariaDB.h"

#include "mysql/client/MySQLConnection.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// VmHWM is the kernel's high-water mark of resident memory, in kB. It does not fall when memory is
// freed, so a figure read later also covers everything run before it. Gives 0 where
// /proc/self/status cannot be read or has no such line.
long peakKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return 0;
}

// Runs the body once and prints its line. The body must return its row count as an int, to match
// the %8d below. Its own containers are already destroyed when the peak is read, but the
// high-water mark still counts them.
template <typename Body>
double timed (const char* label, Body&& body)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto rows = body();
    const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("%-28s %8.1f ms  %8d rows  peak %7ld KiB\n", label, ms, rows, peakKiB());
    return ms;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto socket = qltest::mariaDBSocket();
    if (socket.isEmpty())
    {
        std::printf ("set QL_TEST_MARIADB_SOCKET to a MariaDB server's socket\n");
        return 1;
    }

    auto connection = MySQLConnection::getInstance();
    const auto error = connection->connect ("localhost", "root", "", socket);
    if (error.isNotEmpty())
    {
        std::printf ("connect: %s\n", error.toRawUTF8());
        return 1;
    }

    // The process id keeps runs at the same time on one server apart; the drop clears a leftover
    // from an earlier process with the same id.
    const auto database = "qlbench_" + juce::String ((int) getpid());
    connection->execute ("DROP DATABASE IF EXISTS `" + database + "`");
    connection->execute ("CREATE DATABASE `" + database + "`");
    // Must come before the next two statements, which name their tables without a database.
    connection->selectDatabase (database);
    connection->execute ("CREATE TABLE ids (RecID INT UNSIGNED NOT NULL PRIMARY KEY) ENGINE=MyISAM");
    // seq_1_to_1000000 is a virtual table of MariaDB's Sequence engine, so the ids are 1 to
    // 1000000 without gaps.
    connection->execute ("INSERT INTO ids SELECT seq FROM seq_1_to_1000000");

    const juce::String sql ("select RecID from ids");
    const auto query = sql.toStdString();
    std::printf ("start                        peak %7ld KiB\n", peakKiB());

    double bare = 0, ints = 0, bits = 0;
    // Each round overwrites the three times, so the ratios printed at the end come from the third
    // round alone.
    for (int round = 0; round < 3; ++round)
    {
        bare = timed ("bare mysql_use_result", [&]
        {
            // The raw handle bypasses the connection's own methods, so the lock is held until the
            // result is freed. An unbuffered result must be read to its end before the connection
            // can take another query.
            const juce::ScopedLock sl (connection->lock);
            std::vector<int> values;
            auto* handle = connection->getHandle();
            mysql_real_query (handle, query.c_str(), (unsigned long) query.size());
            auto* result = mysql_use_result (handle);
            while (auto row = mysql_fetch_row (result))
                values.push_back ((int) std::atol (row[0]));
            mysql_free_result (result);
            return (int) values.size();
        });

        ints = timed ("selectIntColumn", [&]
        {
            std::vector<int> values;
            return connection->selectIntColumn (sql, values);
        });

        bits = timed ("selectIdBits", [&]
        {
            juce::BigInteger set;
            return connection->selectIdBits (sql, set);
        });
    }

    // Runs last because it holds the whole result in client memory, which would raise the peak
    // shown for every reading after it.
    timed ("mysql_store_result", [&]
    {
        const juce::ScopedLock sl (connection->lock);
        std::vector<int> values;
        auto* handle = connection->getHandle();
        mysql_real_query (handle, query.c_str(), (unsigned long) query.size());
        auto* result = mysql_store_result (handle);
        while (auto row = mysql_fetch_row (result))
            values.push_back ((int) std::atol (row[0]));
        mysql_free_result (result);
        return (int) values.size();
    });

    std::printf ("selectIntColumn / bare %.2f, selectIdBits / bare %.2f\n", ints / bare, bits / bare);
    connection->execute ("DROP DATABASE `" + database + "`");
    connection->close();
    return 0;
}
