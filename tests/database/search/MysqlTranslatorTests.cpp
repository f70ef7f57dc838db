/*
 * Checks the SQL conditions that findparsemysql writes for search texts, first as exact strings
 * and then by running them on a MariaDB table. The string tests go mostly through condition, which
 * sets up a translator for one text and returns what buildWhereClause wrote. The server tests pass
 * such conditions to LibraryTable, whose ids method returns the matching RecIDs as a
 * comma-separated list or an error text. The expected lists therefore depend on the rows that its
 * constructor inserts.
 */
#include "SearchTestSupport.h"

#include <QLTestMariaDB.h>

#include "database/search/findparsemysql.h"

namespace
{
// Translators get a pointer to this list, so it has to outlive them. A change here must also reach
// match below and the FULLTEXT index in LibraryTable, because InnoDB rejects a MATCH whose columns
// no such index covers.
const juce::StringArray fullTextFields { "Description", "Category" };
const juce::String match ("MATCH(`Description`,`Category`) AGAINST(");

// Returns an empty string when the text sets no restriction, as for "*". A null thesaurus means
// that words are not replaced by synonyms.
juce::String condition (const juce::String& text, const int16_t* thesaurus = nullptr)
{
    findparsemysql translator (&fullTextFields);
    translator.thesaurus = thesaurus;
    juce::String output;
    translator.buildWhereClause (text, output);
    return output;
}

/** A shared library table with a FULLTEXT index on exactly the translator's fields. */
class LibraryTable
{
public:
    LibraryTable()
    {
        // The error stays readable in db, where the tests assert on it before running any
        // condition.
        if (db.error().isNotEmpty())
            return;

        db.execute ("CREATE TABLE `library` (RecID INT PRIMARY KEY, Description TEXT, Category TEXT, "
                    "FULLTEXT (Description, Category)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");

        // RecIDs follow the order of these rows from 1, so a new row belongs at the end. Row 4 has
        // rain in Description, row 5 in Category, and row 9 only inside "drain", which tells word
        // searches from Contains searches. Row 8 carries a quote and a backslash to test escaping,
        // and row 6 a NULL category.
        const char* rows[][2] = {
            { "dog barking", "animals" }, { "cat meow", "animals" }, { "cat bark", "pets" },
            { "rain storm", "weather" }, { "heavy wind", "rain" }, { "hound howling", nullptr },
            { "mutt running", "pets" }, { "it's loud\\thunder", "weather" }, { "drain pipe", "plumbing" },
            { "mutt chasing cat", "pets" },
        };

        int recid = 0;
        for (auto& row : rows)
        {
            auto literal = [] (const char* value)
            {
                // MariaDB reads a backslash in a literal as an escape by default, so it is doubled
                // like the quote: it's loud\thunder is sent as 'it''s loud\\thunder'.
                return value == nullptr ? juce::String ("NULL")
                                        : "'" + juce::String (value).replace ("\\", "\\\\").replace ("'", "''") + "'";
            };

            db.execute ("INSERT INTO `library` VALUES (" + juce::String (++recid) + ", "
                        + literal (row[0]) + ", " + literal (row[1]) + ")");
        }
    }

    /** The RecIDs that the condition selects, or the server's complaint. */
    juce::String ids (const juce::String& where)
    {
        // The fixed order makes the list comparable as a string. The condition must not be empty,
        // since WHERE needs an expression.
        const auto found = db.column ("SELECT RecID FROM `library` WHERE " + where + " ORDER BY RecID");
        return db.error().isNotEmpty() ? "error: " + db.error() : found.joinIntoString (",");
    }

    qltest::MariaDBTestDatabase db;
};
}

