/*
 * Builds search criteria, by hand or from request JSON, and checks both the SQL made for them and
 * the record ids that SQL selects. The first tests compare the statement text exactly, so spacing
 * counts; the later ones run the SQL or send a whole request through the library. Mode 0 joins the
 * criteria with INTERSECT and mode 1 with UNION, which is why a criterion that cannot be compared
 * must still yield a SELECT, one that finds nothing. Each test makes a SearchLibrary of its own,
 * and the expected ids refer to that fixture's rows.
 */
#include "SearchLibraryFixture.h"
#include "../DatabaseTestSupport.h"

#include "search/query/PlaylistLookup.h"
#include "search/query/SearchCriteriaFromVar.h"

using qltest::SearchLibrary;

namespace
{
// The list comparisons, types 14 and 15, take their values from data and are given an empty value;
// the other types here use value and leave data empty.
SearchCriterion::Ptr criterion (const juce::String& field, int type, int datatype, const juce::String& value,
                                const juce::StringArray& data = {})
{
    SearchCriterion::Ptr c (new SearchCriterion());
    c->field = field;
    c->type = type;
    c->datatype = datatype;
    c->value = value;
    c->data = data;
    return c;
}
}

// Datatype 2 compares as quoted text and datatype 1 as a bare number. The expected strings are
// matched to the character, so the doubled and trailing spaces in them are part of the check.
TEST (CriteriaClauses, EachComparisonHasItsSQLForm)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // Ends right after the table's dot, so each expected string below starts with the quoted
    // column name.
    const juce::String head ("SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where `Vorlanmetadata`.");

    struct Case { const char* field; int type; int datatype; const char* value; const char* sql; };
    // Text values are lower-cased and their single quotes doubled: O'Hara becomes 'o''hara', while
    // the double quote in 12" oak stays as it is. In a LIKE pattern the underscore is a wildcard,
    // so Big_Door becomes big\_door and only then does an ESCAPE clause follow. Equality with an
    // empty value also asks for IS NULL, because in SQL a NULL column is never equal to ''.
    const Case cases[] = {
        { "Category",     8,  2, "door",     "`Category` like '%door%' COLLATE NOCASE" },
        { "Category",     8,  2, "Big_Door", "`Category` like '%big\\_door%' ESCAPE '\\' COLLATE NOCASE" },
        { "Category",     9,  2, "door",     "`Category` not like '%door%' COLLATE NOCASE" },
        { "Description",  0,  2, "O'Hara",   "`Description`= 'o''hara' COLLATE NOCASE " },
        { "Description",  0,  2, "",         "`Description`= '' COLLATE NOCASE  OR `Vorlanmetadata`.`Description` IS NULL " },
        { "Description",  10, 2, "Rain",     "`Description` like 'rain%' COLLATE NOCASE" },
        { "Description",  11, 2, "roof",     "`Description` like '%roof' COLLATE NOCASE" },
        { "Description",  5,  2, "x",        "`Description`!= 'x'" },
        { "Volume",       3,  2, "V2",       "`Volume` >= 'v2'" },
        { "Description",  24, 2, "",         "`Description`= '' or `Vorlanmetadata`.`Description` =''  or `Vorlanmetadata`.`Description` IS NULL" },
        { "SampleRate",   3,  1, "48000",    "`SampleRate`>= 48000" },
        { "SampleRate",   5,  1, "44100",    "`SampleRate`!= 44100" },
        { "recid",        2,  1, "3",        "`recid`< 3" },
        { "Volume",       1,  2, "V2",       "`Volume` > 'v2'" },
        { "Volume",       2,  2, "V2",       "`Volume` < 'v2'" },
        { "Volume",       4,  2, "V2",       "`Volume` <= 'v2'" },
        { "SampleRate",   1,  1, "44100",    "`SampleRate`> 44100" },
        { "SampleRate",   4,  1, "44100",    "`SampleRate`<= 44100" },
        { "Description",  8,  2, "12\" oak", "`Description` like '%12\" oak%' COLLATE NOCASE" },
    };

    for (const auto& c : cases)
    {
        // A fresh set for each case keeps the statement to a single SELECT, with no joining
        // keyword in it.
        SearchCriteria criteria;
        criteria.add (criterion (c.field, c.type, c.datatype, c.value));
        EXPECT_EQ (library.buildCriteriaQuery (criteria, 0), head + c.sql) << c.field << " " << c.type;
    }

    // List values keep their case, unlike the single values above: DOORS stays DOORS. Quotes are
    // still doubled, so O'Brien becomes 'O''Brien'.
    SearchCriteria list;
    list.add (criterion ("Category", 14, 2, {}, { "DOORS", "O'Brien" }));
    EXPECT_EQ (library.buildCriteriaQuery (list, 0), head + "`Category` in ('DOORS','O''Brien') COLLATE NOCASE");
    SearchCriteria none;
    none.add (criterion ("Category", 15, 2, {}, { "DOORS", "O'Brien" }));
    EXPECT_EQ (library.buildCriteriaQuery (none, 0), head + "`Category` not in ('DOORS','O''Brien')");
}

