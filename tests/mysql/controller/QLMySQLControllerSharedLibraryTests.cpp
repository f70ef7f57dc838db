#include "../MySQLTestSupport.h"

#include "QLTestChild.h"

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <iostream>

// One library shared by several instances of the program: each instance is this test executable
// started again as a child process (QLTEST_CHILD_PROCESS below) with a connection of its own to
// the run's server. What the library holds afterwards is read by the mysql client.

namespace
{
/** The i-th record an instance imports, under the instance's own paths: a new category every
    17 records, the same sequence in every instance, and as library the clock's 4 ms slot, so
    that instances running at once meet new values at the same moment all the time. */
QLDatabaseController::Record sharedRecord (const juce::String& prefix, int i)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (prefix + "folder" + juce::String (i % 20) + "/sound" + juce::String (i) + ".wav", "FilePath");
    record->setString ("sound" + juce::String (i) + ".wav", "Filename");
    record->setString (prefix + "folder" + juce::String (i % 20), "Pathname");
    record->setString (juce::String (i), "Description");
    record->setString ("Slot " + juce::String (juce::Time::currentTimeMillis() / 4), "Library");
    record->setString ("Category " + juce::String (i / 17), "Category");
    record->setString ("tag" + juce::String (i % 13) + "|group" + juce::String (i % 5), "_TagsCategory");
    return record;
}

void report (const juce::String& line)
{
    std::cout << line << std::endl;
}
}

// arguments: socket, database, start file, path prefix, record count, "import" or "quit" (the
// process ends, as a program that quits does, once the first record's row is written and
// before its tag links are).
QLTEST_CHILD_PROCESS (mysqlInstance)
{
    if (arguments.size() < 6)
        return 2;

    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    auto app = QLApplication::getInstance();
    app->setLanguage ("en");

    auto connection = MySQLConnection::getInstance();
    if (connection->connect ("localhost", "root", "", arguments[0]).isNotEmpty())
        return 3;

    auto controller = boost::make_shared<QLMySQLController> (connection);
    controller->setUploadWaveforms (false);
    if (controller->selectDatabase (arguments[1]).failed())
        return 4;

    if (arguments[5] == "quit")
        connection->setStatementObserver ([] (const juce::String& sql)
        {
            if (sql.startsWith ("INSERT into multitagshash"))
            {
                report ("quitting");
                std::_Exit (0);
            }
        });

    report ("ready");
    const juce::File start (arguments[2]);
    for (int waited = 0; ! start.exists() && waited < 120000; ++waited)
        juce::Thread::sleep (1);

    int written = 0;
    for (int i = 0; i < arguments[4].getIntValue(); ++i)
        written += controller->addRecord (sharedRecord (arguments[3], i), false, 0, false) > 0 ? 1 : 0;

    report ("done " + juce::String (written));
    controller.reset();
    connection->close();
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}

namespace qltest
{
namespace
{
struct MySQLSharedLibrary : public MySQLControllerFixture
{
    TempFolder scratch;

    juce::String client (const juce::String& sql)
    {
        return mysqlClient (socket, sql).joinIntoString ("\n");
    }

    /** Reads the child's lines until one starts with the text; that line, empty on time-out. */
    static juce::String lineStarting (qltest::ChildProcess& child, const juce::String& text, int timeoutMs = 120000)
    {
        juce::String line;
        while (child.readLine (line, timeoutMs))
            if (line.startsWith (text))
                return line;
        return {};
    }
};

TEST_F (MySQLSharedLibrary, TwoInstancesImportingTheSameNewValuesAtOnceLeaveOneRowPerValue)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("shared");
    constexpr int count = 1000;
    const auto start = scratch.child ("start");

    qltest::ChildProcess first ("mysqlInstance", { socket, database, start.getFullPathName(), "/first/", juce::String (count), "import" });
    qltest::ChildProcess second ("mysqlInstance", { socket, database, start.getFullPathName(), "/second/", juce::String (count), "import" });
    ASSERT_EQ (lineStarting (first, "ready"), "ready");
    ASSERT_EQ (lineStarting (second, "ready"), "ready");
    ASSERT_TRUE (start.create());

    EXPECT_EQ (lineStarting (first, "done"), "done " + juce::String (count));
    EXPECT_EQ (lineStarting (second, "done"), "done " + juce::String (count));
    EXPECT_EQ (first.waitForExit (qltest::waitMilliseconds), 0);
    EXPECT_EQ (second.waitForExit (qltest::waitMilliseconds), 0);

    const auto q = "`" + database + "`.";
    EXPECT_EQ (client ("select count(*) from " + q + "metadata"), juce::String (2 * count));
    EXPECT_EQ (client ("select count(*) from " + q + "rdb_Category"), "59");
    for (const auto& facet : { "Library", "Category" })
    {
        const juce::String f (facet), table = q + "rdb_" + f;
        EXPECT_EQ (client ("select count(*) from (select " + f + " from " + table + " group by " + f + " having count(*) > 1) twins"), "0") << facet;

        // Every record is linked to the row of its own value.
        EXPECT_EQ (client ("select count(*) from " + q + "metadata m left join " + table + " v on v.RecID = m._" + f + "Link where v." + f
                           + " is null or v." + f + " <> m." + f),
                   "0")
            << facet;
    }
}

TEST_F (MySQLSharedLibrary, ALibraryHoldingValuesTwiceIsMergedOntoOneRowPerValueWithEveryRecordKept)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("twins");
    const auto q = "`" + database + "`.";
    for (int i = 0; i < 6; ++i)
    {
        auto record = sharedRecord ("/twins/", i);
        record->setString (i < 3 ? "Rain" : "Wind", "Library");
        ASSERT_GT (controller->addRecord (record, false, 0, false), 0);
    }

