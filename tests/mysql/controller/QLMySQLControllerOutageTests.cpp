#include "../MySQLOwnServer.h"
#include "../../database/browse/SummaryTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "platform/sockets/QLLocalSockets.h"

#include <boost/make_shared.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A server that stops answering, restarts between two statements or dies in the middle of a
// write: each test starts a MariaDB of its own, so that it can freeze, restart and kill it. What
// the server holds afterwards is read by the mysql client.

namespace
{
double nowMs()  { return juce::Time::getMillisecondCounterHiRes(); }

/** A record of the library "Big" (one volume, one title), or of the given library. */
QLDatabaseController::Record soundRecord (int i, const juce::String& library = "Big")
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/outage/folder" + juce::String (i % 10) + "/sound" + juce::String (i) + ".wav", "FilePath");
    record->setString ("sound" + juce::String (i) + ".wav", "Filename");
    record->setString ("/outage/folder" + juce::String (i % 10), "Pathname");
    record->setString (juce::String (i), "Description");
    record->setString (library, "Library");
    record->setString ("Category " + juce::String (i % 11), "Category");
    record->setString ("tag" + juce::String (i % 13) + "|group" + juce::String (i % 5), "_TagsCategory");
    return record;
}

/** Adds the records first .. first + count - 1 of the library; how many were written. */
int import (QLMySQLController& controller, int first, int count, const juce::String& library = "Big")
{
    int written = 0;
    for (int i = first; i < first + count; ++i)
        written += controller.addRecord (soundRecord (i, library), false, 0, false) > 0 ? 1 : 0;
    return written;
}

/** The ids of a launch pad's row of the library, as a count of distinct numbers. */
int idsListed (QLSQLite& pad)
{
    const auto rows = qltest::summaryRows (pad, "select ids from launchPad where Library = 'Big'");
    juce::StringArray ids;
    for (const auto& row : rows)
        ids.addTokens (row, ",", {});
    ids.removeEmptyStrings();
    ids.removeDuplicates (false);
    return ids.size();
}
}

//==================================================================================================
// A server that takes the connection and never answers.

TEST (MySQLSilentServer, AConnectToASocketThatListensAndReadsNothingFailsWithinTheConnectBound)
{
    qltest::TempFolder folder;
    const auto path = juce::String (qlsock::fitSocketPath (folder.get().getFullPathName().toStdString(), "silent.sock"));

    const int listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (listener, 0);
    sockaddr_un address {};
    ASSERT_TRUE (qlsock::fillAddress (path.toStdString(), address)) << path;
    ASSERT_EQ (::bind (listener, (sockaddr*) &address, sizeof (address)), 0);
    ASSERT_EQ (::listen (listener, 8), 0);

    MySQLConnection::resetInstance();
    auto connection = MySQLConnection::getInstance();
    connection->setTimeouts ({ 2, 2, 2 });

    const auto started = nowMs();
    const auto error = connection->connect ("localhost", "root", "", path);
    const auto waited = nowMs() - started;

    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (connection->isConnected());
    EXPECT_GE (waited, 1500.0);
    EXPECT_LT (waited, qltest::waitSeconds * 1000.0) << "the connect waited " << waited << " ms on a server that never answers, past its 2 s bound";

    ::close (listener);
    MySQLConnection::resetInstance();
}

struct MySQLFrozenServer : public ::testing::Test, public qltest::OwnServerLibrary
{
    MySQLFrozenServer() : OwnServerLibrary ("outage", {}, { 2, 2, 2 }) {}
};

