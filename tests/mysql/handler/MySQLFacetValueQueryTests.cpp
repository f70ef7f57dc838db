/*
 * Runs the facet value query against a real MariaDB schema that the fixture builds for each test
 * and drops afterwards. The fixture keeps a set-up failure as text in problem, and each test
 * asserts that it is empty before going on, because gtest's ASSERT macros cannot be used in a
 * constructor. The tests then read lists through MySQLFacetValueQuery::read, by way of values() or
 * directly, on the one connection, schema and lock of the fixture. A null list means that the
 * query failed, an empty list that it found nothing.
 */
#include "QLTestMariaDB.h"   // the MariaDB client and getpid

#include "mysql/handler/MySQLFacetValueQuery.h"

namespace
{
    // A schema of the test's own on the throwaway server (named after the process, dropped at
    // the end) with a Library facet table and link column and a Category column without one;
    // record 4 has no library link.
    struct FacetServer : public ::testing::Test
    {
        // A failed connection returns before schema is set, so an empty schema tells the
        // destructor that there is nothing to drop.
        FacetServer()
        {
            const auto socket = qltest::mariaDBSocket();
            connection = mysql_init (nullptr);
            if (mysql_real_connect (connection, nullptr, "root", nullptr, nullptr, 0, socket.toRawUTF8(), 0) == nullptr)
            {
                problem = "cannot connect to " + socket + " (run the test through CTest, which starts the server)";
                return;
            }
            mysql_set_character_set (connection, "utf8mb4");
            schema = "qlfacets_" + juce::String ((int) getpid());
            // The order matters: a schema left under the same process id goes first, and USE lets
            // the unqualified table names after it resolve. The loop runs on after a failure, so
            // problem holds the last statement that failed.
            for (auto sql : { "DROP DATABASE IF EXISTS `" + schema + "`", "CREATE DATABASE `" + schema + "`", "USE `" + schema + "`",
                              juce::String ("CREATE TABLE metadata (RecID INT PRIMARY KEY, Category TEXT, _LibraryLink INT)"),
                              juce::String ("CREATE TABLE rdb_Library (RecID INT PRIMARY KEY, Library VARCHAR(100), weighting INT)"),
                              juce::String ("INSERT INTO rdb_Library VALUES (1, 'Nature', 0), (2, 'Hollywood Edge', 0), (3, 'Unused', 0)"),
                              juce::String ("INSERT INTO metadata VALUES (1, 'WEATHER', 1), (2, 'DOORS', 2), (3, 'DOORS', 2), (4, '', NULL)") })
                if (mysql_query (connection, sql.toRawUTF8()) != 0)
                    problem = juce::String::fromUTF8 (mysql_error (connection)) + " in: " + sql;
        }

        ~FacetServer() override
        {
            if (schema.isNotEmpty())
                mysql_query (connection, ("DROP DATABASE IF EXISTS `" + schema + "`").toRawUTF8());
            // Runs even when the connection failed, since mysql_init allocated the handle.
            mysql_close (connection);
        }

        // Passes no bound values, so an idSelect given here must carry its values as literals.
        MySQLFacetValueQuery::SharedStrings values (const juce::String& field, const juce::String& idSelect = {})
        {
            return MySQLFacetValueQuery::read (connection, schema, field, { "Library" }, idSelect, lock);
        }

        // RecID is the primary key, so its list has one entry per record and its size is the row
        // count. A dropped metadata table would give "none".
        juce::String count()
        {
            auto list = values ("RecID");
            return list != nullptr ? juce::String (list->size()) : juce::String ("none");
        }

        MYSQL* connection = nullptr;
        juce::String schema, problem;
        juce::CriticalSection lock;
    };

TEST_F (FacetServer, ListsAFieldsValuesFromItsFacetTableOrTheMetadata)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    EXPECT_TRUE (MySQLFacetValueQuery::hasFacetTable (connection, schema, "Library"));
    EXPECT_FALSE (MySQLFacetValueQuery::hasFacetTable (connection, schema, "Category"));

    struct Case { const char* field; const char* idSelect; const char* expected; };
    // Without an id select the Library list is the whole facet table, so "Unused" appears though
    // no record links to it. With one, only the chosen records count: 'DOORS' picks records 2 and
    // 3, both linked to library 2, which gives "Hollywood Edge" once. A leading "|" is the empty
    // value, sorted first.
    const Case cases[] = {
        { "Library",  "",                                                "Hollywood Edge|Nature|Unused" },
        { "library",  "",                                                "Hollywood Edge|Nature|Unused" },   // the list's spelling
        { "Library",  "select RecID from metadata where Category = 'DOORS'", "Hollywood Edge" },
        { "Library",  "select RecID from metadata where RecID > 2",         "|Hollywood Edge" },   // the unlinked record: empty, no "n/a"
        { "Category", "",                                                "|DOORS|WEATHER" },
        { "Category", "select RecID from metadata where RecID < 3",         "DOORS|WEATHER" },
    };
    for (const auto& c : cases)
    {
        auto list = values (c.field, c.idSelect);
        ASSERT_NE (list, nullptr) << c.field << " " << c.idSelect;
        juce::StringArray sorted (*list);
        sorted.sort (false);
        EXPECT_EQ (sorted.joinIntoString ("|"), c.expected) << c.field << " " << c.idSelect;
    }
}

// A backtick inside a quoted MySQL name is written twice and read as one literal character, so it
// cannot close the quotes.
TEST_F (FacetServer, AFieldNameCannotLeaveItsQuotes)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    EXPECT_EQ (MySQLFacetValueQuery::quoteName ("a`b"), "`a``b`");

    // A name that would end the quotes reads as one (missing) column: the query fails, no table
    // goes, and the failure is a null list.
    qltest::LogCapture log;
    EXPECT_EQ (values ("Category` from metadata; drop table metadata; -- "), nullptr);
    EXPECT_TRUE (log.contains ("MySQL facet values failed"));
    EXPECT_EQ (count(), "4");
    EXPECT_EQ (values (""), nullptr);
}

TEST_F (FacetServer, TheIdSelectsValuesAreBoundInOrder)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // A value longer than the first read buffer comes back whole.
    const auto longCategory = juce::String::repeatedString ("LONG", 200);
    ASSERT_EQ (mysql_query (connection, ("INSERT INTO metadata VALUES (5, '" + longCategory + "', 3)").toRawUTF8()), 0);

    // Failure becomes "null" to keep it apart from an empty list, which joins to "".
    auto read = [this] (const juce::String& field, const juce::String& idSelect, const juce::StringArray& bound)
    {
        auto list = MySQLFacetValueQuery::read (connection, schema, field, { "Library" }, idSelect, lock, bound);
        if (list == nullptr)
            return juce::String ("null");
        list->sort (false);
        return list->joinIntoString ("|");
    };

    // WEATHER selects record 1, linked to Nature; DOORS selects records 2 and 3, linked to
    // Hollywood Edge.
    EXPECT_EQ (read ("Library", "select RecID from metadata where Category = ? or Category = ?", { "WEATHER", "DOORS" }), "Hollywood Edge|Nature");
    // Pasted into the SQL, the quote would end the literal and '1'='1' would select all the
    // records. Bound, the whole text is compared with Category and matches none.
    EXPECT_EQ (read ("Library", "select RecID from metadata where Category = ?", { "nothing' or '1'='1" }), "");   // a value, never SQL
    EXPECT_EQ (read ("Category", "select RecID from metadata where RecID = ?", { "5" }), longCategory);
    EXPECT_EQ (read ("Category", "select RecID from metadata where RecID = ?", {}), "null");   // a placeholder without its value
}

} // namespace