// Covers known fields whose type, datatype or value gives no usable comparison. Such a criterion
// is not dropped: it turns into a complete SELECT with a condition that is false for every row, so
// it can still take its place in an INTERSECT or UNION.
TEST (CriteriaClauses, CriteriaWithoutAComparisonSelectNoRecord)
{
    SearchLibrary library;
    qltest::LogCapture log;
    const juce::String nothing ("SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where 0");

    // Each would once have left a bare "where `Field`" (every record whose field is true) or an
    // empty MATCH, or compared a number with the leading digits of its text or with 0, or been
    // left out so that an all-of search took every record the others took.
    struct Case { const char* field; int type; int datatype; const char* value; };
    // The first nine rows hold text that is not a whole decimal number: 48000abc has letters after
    // the digits, 1e has no exponent, and 0x10, inf and nan are forms that C's strtod would
    // accept. The next two ask for text comparisons, types 8 and 24, on a number. The rest pair a
    // field with a type or datatype that has no comparison for it; search_index, for one, takes
    // types 8, 9 and 10 as text but not 1, 4, 14 or 24.
    const Case cases[] = {
        { "SampleRate",   0,  1, "48000abc" },
        { "SampleRate",   0,  1, "abc" },
        { "SampleRate",   0,  1, "" },
        { "SampleRate",   3,  1, "1 or 1=1" },
        { "SampleRate",   0,  1, "0x10" },
        { "SampleRate",   0,  1, "inf" },
        { "SampleRate",   0,  1, "nan" },
        { "SampleRate",   0,  1, "1e" },
        { "SampleRate",   0,  1, "." },
        { "SampleRate",   8,  1, "48000" },
        { "SampleRate",   24, 1, "" },
        { "Description",  6,  2, "x" },
        { "Description",  12, 2, "x" },
        { "Description",  0,  0, "x" },
        { "Description",  12, 0, "" },
        { "Description",  0,  3, "2020-01-01" },
        { "Description",  20, 3, "2020-01-01" },
        { "Description",  0,  7, "x" },
        { "search_index", 1,  2, "rain" },
        { "search_index", 4,  2, "rain" },
        { "search_index", 14, 2, "rain" },
        { "search_index", 24, 2, "" },
        { "search_index", 0,  1, "3" },
    };

    for (const auto& c : cases)
    {
        SearchCriteria criteria;
        criteria.add (criterion (c.field, c.type, c.datatype, c.value));
        EXPECT_EQ (library.buildCriteriaQuery (criteria, 0), nothing) << c.field << " " << c.type << " " << c.datatype << " " << c.value;

        // Beside a valid condition it empties an all-of search, adds nothing to an any-of one,
        // and leaves no fragment of its own behind.
        SearchCriteria mixed;
        mixed.add (criterion (c.field, c.type, c.datatype, c.value));
        mixed.add (criterion ("Category", 0, 2, "weather"));
        const auto all = library.buildCriteriaQuery (mixed, 0);
        // The prefix can be checked because the criterion without a comparison was added first,
        // and the SELECTs follow the order of adding.
        EXPECT_TRUE (all.startsWith (nothing + " INTERSECT SELECT")) << all;
        EXPECT_TRUE (library.select (all, {}).empty()) << all;
        auto ids = library.select (library.buildCriteriaQuery (mixed, 1), {});
        // The statement has no ORDER BY, so the ids are sorted before comparing. Records 1, 2 and
        // 8 are those of the category weather.
        std::sort (ids.begin(), ids.end());
        EXPECT_EQ (ids, (std::vector<int> { 1, 2, 8 })) << c.field << " " << c.type;
    }

    // Numbers written the ordinary ways still compare.
    for (auto* number : { "48000", " 48000 ", "+48000", "48000.0", "4.8e4" })
    {
        SearchCriteria criteria;
        criteria.add (criterion ("SampleRate", 0, 1, number));
        EXPECT_TRUE (library.buildCriteriaQuery (criteria, 0).endsWith ("`SampleRate`= 48000")) << number;
    }
}