TEST_F (MySQLFrozenServer, QueriesFailWithinTheReadBoundThenAtOnceWithTheFailureShownOnceUntilTheServerAnswers)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->setUnansweredHoldOff (3000);
    controller->setReconnectWindow (1000);
    ASSERT_EQ (import (*controller, 0, 20), 20);
    ASSERT_EQ (controller->whereAll(), 20);
    errorsShown.clear();

    ASSERT_TRUE (server.suspend());

    // The first search waits for the read bound, and no longer.
    auto started = nowMs();
    EXPECT_EQ (controller->whereAll(), 0);
    const auto boundWaited = nowMs() - started;
    EXPECT_GE (boundWaited, 1500.0);
    EXPECT_LT (boundWaited, qltest::waitSeconds * 1000.0) << "a search waited " << boundWaited << " ms on a frozen server, past its 2 s bound";
    EXPECT_TRUE (connection->isServerUnanswering());

    // Everything else meanwhile fails at once: lookups, searches, a write. Calls that asked the
    // frozen server would each wait for the read bound, as the search above did.
    started = nowMs();
    for (int id = 1; id <= 20; ++id)
        EXPECT_EQ (controller->getMetadataForRecID (id, true, true), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (controller->whereAll(), 0);
    EXPECT_EQ (controller->addRecord (soundRecord (100), false, 0, false), 0);
    const auto waited = nowMs() - started;
    EXPECT_LT (waited, boundWaited) << "calls against a server known not to answer took " << waited << " ms, one read bound " << boundWaited << " ms";

    ASSERT_TRUE (qltest::waitUntil ([this] { return ! errorsShown.isEmpty(); }));
    EXPECT_EQ (errorsShown.size(), 1) << errorsShown.joinIntoString ("\n");
    EXPECT_TRUE (errorsShown[0].startsWith ("The server cannot be reached")) << errorsShown[0];

    // The server goes on: it is asked again after the hold-off and answers.
    ASSERT_TRUE (server.resume());
    ASSERT_TRUE (qltest::waitUntil ([this] { return controller->whereAll() == 20; }));
    EXPECT_FALSE (connection->isServerUnanswering());
    EXPECT_GT (controller->addRecord (soundRecord (101), false, 0, false), 0);
    EXPECT_EQ (client ("select count(*) from outage.metadata"), "21");
    EXPECT_EQ (errorsShown.size(), 1) << errorsShown.joinIntoString ("\n");
}

//==================================================================================================
// What the statements need of a session, in every session.

struct MySQLSessionSetup : public ::testing::Test, public qltest::OwnServerLibrary
{
    // A server whose own default cuts group_concat lists at 1024 bytes (as MySQL's does).
    MySQLSessionSetup() : OwnServerLibrary ("outage", { "--group-concat-max-len=1024" }) {}
};

TEST_F (MySQLSessionSetup, LaunchPadsListEveryRecordBeforeAnyBrowseStoreAndAfterAServerRestart)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    constexpr int count = 600;   // about 2,300 bytes of ids
    ASSERT_EQ (import (*controller, 0, count), count);
    ASSERT_EQ (client ("select @@global.group_concat_max_len"), "1024");

    auto pad = controller->buildLaunchPadByLibrary();
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (idsListed (*pad), count);

    ASSERT_TRUE (server.stop());
    ASSERT_TRUE (server.start());

    // The client reconnects inside the next statement: the new session is set up the same way.
    pad = controller->buildLaunchPadByLibrary();
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (idsListed (*pad), count);
}

//==================================================================================================
// A search within results whose id table the server loses.

struct MySQLNarrowing : public ::testing::Test, public qltest::OwnServerLibrary
{
    MySQLNarrowing() : OwnServerLibrary ("outage", {}) {}

    /** Restarts the server whenever the temporary id table is about to be filled, the given
        number of times. */
    void restartBeforeFills (int times)
    {
        connection->setStatementObserver ([this, times] (const juce::String& sql)
        {
            if (restarts < times && sql.contains ("_tempRecID") && sql.startsWith ("INSERT"))
            {
                ++restarts;
                EXPECT_TRUE (server.stop());
                EXPECT_TRUE (server.start());
            }
        });
    }

    int restarts = 0;
};

