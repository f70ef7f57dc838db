/*
 * Checks how findparsesqlite turns typed search text into a full-text expression, the list of its
 * pieces and a WHERE condition. Some tests pass text through toFullText and compare the result
 * with an exact string; others run the result against FullTextFixture, an in-memory table of nine
 * records, and compare the ids found. The strings pin spacing and grouping, while the ids show
 * that SQLite reads the expression as meant. The later tests cover text with nothing to search,
 * words replaced by synonyms, and terms too large to write, which must give an expression that
 * finds nothing and a log line.
 */
#include "SearchTestSupport.h"

#include "database/search/findparsesqlite.h"

#include <sqlite3.h>

namespace
{
struct Translation
{
    juce::String expression;
    juce::StringArray pieces;
};

// The translator is given the address of the local field list, so both live only for this call and
// the result carries nothing but strings. Without a thesaurus the words are translated as typed.
Translation toFullText (const juce::String& text, const int16_t* thesaurus = nullptr)
{
    const juce::StringArray fields { "Description", "Category" };
    findparsesqlite translator (&fields, thesaurus);
    Translation result;
    juce::Array<juce::var> pieces;
    translator.buildExpression (text, result.expression, pieces);

    // The pieces arrive as juce::var; as strings they can be joined and compared in one check.
    for (auto& piece : pieces)
        result.pieces.add (piece.toString());

    return result;
}

/** The library's full-text table, filled with a few records, queried the way the controller
    does: the expression in parentheses reaches MATCH as written (the controller binds it; here
    a literal with its apostrophes doubled carries it). */
class FullTextFixture
{
public:
    FullTextFixture()
    {
        // An in-memory database belongs to its connection alone, so each fixture starts empty and
        // vanishes when it is closed.
        sqlite3_open (":memory:", &db);
        exec ("CREATE VIRTUAL TABLE `fulltext` USING fts4(Description, Category)");
        // Holds only ids, the same ones as the docids of the full-text table, so that a WHERE
        // condition on recid can be run as a whole statement.
        exec ("CREATE TABLE `library` (recid INTEGER PRIMARY KEY)");

        // The position in this list is the record's id, counted from 1, and the tests name records
        // by it: "dog barking" is 1 and "plank 5'10 long" is 9. Add new rows at the end, and check
        // that they match none of the searches below.
        const char* rows[][2] = {
            { "dog barking", "animals" }, { "cat meow", "animals" }, { "cat bark", "pets" },
            { "big cat roaring", "wild" }, { "it's loud", "weather" }, { "rain storm", "weather" },
            { "big cat chases dog", "wild" }, { "hound with cat", "pets" }, { "plank 5'10 long", "wood" },
        };

        int docid = 0;
        for (auto& row : rows)
        {
            ++docid;
            exec (juce::String ("INSERT INTO `fulltext` (docid, Description, Category) VALUES (")
                  + juce::String (docid) + ", '" + juce::String (row[0]).replace ("'", "''") + "', '" + row[1] + "')");
            exec ("INSERT INTO `library` (recid) VALUES (" + juce::String (docid) + ")");
        }
    }

    ~FullTextFixture()  { sqlite3_close (db); }

    juce::String matchIds (const juce::String& expression)
    {
        // The doubling comes after the parentheses are added and covers the whole expression:
        // "it's" in double quotes reaches the SQL text as ("it''s"), which SQLite reads back as
        // ("it's").
        const auto match = ("(" + expression + ")").replace ("'", "''");
        return ids ("SELECT `docid` from `fulltext` WHERE `fulltext` MATCH '" + match + "' ORDER BY docid");
    }

    juce::String whereIds (const juce::String& condition)
    {
        return ids ("SELECT recid FROM `library` WHERE " + condition + " ORDER BY recid");
    }

private:
    void exec (const juce::String& sql)
    {
        char* message = nullptr;
        const auto rc = sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, &message);
        // A failed assertion leaves only this function; the constructor goes on with its next
        // statement.
        ASSERT_EQ (rc, SQLITE_OK) << (message != nullptr ? message : "") << " in: " << sql;
    }