// An unknown field is treated differently from a known field without a comparison: it is left out
// and adds no SELECT at all.
TEST (CriteriaClauses, CriteriaJoinByModeAndUnknownFieldsAreLeftOut)
{
    SearchLibrary library;
    SearchCriteria criteria;
    criteria.add (criterion ("Category", 0, 2, "weather"));
    criteria.add (criterion ("Categroy", 0, 2, "x"));
    criteria.add (criterion ("SampleRate", 0, 1, "96000"));

    const auto all = library.buildCriteriaQuery (criteria, 0);
    const auto any = library.buildCriteriaQuery (criteria, 1);
    // With both joining keywords replaced by the same mark the two statements must be equal, so
    // the mode changes nothing but the keyword.
    EXPECT_EQ (all.replace (" INTERSECT ", "|"), any.replace (" UNION ", "|"));
    EXPECT_FALSE (all.contains ("Categroy"));
    // Record 2 is the one weather record at 96000. Had the misspelt field become a condition that
    // is always false, this intersection would be empty.
    EXPECT_EQ (library.select (all, {}), std::vector<int> { 2 });
    EXPECT_EQ (library.select (any, {}), (std::vector<int> { 1, 2, 8 }));
    EXPECT_EQ (library.buildCriteriaQuery (criteria, 7), all) << "every mode but 1 takes all";

    SearchCriteria unknown;
    unknown.add (criterion ("Nope", 8, 2, "x"));
    // When no criterion is left the result is an empty string, not a SELECT, so callers have to
    // check for it before running the query.
    EXPECT_EQ (library.buildCriteriaQuery (unknown, 0), "");
}

TEST (CriteriaClauses, FacetAndFullTextCriteriaSelectTheirRecords)
{
    SearchLibrary library;

    struct Case { SearchCriterion::Ptr c; std::vector<int> ids; };
    // Types 8 and 9 split the library: rain is found in 1, 2 and 7, and the negated search gives
    // the other nine of the twelve records. Type 10 matches the start of a word, so Do finds the
    // door records.
    const Case cases[] = {
        { criterion ("_LibraryLink", 0, 1, "1"),     { 3, 4, 10 } },
        { criterion ("search_index", 8, 2, "rain"), { 1, 2, 7 } },
        { criterion ("search_index", 9, 2, "rain"), { 3, 4, 5, 6, 8, 9, 10, 11, 12 } },
        { criterion ("search_index", 10, 2, "Do"),  { 3, 4, 5, 10 } },
    };

    for (const auto& c : cases)
    {
        SearchCriteria criteria;
        criteria.add (c.c);
        auto sql = library.buildCriteriaQuery (criteria, 0);

        // For a lone search_index criterion the builder returns just a condition, so a SELECT is
        // put in front to run it. No space is added after WHERE; the condition has to begin with a
        // character that ends the keyword.
        if (c.c->field == "search_index")
            sql = "SELECT recid FROM Vorlanmetadata WHERE" + sql;

        auto ids = library.select (sql, {});
        std::sort (ids.begin(), ids.end());
        EXPECT_EQ (ids, c.ids) << sql;
    }
}

TEST (CriteriaClauses, CriterionValuesBecomeCriteria)
{
    // The two raw strings are joined into one JSON array of five elements. The plain string is
    // skipped and the other four become criteria, in their order.
    const auto criteria = searchCriteriaFromVar (juce::JSON::parse (
        R"([{"field":"_Time","type":4,"datatype":2,"value":30},"skipped",{"field":"Category","type":14,"datatype":2,"data":["A","B"]},)"
        R"({"field":"X","type":0,"datatype":2,"value":"v","data":["ignored"]},{}])"));

    ASSERT_EQ (criteria.size(), 4);
    EXPECT_EQ (criteria[0]->field, "_Time");
    EXPECT_EQ (criteria[0]->type, 4);
    EXPECT_EQ (criteria[0]->datatype, 2);
    // The JSON number 30 arrives as text, since a criterion's value is a string whatever its
    // datatype.
    EXPECT_EQ (criteria[0]->value, "30");
    EXPECT_EQ (criteria[1]->data, juce::StringArray ("A", "B"));
    EXPECT_EQ (criteria[2]->value, "v");
    // The data array is taken for type 14 but not for type 0, which compares with value alone.
    EXPECT_TRUE (criteria[2]->data.isEmpty());
    // An empty object is not skipped like the string: it gives a criterion with an empty field and
    // datatype 0.
    EXPECT_EQ (criteria[3]->field, "");
    EXPECT_EQ (criteria[3]->datatype, 0);

    // A void var and an empty array both give an empty set of criteria.
    EXPECT_TRUE (searchCriteriaFromVar ({}).isEmpty());
    EXPECT_TRUE (searchCriteriaFromVar (juce::var (juce::Array<juce::var>())).isEmpty());
}