TEST_F (MySQLNarrowing, ASearchWithinResultsNarrowsInTheNewSessionOrFailsButNeverWidens)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    ASSERT_EQ (import (*controller, 0, 50, "Rain"), 50);
    ASSERT_EQ (import (*controller, 50, 50, "Wind"), 50);

    const auto narrowed = client ("select count(*) from outage.metadata where Library = 'Rain' and Category = 'Category 3'").getIntValue();
    const auto widened = client ("select count(*) from outage.metadata where Category = 'Category 3'").getIntValue();
    ASSERT_GT (narrowed, 0);
    ASSERT_GT (widened, narrowed);

    struct Case { int restarts; bool narrows; };
    for (const auto& c : { Case { 1, true }, Case { 2, false } })
    {
        SCOPED_TRACE ("server restarts before the fill: " + juce::String (c.restarts).toStdString());
        controller->searchWithinResults = false;
        ASSERT_EQ (controller->selectRecIDsJoined ("`Library` = 'Rain'", false), 50);
        controller->searchWithinResults = true;
        errorsShown.clear();
        restarts = 0;
        restartBeforeFills (c.restarts);

        const auto found = controller->selectRecIDsJoined ("`Category` = 'Category 3'", false);
        connection->setStatementObserver (nullptr);
        EXPECT_EQ (restarts, c.restarts);

        if (c.narrows)
        {
            // The table is filled again in the new session: the narrowed records, nothing else.
            EXPECT_EQ (found, narrowed);
            EXPECT_EQ ((int) controller->results.size(), narrowed);
            EXPECT_TRUE (errorsShown.isEmpty()) << errorsShown.joinIntoString ("\n");
        }
        else
        {
            // Lost again: the search fails, shown, and keeps the results it was to narrow.
            EXPECT_EQ (found, 0);
            EXPECT_EQ ((int) controller->results.size(), 50);
            EXPECT_TRUE (controller->searchWithinResults);
            EXPECT_EQ (errorsShown.size(), 1) << errorsShown.joinIntoString ("\n");
        }

        EXPECT_NE ((int) controller->results.size(), widened);
    }
}

//==================================================================================================
// Tables a killed server left crashed.

struct MySQLCrashedTables : public ::testing::Test, public qltest::OwnServerLibrary
{
    // The server does not repair MyISAM tables by itself when it opens them.
    MySQLCrashedTables() : OwnServerLibrary ("outage", { "--myisam-recover-options=OFF" }) {}

    /** Kills the server while another client's long insert is halfway through multitagshash, then
        starts it again: the table is left marked as crashed. */
    void killDuringALongWrite()
    {
        juce::ChildProcess writer;
        ASSERT_TRUE (writer.start (juce::StringArray { "mysql", "--no-defaults", "-S", server.socket, "-uroot", "outage", "-e",
                                                        "insert into multitagshash (id, ids) select seq, seq from seq_1_to_20000000" },
                                   0));
        const auto data = server.dataFolder().getChildFile ("outage").getChildFile ("multitagshash.MYD");
        ASSERT_TRUE (qltest::waitUntil ([&data] { return data.getSize() > 4000000; }, 60.0));
        server.kill();
        writer.waitForProcessToFinish (qltest::waitMilliseconds);
        ASSERT_TRUE (server.start());
    }
};