    juce::String ids (const juce::String& sql)
    {
        sqlite3_stmt* statement = nullptr;
        // Errors are returned as text in place of the ids, so a comparison fails and shows
        // SQLite's message, and a broken query is never taken for one that found nothing, which
        // gives an empty string.
        if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &statement, nullptr) != SQLITE_OK)
            return juce::String ("error: ") + sqlite3_errmsg (db);

        juce::StringArray found;
        int rc;
        while ((rc = sqlite3_step (statement)) == SQLITE_ROW)
            found.add (juce::String (sqlite3_column_int (statement, 0)));

        juce::String result = found.joinIntoString (",");
        // The loop also ends on an error, after which the ids found so far would be a partial
        // answer. The message is fetched before the statement is finalized.
        if (rc != SQLITE_DONE)
            result = juce::String ("error: ") + sqlite3_errmsg (db);

        sqlite3_finalize (statement);
        return result;
    }

    sqlite3* db = nullptr;
};
}

TEST (SqliteTranslator, WritesFullTextExpressionsAndTheirPieces)
{
    struct Case { const char* text; const char* expression; const char* pieces; };
    // Spaces count here: a word carries one after its star, and OR and NOT bring their own, hence
    // the double spaces. The pieces hold the leaves and the finished NOT parts in the order they
    // are written, but no entry for the OR of dog and cat. Excluding everything, as in "dog -*",
    // gives (RecID=0), while a lone star gives an empty expression.
    const Case cases[] = {
        { "dog,cat -bark",      "dog*  OR cat*  NOT bark* ",   "dog* |cat* |bark* | NOT bark* " },
        { "dog",                "dog* ",                       "dog* " },
        { "*dog",               "%dog%",                       "%dog%" },
        { "(dog,cat) bark",     "(dog*  OR cat* )bark* ",      "dog* |cat* |bark* " },
        { "Description^rain",   "rain* ",                      "rain* |rain* " },
        { "Rain*",              "Rain* ",                      "Rain* " },
        { "*",                  "",                            "" },
        { "* -*",               "(RecID=0)",                   "" },
        { "dog -*",             "(RecID=0)",                   "" },
        { "{a OR b}",           "(a OR b)",                    "(a OR b)" },
        { "-(dog,cat) fish",    " NOT (dog*  OR cat* )fish* ", "dog* |cat* | NOT (dog*  OR cat* )|fish* " },
        { "\xe9\x9b\xa8",       "%\xe9\x9b\xa8%",              "%\xe9\x9b\xa8%" },
    };

    for (auto& c : cases)
    {
        // The last case holds non-ASCII text as UTF-8 bytes, which juce::String takes correctly
        // only through CharPointer_UTF8.
        const auto result = toFullText (juce::CharPointer_UTF8 (c.text));
        EXPECT_EQ (result.expression, juce::String (juce::CharPointer_UTF8 (c.expression))) << "text: " << c.text;
        EXPECT_EQ (result.pieces.joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 (c.pieces))) << "text: " << c.text;
    }
}

TEST (SqliteTranslator, KeepsAndedOperandsApart)
{
    // A quoted phrase or a %...% part has no trailing space of its own, so one is added when a
    // word or another phrase follows. Before or after a parenthesis none is needed: "'big'
    // (dog,cat)" runs straight on.
    const std::pair<const char*, const char*> cases[] = {
        { "'big cat' dog",       "\"big cat\" dog* " },
        { "*big dog",            "%big% dog* " },
        { "{a OR b} dog",        "(a OR b)dog* " },
        { "dog 'big cat'",       "dog* \"big cat\"" },
        { "'big' 'cat'",         "\"big\" \"cat\"" },
        { "dog -'big cat'",      "dog*  NOT \"big cat\"" },
        { "'big' (dog,cat)",     "\"big\"(dog*  OR cat* )" },
    };

    for (auto& [text, expression] : cases)
        EXPECT_EQ (toFullText (text).expression, juce::String (expression)) << "text: " << text;
}

