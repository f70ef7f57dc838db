/*
 * Exercises the controller's work on whole libraries: judging the server's settings, reporting
 * errors, and creating, listing, selecting and dropping databases, up to the permissions read from
 * a shared one. Apart from the first test, everything runs on the fixture's live connection. Its
 * helpers make uniquely named libraries, record the SQL sent, and answer alert boxes with a preset
 * button. Many checks bypass the controller and read the tables directly, so its own caches cannot
 * hide a wrong result.
 */
#include "../MySQLTestSupport.h"

#include <thread>

namespace
{
using Fixture = qltest::MySQLControllerFixture;

// A plain TEST is enough, as the judging function is static and works on a dictionary without a
// server.
TEST (MySQLServerCheck, JudgesTheServersFullTextAndPacketSettings)
{
    struct Case { const char* stopwords; const char* minimumWord; const char* packet; const char* expected; };
    // The packet limit is 1048576 (1024 x 1024) and must be exceeded: that number still warns and
    // one more does not. A size of 0 is passed over like a missing one. Of the word lengths here,
    // 3 warns while 2 and an empty text do not. The warnings are joined in a fixed order, each
    // ending in a space.
    const Case cases[] = {
        { "(built-in)", "3", "1048576", "Warning : Using built-in stopword file Warning : ft_min_word_len = 3 Warning max_allowed_packet is too small " },
        { "(built-in)", "3", "1048577", "Warning : Using built-in stopword file Warning : ft_min_word_len = 3 " },
        { "/etc/stop",  "2", "1",       "Warning max_allowed_packet is too small " },
        { "/etc/stop",  "2", "0",       "" },
        { "",           "",  nullptr,   "" },
    };

    for (const auto& c : cases)
    {
        QLCFDictionary variables;
        variables.setString (c.stopwords, "ft_stopword_file");
        variables.setString (c.minimumWord, "ft_min_word_len");
        // A null packet leaves the key out of the dictionary, which is the case of a variable the
        // server did not report.
        if (c.packet != nullptr)
            variables.setString (c.packet, "max_allowed_packet");
        EXPECT_EQ (QLMySQLController::judgeServerVariables (&variables), c.expected) << c.packet;
    }

    EXPECT_EQ (QLMySQLController::judgeServerVariables (nullptr), "unable to retrieve server variables");
}

TEST_F (Fixture, ConstructionLogsTheServersWarningsAfterTheVariableErrorCaption)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    QLMySQLController another (connection);

    const auto variables = another.getServerVariables();
    ASSERT_NE (variables, nullptr);
    EXPECT_TRUE (variables->hasKey ("max_allowed_packet"));
    const auto warnings = another.checkServerVariables();
    ASSERT_TRUE (warnings.isNotEmpty());   // the throwaway server keeps the built-in stop words
    // The capture began before the controller was constructed, since it is the constructor that
    // logs. Caption and warnings follow each other without a space.
    EXPECT_TRUE (log.contains ("MySQL Variable Error." + warnings));
}

TEST_F (Fixture, CheckErrorLogsTheCutCaptionAndSignalsOnlyOnTheMessageThread)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    int signalled = 0;
    controller->serverError.connect ([&signalled] (const juce::String&) { ++signalled; });

    EXPECT_EQ (controller->checkError ("nothing failed"), "");
    // checkError reports the connection's latest error, so this failing statement has to come
    // after the call that expects none and directly before the one that expects the message.
    connection->execute ("select * from no_such_database.no_such_table");

    const auto caption = juce::String::repeatedString ("abcdefghij", 15);
    qltest::LogCapture log;
    const auto message = controller->checkError (caption);
    EXPECT_TRUE (message.startsWith ("Error Number:1146 Error String:Table 'no_such_database.no_such_table' doesn't exist")) << message;
    // The caption is 15 x 10 = 150 characters long and the message keeps the first 100.
    EXPECT_TRUE (message.endsWith (" Passed String:" + caption.substring (0, 100))) << message;
    EXPECT_TRUE (log.contains (message));
    EXPECT_EQ (signalled, 1);

    // The join makes sure the worker is done before the counter is read. It must still be 1,
    // because a call away from the message thread does not signal.
    std::thread worker ([this] { controller->checkError ("from a worker"); });
    worker.join();
    EXPECT_EQ (signalled, 1);
}