TEST_F (MySQLCrashedTables, TheReconnectAfterAKilledServerRepairsTheTablesItLeftCrashed)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    controller->setReconnectWindow (60000);
    ASSERT_EQ (import (*controller, 0, 200), 200);

    // A long write of another client is cut off by the kill: its table is left half-written.
    killDuringALongWrite();
    if (HasFatalFailure())
        return;

    int checks = 0;
    connection->setStatementObserver ([&checks] (const juce::String& sql) { checks += sql.startsWith ("CHECK TABLE") && sql.endsWith (" FAST") ? 1 : 0; });

    // The next write meets the lost link, reconnects, and checks the library first.
    EXPECT_GT (controller->addRecord (soundRecord (500), false, 0, false), 0);
    EXPECT_TRUE (log.contains ("multitagshash of library outage, which the server marked as crashed, repaired"))
        << log.lines().joinIntoString ("\n").getLastCharacters (3000);

    // What the server says of every table of the library now.
    for (const auto& table : { "metadata", "multitags", "multitagshash", "rdb_Library", "rdb_Category" })
    {
        const auto rows = qltest::mysqlClient (server.socket, "check table outage." + juce::String (table) + " extended");
        ASSERT_FALSE (rows.isEmpty());
        EXPECT_TRUE (rows[rows.size() - 1].endsWith ("status|OK")) << table << ": " << rows.joinIntoString ("\n");
    }

    EXPECT_EQ (client ("select count(*) from outage.metadata"), "201");
    EXPECT_TRUE (errorsShown.isEmpty()) << errorsShown.joinIntoString ("\n");

    // Once: the next writes check nothing again.
    EXPECT_EQ (checks, 1);
    EXPECT_GT (controller->addRecord (soundRecord (501), false, 0, false), 0);
    EXPECT_EQ (checks, 1);
}

TEST_F (MySQLCrashedTables, AnAccountThatMayNotRepairIsToldWhichTablesNeedItAndHow)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    ASSERT_EQ (import (*controller, 0, 50), 50);
    ASSERT_EQ (client ("create user 'reader'@'localhost' identified by 'listen'; grant select on outage.* to 'reader'@'localhost';"
                       " select count(*) from mysql.user where user = 'reader'"),
               "1");

    // A reader's view of the library, connected before the server goes.
    controller.reset();
    connection->close();
    ASSERT_EQ (connection->connect ("localhost", "reader", "listen", server.socket), "");
    controller = boost::make_shared<QLMySQLController> (connection);
    controller->serverError.connect ([this] (const juce::String& text) { errorsShown.add (text); });
    ASSERT_TRUE (controller->selectDatabase (database).wasOk());
    ASSERT_NE (controller->getMetadataForRecID (1, true, true), nullptr);

    killDuringALongWrite();
    if (HasFatalFailure())
        return;

    // The reader's next looks at the library meet the new session (the first read finds its
    // statement gone with the old one).
    errorsShown.clear();
    controller->getMetadataForRecID (2, true, true);
    controller->getMetadataForRecID (3, true, true);
    ASSERT_TRUE (qltest::waitUntil ([this] { return errorsShown.size() > 0; }));
    const auto told = errorsShown.joinIntoString ("\n");
    EXPECT_TRUE (told.contains ("as crashed: multitagshash")) << told;
    EXPECT_TRUE (told.contains ("REPAIR TABLE")) << told;

    // The table is as the kill left it: the reader repaired nothing.
    const auto rows = qltest::mysqlClient (server.socket, "check table outage.multitagshash");
    EXPECT_FALSE (rows[rows.size() - 1].endsWith ("status|OK")) << rows.joinIntoString ("\n");
}