TEST (SqliteTranslator, ExpressionsFindTheExpectedRecords)
{
    FullTextFixture library;

    // NOT binds tighter than OR, so "dog,cat -bark" means dog, or cat without bark. Record 1, "dog
    // barking", is therefore found through dog, while record 3, "cat bark", drops out. With
    // "(dog,cat) bark" the group is kept together and only 1 and 3 remain.
    const std::pair<const char*, const char*> cases[] = {
        { "dog,cat -bark",      "1,2,4,7,8" },
        { "(dog,cat) bark",     "1,3" },
        { "dog",                "1,7" },
        { "Category^pets",      "3,8" },
        { "'big cat' dog",      "7" },
        { "'cat big'",          "" },     // a phrase, not its words anywhere in the record
        { "'big cat'",          "4,7" },
        { "\"it's loud\"",     "5" },
        { "big cat -roaring",   "7" },
        { "\"it's\"",           "5" },
        { "5'10\"",             "9" },    // a stray double quote must not break the query
        { "plank 5'10\" long",  "9" },
    };

    for (auto& [text, ids] : cases)
        EXPECT_EQ (library.matchIds (toFullText (text).expression), juce::String (ids)) << "text: " << text;
}

TEST (SqliteTranslator, WhereConditionWrapsTheExpressionAsASafeLiteral)
{
    const juce::StringArray fields { "Description", "Category" };
    findparsesqlite translator (&fields);
    FullTextFixture library;

    // Starts with text in it, to show that the condition is replaced and not appended to.
    juce::String condition ("left over");
    EXPECT_TRUE (translator.buildWhereClause ("*", condition));
    EXPECT_EQ (condition, "recid in (SELECT docid from `fulltext` WHERE `fulltext` MATCH '')");

    EXPECT_TRUE (translator.buildWhereClause ("dog,cat -bark", condition));
    EXPECT_EQ (condition, "recid in (SELECT docid from `fulltext` WHERE `fulltext` MATCH 'dog*  OR cat*  NOT bark* ')");
    EXPECT_EQ (library.whereIds (condition), "1,2,4,7,8");

    // A quote the user typed stays inside the literal.
    EXPECT_TRUE (translator.buildWhereClause ("\"it's\"", condition));
    EXPECT_EQ (condition, "recid in (SELECT docid from `fulltext` WHERE `fulltext` MATCH '\"it''s\"')");
    EXPECT_EQ (library.whereIds (condition), "5");

    // If the typed apostrophe ended the literal, the rest would be read as SQL and could match
    // every record. An empty list, rather than ids or an error text, shows that it was all
    // searched for as words.
    EXPECT_TRUE (translator.buildWhereClause ("\"zzz' OR '1'='1\"", condition));
    EXPECT_EQ (library.whereIds (condition), "");
}

TEST (SqliteTranslator, TextWithNothingToSearchLeavesTheOutputAlone)
{
    const juce::StringArray fields { "Description" };
    findparsesqlite translator (&fields);

    // None of these leaves a term once separators, open parentheses, a bare minus or empty quotes
    // are taken away. A lone star is different: it is a search, and buildWhereClause returns true
    // for it.
    for (auto* text : { "", "   ", ",,,", "((", "-", "\"\"" })
    {
        juce::String expression ("unchanged");
        juce::Array<juce::var> pieces;
        translator.buildExpression (text, expression, pieces);
        EXPECT_EQ (expression, "unchanged") << "text: " << text;
        EXPECT_TRUE (pieces.isEmpty());

        juce::String condition ("unchanged");
        // The two calls differ here: buildExpression leaves its output as it was, while
        // buildWhereClause returns false and empties the condition.
        EXPECT_FALSE (translator.buildWhereClause (text, condition));
        EXPECT_TRUE (condition.isEmpty());
    }
}