TEST (CriteriaClauses, PlaylistUuidNamesItsListInTheAttachedDatabase)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // Run before the database is attached, so the statement cannot be prepared. That gives the
    // same -1 as an unknown uuid, and only the logged assertion tells the two apart.
    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "u1"), -1) << "nothing attached";
    EXPECT_GE (qltest::countAssertions (log), 1) << "a statement that does not prepare is an assertion";

    const auto file = library.folder.child ("playlists.sqlite");
    {
        // The block ends this connection's life before the file is attached to the library's own.
        QLSQLite playlists;
        playlists.open (file.getFullPathName(), false);
        // The column id is no primary key, so the rows keep their order of insertion. For dup, 12
        // goes in before 9, which tells the first row apart from the smallest id.
        playlists.execute ("CREATE TABLE lists (id INTEGER, uuid TEXT); CREATE TABLE pivot (list_id INTEGER, uuid TEXT);"
                           "INSERT INTO lists VALUES (7, 'u1'), (8, 'u2'), (12, 'dup'), (9, 'dup'); INSERT INTO pivot VALUES (7, 'umid3'), (7, 'umid11'), (8, 'umid1')");
    }
    library.db->attachDatabase (file, "userplaylists");

    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "u1"), 7);
    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "zz"), -1);
    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "dup"), 12) << "the first row of a duplicate uuid";
    // List 7 holds umid3 and umid11, which lead to records 3 and 11.
    EXPECT_EQ (library.idsFor (qltest::request (R"({"pl":{"uuid":"u1"}})")), (std::vector<int> { 3, 11 }));
    EXPECT_EQ (library.idsFor (qltest::request (R"({"pl":{"uuid":"u1"},"plleg":{"recid":4}})")), (std::vector<int> { 3, 11 })) << "the last list wins";
}

// Checks the same rules through a whole request, where the advanced criteria narrow what the
// search terms found.
TEST (CriteriaClauses, ACriterionThatGivesNoComparisonMatchesNoRecordAndNeverWidens)
{
    SearchLibrary library;
    qltest::LogCapture log;
    const auto rain = library.idsFor (qltest::request (R"({"terms":[{"term":"rain"}]})"));
    // Needed as a baseline: the empty results below prove something only if rain alone finds
    // records.
    ASSERT_EQ (rain.size(), 3u);

    // No criteria at all restrict nothing.
    EXPECT_EQ (library.idsFor (qltest::request (R"({"terms":[{"term":"rain"}],"adv":{"items":[]}})")), rain);

    // A criterion that compares nothing matches nothing, in either mode.
    for (auto* item : { R"({"field":"SampleRate","type":0,"datatype":1,"value":"abc"})",
                        R"({"field":"SampleRate","type":0,"datatype":1,"value":"1 OR 1=1"})",
                        R"({"field":"Description","type":12,"datatype":0})",
                        R"({"field":"search_index","type":1,"datatype":2,"value":"x"})" })
        for (auto* mode : { "0", "1" })
        {
            const auto request = juce::String (R"({"terms":[{"term":"rain"}],"adv":{"mode":)") + mode + R"(,"items":[)" + item + "]}}";
            EXPECT_TRUE (library.idsFor (qltest::request (request)).empty()) << item << " mode " << mode;
        }
    EXPECT_TRUE (log.contains ("Advanced Find: the criterion on SampleRate"));

    // Beside a valid criterion it empties an all-of search and adds nothing to an any-of one.
    const juce::String pair (R"({"field":"SampleRate","type":0,"datatype":1,"value":"1x"},)"
                             R"({"field":"SampleRate","type":0,"datatype":1,"value":"96000"}]}})");
    EXPECT_TRUE (library.idsFor (qltest::request (R"({"terms":[{"term":"rain"}],"adv":{"items":[)" + pair)).empty());
    // Record 2 is at 96000 and is also among the rain records, so the any-of set is still narrowed
    // by the term.
    EXPECT_EQ (library.idsFor (qltest::request (R"({"terms":[{"term":"rain"}],"adv":{"mode":1,"items":[)" + pair)),
               std::vector<int> { 2 });
}