TEST_F (MySQLCrashedTables, ARepairIsToldToTheUserAndAwaitedForTheMaintenanceBound)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    controller->setReconnectWindow (60000);
    juce::StringArray notices;
    controller->serverNotice.connect ([&notices] (const juce::String& text) { notices.add (text); });
    ASSERT_EQ (import (*controller, 0, 100), 100);

    killDuringALongWrite();
    if (HasFatalFailure())
        return;

    // The bound each check and repair statement is sent under.
    const auto bounds = connection->getTimeouts();
    juce::StringArray sentUnder;
    connection->setStatementObserver ([&] (const juce::String& sql)
    {
        if (sql.startsWith ("CHECK TABLE") || sql.startsWith ("REPAIR TABLE"))
            sentUnder.add (sql.upToFirstOccurrenceOf (" ", false, false) + " " + juce::String (connection->getCurrentReadSeconds()));
    });

    EXPECT_GT (controller->addRecord (soundRecord (500), false, 0, false), 0);
    EXPECT_TRUE (log.contains ("which the server marked as crashed, repaired")) << log.lines().joinIntoString ("\n").getLastCharacters (3000);
    connection->setStatementObserver (nullptr);

    ASSERT_TRUE (sentUnder.contains ("REPAIR " + juce::String (bounds.maintenanceSeconds))) << sentUnder.joinIntoString (", ");
    for (const auto& sent : sentUnder)
        EXPECT_TRUE (sent.endsWith (" " + juce::String (bounds.maintenanceSeconds))) << sent;
    EXPECT_EQ (connection->getCurrentReadSeconds(), bounds.readSeconds);

    // The user hears that the repair runs (on the message thread).
    ASSERT_TRUE (qltest::waitUntil ([&notices] { return ! notices.isEmpty(); }));
    EXPECT_TRUE (notices[0].contains ("multitagshash")) << notices[0];
    EXPECT_TRUE (notices[0].contains ("being repaired now")) << notices[0];
    EXPECT_TRUE (errorsShown.isEmpty()) << errorsShown.joinIntoString ("\n");
}

//==================================================================================================
// Statements that wait longer than a lookup, and the first read of a new session.

struct MySQLLongStatements : public ::testing::Test, public qltest::OwnServerLibrary
{
    MySQLLongStatements() : OwnServerLibrary ("outage", {}, { 2, 2, 2, 8 }) {}
};

TEST_F (MySQLLongStatements, AMaintenanceScopeWaitsPastTheReadBoundWhichHoldsAgainAfterIt)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    connection->setUnansweredHoldOff (0);

    // Four seconds of the server's work: past the read bound, within the maintenance bound.
    auto sleeps = [this] { return connection->query ("SELECT SLEEP(4)") != nullptr; };

    {
        const MySQLConnection::MaintenanceScope maintenance (*connection);
        EXPECT_EQ (connection->getCurrentReadSeconds(), 8);
        EXPECT_TRUE (sleeps());
        {
            const MySQLConnection::MaintenanceScope nested (*connection);
        }
        EXPECT_EQ (connection->getCurrentReadSeconds(), 8) << "an inner scope keeps the outer one's bound";
        EXPECT_TRUE (sleeps());
    }

    EXPECT_EQ (connection->getCurrentReadSeconds(), 2);
    EXPECT_FALSE (sleeps()) << "the read bound holds again";

    // After the lost link the client reconnects with the read bound, and a scope still widens it.
    ASSERT_TRUE (connection->ping());
    const MySQLConnection::MaintenanceScope again (*connection);
    EXPECT_TRUE (sleeps());
}

TEST_F (MySQLLongStatements, SelectingALibraryWaitsForItsNewPictureLinkIndexPastTheReadBound)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    connection->setUnansweredHoldOff (0);

    // A library made before the picture links had their index, which another client holds for
    // five seconds: the index waits past the read bound, within the maintenance bound.
    const auto indexed = [this] { return client ("select count(*) from information_schema.statistics where table_schema = 'outage'"
                                                 " and table_name = 'metadata' and index_name = '_PictureLinkindex'"); };
    client ("alter table outage.metadata drop index _PictureLinkindex");
    ASSERT_EQ (indexed(), "0");

    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { "mysql", "--no-defaults", "-S", server.socket, "-uroot", "-e",
                                                    "lock tables outage.metadata read; select sleep(5); unlock tables;" },
                               0));
    ASSERT_TRUE (qltest::waitUntil ([this] { return client ("select count(*) from information_schema.processlist where info = 'select sleep(5)'") == "1"; }));

    const auto session = connection->getSessionId();
    EXPECT_TRUE (controller->selectDatabase (database).wasOk());
    EXPECT_EQ (connection->getSessionId(), session) << "the link was lost\n" << log.lines().joinIntoString ("\n").getLastCharacters (2000);
    EXPECT_FALSE (connection->isServerUnanswering());
    EXPECT_EQ (connection->getCurrentReadSeconds(), 2);
    holder.waitForProcessToFinish (qltest::waitMilliseconds);

    EXPECT_EQ (indexed(), "1");
    EXPECT_TRUE (log.contains ("picture links of outage are indexed"));
    EXPECT_TRUE (errorsShown.isEmpty()) << errorsShown.joinIntoString ("\n");
}