TEST_F (Fixture, ANewLibraryHoldsItsSchemaRowCounterIdentityAndPictureIndex)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("new");
    EXPECT_EQ (controller->getDatabaseName(), database);

    const auto schema = rows ("select `schema`, version, version_min, UMID, ql_version, display_name from `" + database + "`.`schema`");
    ASSERT_EQ (schema.size(), 1);
    // The rows helper joins a row's columns with "|" and shows NULL as the text "NULL", so the
    // fields follow the order of the select.
    const auto fields = juce::StringArray::fromTokens (schema[0], "|", "");
    EXPECT_EQ (fields[0], "quillonHQ");
    EXPECT_EQ (fields[1], "2");
    EXPECT_EQ (fields[2], "2");
    EXPECT_EQ (fields[3].length(), 32);
    EXPECT_TRUE (fields[3].containsOnly ("0123456789abcdef"));
    EXPECT_TRUE (fields[4].isNotEmpty());
    EXPECT_EQ (fields[5], "NULL");

    EXPECT_EQ (rows ("select counter_id from `" + database + "`.counter"), juce::StringArray ("0"));
    const auto identity = rows ("select _UMID from `" + database + "`.uuid");
    ASSERT_EQ (identity.size(), 1);
    EXPECT_EQ (identity[0].length(), 32);
    EXPECT_TRUE (identity[0].containsOnly ("0123456789abcdef"));
    // The stored identity works in both directions: the controller reports it for the selected
    // library and finds the library's name from it.
    EXPECT_EQ (controller->getDatabaseUUID(), identity[0]);
    EXPECT_EQ (controller->getDatabaseNameForUUID (identity[0]), database);

    // The statistics view has one row for each column of an index, so 1 means the index exists and
    // covers a single column.
    EXPECT_EQ (rows ("select count(*) from information_schema.statistics where table_schema = '" + database
                     + "' and table_name = 'metadata' and index_name = '_PictureLinkindex'"), juce::StringArray ("1"));
    for (auto* table : { "artwork", "waveform", "multitags", "multitagshash", "playlists", "links" })
        EXPECT_EQ (rows ("select count(*) from information_schema.tables where table_schema = '" + database + "' and table_name = '" + table + "'"),
                   juce::StringArray ("1")) << table;
    EXPECT_TRUE (controller->getDatabaseNames().contains (database));
}

TEST_F (Fixture, TheListHoldsOnlyLibrariesAndOddNamesAreListedSelectedAndDropped)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto bare = name ("bare");
    const auto old = name ("old");
    // Two databases that must not be listed: one has no tables at all, the other has metadata and
    // schema tables but only a version column holding 1, where a new library has 2.
    connection->execute ("CREATE DATABASE `" + bare + "`");
    connection->execute ("CREATE DATABASE `" + old + "`");
    connection->execute ("CREATE TABLE `" + old + "`.metadata (RecID INT)");
    connection->execute ("CREATE TABLE `" + old + "`.`schema` (version INT)");
    connection->execute ("INSERT INTO `" + old + "`.`schema` VALUES (1)");

    // The backtick would end a quoted identifier and the apostrophe a string literal, so every
    // statement built with this name has to escape it for its place.
    const auto odd = library ("o`dd'x");
    const auto list = *controller->refreshDatabaseList();
    EXPECT_TRUE (list.contains (odd));
    EXPECT_FALSE (list.contains (bare));
    EXPECT_FALSE (list.contains (old));

    EXPECT_TRUE (controller->selectDatabase (odd).wasOk());
    EXPECT_EQ (controller->selectDatabase (name ("missing")).getErrorMessage(), "Unable to selectDatabase");
    // A failed selection must not stand in the way of selecting a valid library afterwards.
    EXPECT_TRUE (controller->selectDatabase (odd).wasOk());
    controller->dropDatabase (odd);
    EXPECT_FALSE (controller->getDatabaseNames().contains (odd));
    EXPECT_EQ (rows ("select count(*) from information_schema.schemata where schema_name = '" + connection->escapeString (odd) + "'"),
               juce::StringArray ("0"));
    EXPECT_FALSE (controller->selectDatabase ({}).wasOk());
}