    // As a library written before the key: the same value in three rows, records on each.
    ASSERT_EQ (client ("alter table " + q + "rdb_Library drop index Library_unique;"
                       " insert into " + q + "rdb_Library (Library) values ('Rain'), ('RAIN');"
                       " update " + q + "metadata set _LibraryLink = (select max(RecID) from " + q + "rdb_Library where Library = 'Rain') where Description = '1';"
                       " update " + q + "metadata set _LibraryLink = (select max(RecID) - 1 from " + q + "rdb_Library where Library = 'Rain') where Description = '2';"
                       " select count(*) from " + q + "rdb_Library where Library = 'Rain'"),
               "3");
    ASSERT_EQ (client ("select count(distinct _LibraryLink) from " + q + "metadata where Library = 'Rain'"), "3");

    QLMySQLController next (connection);
    ASSERT_TRUE (next.selectDatabase (database).wasOk());

    EXPECT_EQ (client ("select count(*) from " + q + "rdb_Library where Library = 'Rain'"), "1");
    EXPECT_EQ (client ("select count(*) from " + q + "metadata m join " + q + "rdb_Library l on l.RecID = m._LibraryLink where l.Library = 'Rain'"), "3");
    EXPECT_EQ (client ("select count(*) from " + q + "metadata m join " + q + "rdb_Library l on l.RecID = m._LibraryLink where l.Library = 'Wind'"), "3");
    EXPECT_EQ (client ("select count(*) from " + q + "metadata where _LibraryLink not in (select RecID from " + q + "rdb_Library)"), "0");

    // From now on a second client adding the value at once gets the one row.
    EXPECT_EQ (client ("insert ignore into " + q + "rdb_Library (Library) values ('Rain'); select count(*) from " + q + "rdb_Library"), "2");
}

TEST_F (MySQLSharedLibrary, ARecordWhoseWriterQuitBeforeItsLinksIsRemovedAtTheNextConnectWhoeverConnects)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("abandoned");
    const auto q = "`" + database + "`.";
    ASSERT_GT (controller->addRecord (sharedRecord ("/whole/", 0), false, 0, false), 0);
    ASSERT_GT (controller->addRecord (sharedRecord ("/whole/", 1), false, 0, false), 0);

    const auto start = scratch.child ("start");
    ASSERT_TRUE (start.create());
    qltest::ChildProcess quitter ("mysqlInstance", { socket, database, start.getFullPathName(), "/quitter/", "5", "quit" });
    ASSERT_EQ (lineStarting (quitter, "quitting"), "quitting");
    EXPECT_EQ (quitter.waitForExit (qltest::waitMilliseconds), 0);

    // What it left: its row, without a single tag link.
    ASSERT_EQ (client ("select count(*), sum((select count(*) from " + q + "multitagshash h where h.ids = m.RecID)) from " + q
                       + "metadata m where FilePath like '/quitter/%'"),
               "1|0");

    // The server notices the closed link a moment later; its session lock goes with it.
    ASSERT_TRUE (waitUntil ([&] { return client ("select count(*) from " + q + "pendingwrites where is_free_lock(concat('"
                                                 + juce::String (MySQLConnection::sessionLockPrefix) + "', session))") == "1"; }));

    // Another instance connects to the library: the half record goes, the whole ones stay.
    QLMySQLController next (connection);
    ASSERT_TRUE (next.selectDatabase (database).wasOk());
    EXPECT_EQ (client ("select count(*) from " + q + "metadata where FilePath like '/quitter/%'"), "0");
    EXPECT_EQ (client ("select count(*) from " + q + "metadata"), "2");
    EXPECT_EQ (client ("select count(*) from " + q + "metadata m where (select count(*) from " + q + "multitagshash h where h.ids = m.RecID) <> 2"),
               "0");
    EXPECT_EQ (client ("select count(*) from " + q + "pendingwrites"), "0");

    // A writer that is still connected (this one, whose session holds its lock) keeps the
    // record it marked.
    ASSERT_EQ (connection->execute ("INSERT INTO " + q + "metadata (FilePath, Filename, Pathname, _FilePathHash, _UMID)"
                                    " VALUES ('/live/a.wav', 'a.wav', '/live', 'live', 'live')"), 0);
    ASSERT_EQ (connection->execute ("INSERT INTO " + q + "pendingwrites VALUES ('live', CONNECTION_ID(), 2)"), 0);
    QLMySQLController third (connection);
    ASSERT_TRUE (third.selectDatabase (database).wasOk());
    EXPECT_EQ (client ("select count(*) from " + q + "metadata where _UMID = 'live'"), "1");
    EXPECT_EQ (client ("select count(*) from " + q + "pendingwrites"), "1");
}
}
}