struct MySQLRestartedServer : public ::testing::Test, public qltest::OwnServerLibrary
{
    MySQLRestartedServer() : OwnServerLibrary ("outage", {}) {}
};

TEST_F (MySQLRestartedServer, TheFirstRecordReadAfterARestartPreparesAgainAndAnswers)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    ASSERT_EQ (import (*controller, 0, 5), 5);
    ASSERT_NE (controller->getMetadataForRecID (1, true, true), nullptr);   // the statement is cached now

    for (int restart = 0; restart < 2; ++restart)
    {
        ASSERT_TRUE (server.stop());
        ASSERT_TRUE (server.start());

        qltest::LogCapture log;
        const auto record = controller->getMetadataForRecID (2 + restart, true, true);
        ASSERT_NE (record, nullptr) << "restart " << restart << "\n" << log.lines().joinIntoString ("\n");
        EXPECT_EQ (record->getString ("Description"), juce::String (1 + restart));
        EXPECT_TRUE (log.contains ("cached statements are prepared again"));
        EXPECT_EQ (controller->getMetadataForRecID (99, true, true), nullptr) << "a record that is not there is still none";
        const auto next = controller->getMetadataForRecID (1, true, true);
        ASSERT_NE (next, nullptr) << "the statement of the new session serves the next reads";
        EXPECT_EQ (next->getString ("Description"), "0");
    }
}

namespace
{
/** The filter row's request of one facet pill. */
juce::var facetRequest (const juce::String& field, const juce::String& value)
{
    auto* facet = new juce::DynamicObject();
    facet->setProperty ("facet", field);
    facet->setProperty ("value", value);
    auto* request = new juce::DynamicObject();
    request->setProperty ("facets", juce::Array<juce::var> { juce::var (facet) });
    return juce::var (request);
}
}

TEST_F (MySQLRestartedServer, ASearchWhileTheServerIsDownKeepsTheListAndSaysSoOnceAndTheServerBackAnswersTheNext)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    ASSERT_EQ (import (*controller, 0, 20), 20);
    controller->searchOrderedByLibrary (facetRequest ("Library", "Big"));
    ASSERT_EQ (controller->recordCount(), 20);
    errorsShown.clear();

    ASSERT_TRUE (server.stop());

    // Not an empty library: the list keeps what it showed, and the user hears why, once.
    for (const auto* category : { "Category 3", "Category 4" })
    {
        controller->searchOrderedByLibrary (facetRequest ("Category", category));
        EXPECT_EQ (controller->recordCount(), 20) << category;
        EXPECT_EQ (controller->recIDAtIndex (0), 1) << category;
    }
    ASSERT_EQ (errorsShown.size(), 1) << errorsShown.joinIntoString ("\n");
    EXPECT_TRUE (errorsShown[0].startsWith ("The server cannot be reached")) << errorsShown[0];
    EXPECT_TRUE (errorsShown[0].contains ("the list still shows the results of the last one")) << errorsShown[0];

    // Back: the next search reconnects by itself and answers; nothing was lost on the way.
    ASSERT_TRUE (server.start());
    controller->searchOrderedByLibrary (facetRequest ("Category", "Category 3"));
    EXPECT_EQ (controller->recordCount(), 2);
    EXPECT_EQ (client ("select count(*) from outage.metadata"), "20");
    EXPECT_GT (controller->addRecord (soundRecord (20), false, 0, false), 0);
    EXPECT_EQ (client ("select count(*) from outage.metadata"), "21");
    EXPECT_EQ (errorsShown.size(), 1) << errorsShown.joinIntoString ("\n");
}