TEST (SqliteTranslator, ThesaurusReplacesWordsWithTheirSynonyms)
{
    searchtest::TestThesaurus thesaurus;
    searchtest::TestThesaurus categoriesOnly (true);
    FullTextFixture library;

    const auto dogCat = toFullText ("dog cat", thesaurus.get());
    // The synonyms stand in place of the word, which is itself no longer searched for. They need
    // parentheses beside cat, since AND binds tighter than OR. Only record 8, "hound with cat",
    // matches; record 7 has dog and cat but neither synonym.
    EXPECT_EQ (dogCat.expression, "(\"hound\" OR \"mutt\")cat* ");
    EXPECT_EQ (dogCat.pieces.joinIntoString ("|"), "\"hound\"|\"mutt\"|(\"hound\" OR \"mutt\")|cat* ");
    EXPECT_EQ (library.matchIds (dogCat.expression), "8");

    // A comparison with "<" keeps the typed word, while "^" takes the synonyms. A word without
    // synonyms stays a prefix search, and a non-ASCII synonym is written between percent signs
    // instead of as a quoted phrase.
    const std::pair<const char*, const char*> cases[] = {
        { "dog",                "\"hound\" OR \"mutt\"" },
        { "-dog",               " NOT (\"hound\" OR \"mutt\")" },
        { "fish,dog",           "fish*  OR \"hound\" OR \"mutt\"" },
        { "Description^dog",    "\"hound\" OR \"mutt\"" },
        { "Description<dog",    "dog* " },
        { "storm",              "\"gale\" OR \"squall\" OR \"tempest\"" },
        { "rain",               "%\xe9\x9b\xa8%" },
        { "\xe9\x9b\xaa",       "%\xe9\x9b\xaa%" },
        { "cat",                "cat* " },
    };

    for (auto& [text, expression] : cases)
        EXPECT_EQ (toFullText (juce::CharPointer_UTF8 (text), thesaurus.get()).expression,
                   juce::String (juce::CharPointer_UTF8 (expression))) << "text: " << text;

    // With categories only, dog has the single synonym hound, so no parentheses are written and a
    // space separates it from cat.
    EXPECT_EQ (toFullText ("dog cat", categoriesOnly.get()).expression, "\"hound\" cat* ");
}

TEST (SqliteTranslator, FieldListsThatWouldMultiplyATermPastTheBoundFindNothingAndAreLogged)
{
    // Each nested comparison over a field list doubles what it compares: "(a,b)^((a,b)^(...x))".
    const auto nested = [] (int levels)
    {
        juce::String text ("rain");
        for (int i = 0; i < levels; ++i)
            text = "(Description,Filename)^(" + text + ")";
        return text;
    };

    // With n levels the word is compared 2 to the power n times: 16 for 4 levels, 4096 for 12. At
    // 40 levels it would be about a million million, so the refusal has to come before the copies
    // are made.
    const struct { int levels; bool refused; } cases[] = { { 1, false }, { 4, false }, { 12, true }, { 40, true } };

    for (const auto& c : cases)
    {
        qltest::LogCapture log;
        const auto result = toFullText (nested (c.levels));

        if (c.refused)
            EXPECT_EQ (result.expression, "(RecID=0)") << c.levels;
        else
            EXPECT_TRUE (result.expression.contains ("rain")) << c.levels;

        EXPECT_EQ (log.contains ("Search term too complex: "), c.refused) << c.levels;
    }

    // What a user asks of several fields at once is far below the bound.
    qltest::LogCapture log;
    // Four fields by four words make only sixteen comparisons.
    EXPECT_TRUE (toFullText ("(Description,Category,Keywords,Filename)^(rain storm wind thunder)").expression.contains ("thunder"));
    EXPECT_FALSE (log.contains ("Search term too complex: "));
}

TEST (SqliteTranslator, TermTooDeepToWriteFindsNothingAndIsLogged)
{
    const auto wordsText = [] (int count)
    {
        juce::StringArray words;
        for (int i = 0; i < count; ++i)
            words.add ("w" + juce::String (i));
        return words.joinIntoString (" ");
    };

    // Each word adds one level; far beyond the limit the writers would run out of stack.
    const struct { int words; bool refused; } cases[] = { { 2000, false }, { 2001, true }, { 200000, true } };

    for (const auto& c : cases)
    {
        qltest::LogCapture log;
        const auto result = toFullText (wordsText (c.words));

        if (c.refused)
            EXPECT_EQ (result.expression, "(RecID=0)") << c.words;
        else
            EXPECT_TRUE (result.expression.startsWith ("w0* w1* ") && result.expression.endsWith ("w1999* ")) << c.words;

        // This message differs from the one for field lists, so the log tells which of the two
        // limits was met.
        EXPECT_EQ (log.contains ("Search term too long: "), c.refused) << c.words;
    }
}