// The comparison is exact, including spaces: a MATCH part ends in a space of its own, hence the
// two spaces before AND and OR.
TEST (MysqlTranslator, WritesFullTextAndSqlConditions)
{
    // Full text cannot find the middle of a word, so "*rain" becomes a LIKE, and "dog -*rain" is
    // split into a MATCH and a LIKE. A lone negated word puts NOT outside the MATCH, because a
    // boolean search made up of excluded words alone returns no rows. In LIKE, two percent signs
    // match the same as one.
    const std::pair<const char*, juce::String> cases[] = {
        { "dog,cat -bark",       match + "'+( dog*( +cat* -bark*) ) ' IN BOOLEAN MODE) " },
        { "dog",                 match + "'+dog*' IN BOOLEAN MODE) " },
        { "-dog",                "NOT " + match + "'+dog*' IN BOOLEAN MODE) " },
        { "-(dog)",              "NOT " + match + "'+dog*' IN BOOLEAN MODE) " },
        { "--dog",               "NOT " + match + "'-dog*' IN BOOLEAN MODE) " },
        { "*rain",               "(concat_ws(' ', `Description`,`Category`) LIKE '%%rain%%')" },
        { "dog -*rain",          match + "'+dog*' IN BOOLEAN MODE)  AND NOT (concat_ws(' ', `Description`,`Category`) LIKE '%%rain%%')" },
        { "{RecID<100}",         "(RecID<100)" },
        { "*",                   "" },
        { "* -*",                "(RecID=0)" },
        { "Rain*",               match + "'+Rain*' IN BOOLEAN MODE) " },
        { "dog cat",             match + "'+dog* +cat*' IN BOOLEAN MODE) " },
        { "dog,cat",             match + "'+( dog* cat*) ' IN BOOLEAN MODE) " },
        { "\"big cat\" dog",     match + "'\"big cat\" +dog*' IN BOOLEAN MODE) " },
        { "dog \"big cat\"",     match + "'+dog*\"big cat\"' IN BOOLEAN MODE) " },
        { "Description^rain",    match + "'+rain*' IN BOOLEAN MODE) " },
        { "dog Category<pets",   match + "'+dog* +pets*' IN BOOLEAN MODE) " },
        { "Category^*rain",      "(concat_ws(' ', `category`) LIKE '%%rain%%')" },
        { "john@example.com",    match + "'+\"john@example.com\"' IN BOOLEAN MODE) " },   // operators inside a word
        { "(dog,*rain) cat",     "(" + match + "'+dog*' IN BOOLEAN MODE)  OR (concat_ws(' ', `Description`,`Category`) LIKE '%%rain%%')) AND "
                                     + match + "'+cat*' IN BOOLEAN MODE) " },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (condition (text), expected) << "text: " << text;
}

TEST (MysqlTranslator, EscapesUserTextInsideLiterals)
{
    // A backslash in a LIKE pattern is written four times: the literal halves it to two, and LIKE,
    // which has the backslash as its own escape, reads those as one. Backticks are doubled inside
    // a column name, and text in braces is copied unchanged.
    const std::pair<const char*, juce::String> cases[] = {
        { "\"it's a\\b\"",    match + "'\"it''s a\\\\b\"' IN BOOLEAN MODE) " },
        { "back\\slash",      match + "'+back\\\\slash*' IN BOOLEAN MODE) " },
        { "*a\\b",            "(concat_ws(' ', `Description`,`Category`) LIKE '%%a\\\\\\\\b%%')" },
        { "de`sc^*x",         "(concat_ws(' ', `de``sc`) LIKE '%%x%%')" },
        { "{Category='x'}",   "(Category='x')" },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (condition (text), expected) << "text: " << text;
}

TEST (MysqlTranslator, ConditionForOneTextIsNeverEmpty)
{
    findparsemysql translator (&fullTextFields);

    // Where buildWhereClause would leave nothing, buildCondition gives a condition that holds for
    // positive RecIDs, so the result can be put after WHERE.
    EXPECT_EQ (translator.buildCondition ("*"), "RecID>0");
    EXPECT_EQ (translator.buildCondition (""), "RecID>0");
    EXPECT_EQ (translator.buildCondition ("  "), "RecID>0");
    EXPECT_EQ (translator.buildCondition ("((,"), "RecID>0");
    EXPECT_EQ (translator.buildCondition ("dog"), match + "'+dog*' IN BOOLEAN MODE) ");

    // Old content in the output must be cleared even when there is no condition to write.
    juce::String output ("left over");
    EXPECT_FALSE (translator.buildWhereClause ("", output));
    EXPECT_TRUE (output.isEmpty());
}

TEST (MysqlTranslator, ThesaurusWritesSynonymsAsPhrasesAndWordsWithoutStars)
{
    searchtest::TestThesaurus thesaurus;
    searchtest::TestThesaurus categoriesOnly (true);

    // With a thesaurus, a word that has synonyms is replaced by them as quoted phrases, and one
    // without them, like cat, is written without the star so that it matches as a whole word. A
    // star typed by the user stays. "Description^dog" is expanded too, but "Description>dog" keeps
    // its word.
    const std::pair<const char*, juce::String> cases[] = {
        { "dog cat",             match + "'+(\"hound\"\"mutt\")  +cat' IN BOOLEAN MODE) " },
        { "dog",                 match + "'+(\"hound\"\"mutt\") ' IN BOOLEAN MODE) " },
        { "-dog",                "NOT " + match + "'+(\"hound\"\"mutt\") ' IN BOOLEAN MODE) " },
        { "cat Rain*",           match + "'+cat +Rain*' IN BOOLEAN MODE) " },
        { "Description^dog",     match + "'+(\"hound\"\"mutt\") ' IN BOOLEAN MODE) " },
        { "Description>dog",     match + "'+dog' IN BOOLEAN MODE) " },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (condition (text, thesaurus.get()), expected) << "text: " << text;

    // A single synonym is written as a bare phrase, without the plus and brackets that a group
    // gets.
    EXPECT_EQ (condition ("dog cat", categoriesOnly.get()), match + "'\"hound\" +cat' IN BOOLEAN MODE) ");
}

TEST (MysqlTranslator, ConditionsSelectTheExpectedRowsOnMariaDB)
{
    LibraryTable library;
    ASSERT_TRUE (library.db.error().isEmpty()) << library.db.error();

    // In "dog,cat -bark" the exclusion belongs to cat alone: row 3 drops out, while row 1 stays
    // although "barking" starts with bark. "Description^rain" also finds row 5, since its MATCH
    // covers both fields, whereas "Description^*rain" looks in that one column and finds 4 and 9.
    const std::pair<const char*, const char*> cases[] = {
        { "dog",                     "1" },
        { "-dog",                    "2,3,4,5,6,7,8,9,10" },
        { "dog,cat -bark",           "1,2,10" },
        { "dog,cat",                 "1,2,3,10" },
        { "cat mutt",                "10" },
        { "*rain",                   "4,5,9" },
        { "dog -*rain",              "1" },
        { "{RecID<3}",               "1,2" },
        { "Description^rain",        "4,5" },
        { "Category^*rain",          "5" },
        { "Description^*rain",       "4,9" },
        { "\"it's loud\\thunder\"",  "8" },
        { "*loud\\thun",             "8" },
        { "* -*",                    "" },
    };

    for (auto& [text, ids] : cases)
        EXPECT_EQ (library.ids (condition (text)), juce::String (ids)) << "text: " << text << "\ncondition: " << condition (text);

    findparsemysql translator (&fullTextFields);
    // buildCondition is needed here, because condition would return an empty string for "*".
    EXPECT_EQ (library.ids (translator.buildCondition ("*")), "1,2,3,4,5,6,7,8,9,10");

    // Malformed terms still give conditions the server accepts.
    for (auto* text : { "(dog,cat", "dog)", "+dog", "a<>b", "dog,,cat", "-(-(dog))", "dog -", ",dog",
                        "(((dog)))", "-*rain", "Description^", "^rain", "dog  a", "\"\" dog", "", "-",
                        "john@example.com", "~dog", "dog~", "@dog", "**", "a<b", "x>y" })
        EXPECT_FALSE (library.ids (translator.buildCondition (text)).startsWith ("error")) << "text: " << text;
}

TEST (MysqlTranslator, ThesaurusConditionsSelectTheExpectedRowsOnMariaDB)
{
    LibraryTable library;
    ASSERT_TRUE (library.db.error().isEmpty()) << library.db.error();
    searchtest::TestThesaurus thesaurus;
    searchtest::TestThesaurus categoriesOnly (true);

    // Row 1 contains dog but is not found: the condition holds just the synonyms, hound in row 6
    // and mutt in rows 7 and 10.
    EXPECT_EQ (library.ids (condition ("dog", thesaurus.get())), "6,7,10");
    EXPECT_EQ (library.ids (condition ("dog cat", thesaurus.get())), "10");
    EXPECT_EQ (library.ids (condition ("dog", categoriesOnly.get())), "6");
}

TEST (MysqlTranslator, TermTooDeepToWriteFindsNothing)
{
    // Joined by commas, the words nest to the right: 199999 Or nodes with the last word below them
    // make the 200000 levels named in the log.
    juce::StringArray words;
    for (int i = 0; i < 200000; ++i)
        words.add ("w" + juce::String (i));

    // The capture has to exist before the translator runs, so that the message is written during
    // its lifetime.
    qltest::LogCapture log;
    findparsemysql translator (&fullTextFields);
    // The fallback is the condition that matches nothing, not the "RecID>0" given for an empty
    // text, so an oversized search does not return the whole library.
    EXPECT_EQ (translator.buildCondition (words.joinIntoString (",")), "(RecID=0)");
    EXPECT_TRUE (log.contains ("Search term too long: 200000 levels"));
}
