/*
 * Checks quoting for SQL text: escapeSQLQuotes doubles both quote characters, the SQLite literal
 * helpers double the single quote alone, and the identifier helper doubles the double quote.
 */
#include "SQLiteTestSupport.h"

#include "database/sqlite/SQLiteQuoting.h"
#include "search/query/SQLQuotes.h"

using namespace qltest;

TEST (SQLQuoting, EscapeSQLQuotesDoublesBothQuoteCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        { "'a\"",            "''a\"\"" },
        { "",                "" },
        { "no quotes",       "no quotes" },
        { "it's 12\" Vinyl", "it''s 12\"\" Vinyl" },
    };

    for (auto& [input, expected] : cases)
        EXPECT_EQ (escapeSQLQuotes (input), expected) << input;
}

TEST (SQLQuoting, SQLiteLiteralsKeepDoubleQuotesAndMatchTheStoredValue)
{
    SQLiteFixture f;
    f.db->execute ("CREATE TABLE t (name TEXT);");

    for (auto value : { juce::String ("12\" Vinyl"), juce::String ("it's"), juce::String ("'; DROP TABLE t; --"),
                        juce::String ("\"quoted\" 'both'") })
    {
        // Binding needs no quoting, so the stored value is the reference that the escaped literal
        // must match.
        auto insert = f.db->prepare ("INSERT INTO t VALUES (?)");
        insert->bindString (1, value);
        ASSERT_TRUE (insert->run());

        EXPECT_EQ (f.scalar ("SELECT " + sqliteQuoteString (value)), value);
        EXPECT_EQ (f.scalar ("SELECT count(*) FROM t WHERE name = '" + sqliteEscapeString (value) + "'"), "1") << value;
    }

    // The table is still there, so the DROP TABLE text stayed inside its literal.
    EXPECT_EQ (f.db->getTableNames(), juce::StringArray ("t"));
    EXPECT_EQ (sqliteQuoteIdentifier ("a\"b"), "\"a\"\"b\"");
}