TEST_F (Fixture, CancellingTheExistsBoxLeavesTheLibraryAsItWas)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("exists");
    // This one record shows whether the library was laid out again: it has to survive Cancel and
    // be gone after OK.
    connection->execute ("INSERT INTO `" + database + "`.metadata (Filename, Pathname, FilePath, _FilePathHash) VALUES ('a', 'b', 'c', 'd')");

    // The answer is set before the call because createDatabase asks while it runs. Here 1 stands
    // for Cancel and 0, further down, for OK.
    alerts.setAnswer (1);
    const auto result = controller->createDatabase (database, "Effects", false);
    EXPECT_EQ (result.getErrorMessage(), "database already exists");
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Database Exists");
    EXPECT_EQ (alerts.alerts()[0].text, "The database already exists. If you continue, the data in the database will be erased.  Are you sure you want to continue?");
    EXPECT_EQ (rows ("select count(*) from `" + database + "`.metadata"), juce::StringArray ("1"));

    // OK lays the library out anew.
    alerts.setAnswer (0);
    EXPECT_TRUE (controller->createDatabase (database, "Effects", false).wasOk());
    EXPECT_EQ (rows ("select count(*) from `" + database + "`.metadata"), juce::StringArray ("0"));
}

TEST_F (Fixture, SelectingALibraryAgainSendsNoSchemaQueries)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto first = library ("first");
    const auto second = library ("second");
    // A second controller on the same connection has not selected any library yet, so its first
    // selection has to read the schema.
    QLMySQLController fresh (connection);

    sent.clear();
    ASSERT_TRUE (fresh.selectDatabase (first).wasOk());
    const auto columns = fresh.columnNames;
    EXPECT_EQ (countSent ("SHOW FIELDS"), 2);
    EXPECT_EQ (countSent ("SHOW INDEX"), 1);
    EXPECT_EQ (countSent ("DESCRIBE"), 1);
    EXPECT_EQ (countSent ("`uuid`"), 2);
    // Selecting another library in between makes the next selection of the first a real change
    // back, not a repeat of the current one.
    ASSERT_TRUE (fresh.selectDatabase (second).wasOk());

    sent.clear();
    ASSERT_TRUE (fresh.selectDatabase (first).wasOk());
    EXPECT_EQ (countSent ("SHOW FIELDS"), 0);
    EXPECT_EQ (countSent ("SHOW INDEX"), 0);
    EXPECT_EQ (countSent ("DESCRIBE"), 0);
    EXPECT_EQ (countSent ("`uuid`"), 0);
    // No schema query was sent, yet the columns equal the copy taken after the first selection, so
    // they come from what the controller kept.
    EXPECT_EQ (fresh.columnNames, columns);
    EXPECT_EQ (fresh.facetNames, juce::StringArray ({ "Category", "Library" }));
}

TEST_F (Fixture, FixedNamesPermissionsAreStoredUnderTheServersSpelling)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto sounds = library ("Sounds");
    // The list is refreshed so that it holds the new library, against which the names in the
    // permissions are matched.
    controller->refreshDatabaseList();

    connection->execute ("CREATE DATABASE IF NOT EXISTS ql_permissions");
    // The database name is fixed, so an earlier run may have left it behind. Hence IF NOT EXISTS
    // above and a table made anew here.
    connection->execute ("DROP TABLE IF EXISTS ql_permissions.permissions");
    connection->execute ("CREATE TABLE ql_permissions.permissions (xmlPermissions TEXT)");

    // Replaces the table's single row, so each document is read by itself.
    auto write = [this] (const juce::String& document)
    {
        connection->execute ("DELETE FROM ql_permissions.permissions");
        connection->execute ("INSERT INTO ql_permissions.permissions VALUES ('" + connection->escapeString (document) + "')");
    };

    write ("<doc><dbName>" + sounds.toLowerCase() + "<groupName>editors<permissions><scanSounds>true</scanSounds><edit>yes</edit>"
           "</permissions></groupName></dbName><dbName>nowhere_db<groupName>x<permissions><edit>true</edit></permissions></groupName></dbName></doc>");
    const auto map = controller->readPermissions();
    ASSERT_NE (map.getDynamicObject(), nullptr);
    // The document names two databases, but nowhere_db matches no library and is dropped. The
    // lower-case name is found again under the spelling in the list.
    EXPECT_EQ (map.getDynamicObject()->getProperties().size(), 1);
    EXPECT_TRUE ((bool) map[juce::Identifier (sounds)]["editors"]["scanSounds"]);
    // Only "true" grants here; the document's "yes" reads as false.
    EXPECT_FALSE ((bool) map[juce::Identifier (sounds)]["editors"]["edit"]);

    // An empty document and one that does not parse both give void, which differs from an object
    // without entries.
    for (auto* broken : { "", "<doc><dbName>unclosed" })
    {
        write (broken);
        EXPECT_TRUE (controller->readPermissions().isVoid()) << broken;
    }

    connection->execute ("DROP DATABASE ql_permissions");
}
}
