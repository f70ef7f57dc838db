#include "SearchLibraryFixture.h"
#include "../DatabaseTestSupport.h"

#include "search/services/PlaylistLookup.h"
#include "search/services/SearchCriteriaFromVar.h"

using qltest::SearchLibrary;

namespace
{
SearchCriterion::Ptr criterion (const juce::String& field, int comparison, int dataType, const juce::String& value,
                                const juce::StringArray& values = {})
{
    SearchCriterion::Ptr c (new SearchCriterion());
    c->field = field;
    c->comparison = comparison;
    c->dataType = dataType;
    c->value = value;
    c->values = values;
    return c;
}
}

TEST (CriteriaClauses, EachComparisonHasItsSQLForm)
{
    SearchLibrary library;
    qltest::LogCapture log;
    const juce::String head ("SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where `Vorlanmetadata`.");

    struct Case { const char* field; int comparison; int dataType; const char* value; const char* sql; };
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
        { "Description",  6,  2, "x",        "`Description`" },
    };

    for (const auto& c : cases)
    {
        SearchCriteria criteria;
        criteria.add (criterion (c.field, c.comparison, c.dataType, c.value));
        EXPECT_EQ (library.buildCriteriaQuery (criteria, 0), head + c.sql) << c.field << " " << c.comparison;
    }

    SearchCriteria list;
    list.add (criterion ("Category", 14, 2, {}, { "DOORS", "O'Brien" }));
    EXPECT_EQ (library.buildCriteriaQuery (list, 0), head + "`Category` in ('DOORS','O''Brien') COLLATE NOCASE");
    SearchCriteria none;
    none.add (criterion ("Category", 15, 2, {}, { "DOORS", "O'Brien" }));
    EXPECT_EQ (library.buildCriteriaQuery (none, 0), head + "`Category` not in ('DOORS','O''Brien')");
}

TEST (CriteriaClauses, CriteriaJoinByModeAndUnknownFieldsAreLeftOut)
{
    SearchLibrary library;
    SearchCriteria criteria;
    criteria.add (criterion ("Category", 0, 2, "weather"));
    criteria.add (criterion ("Categroy", 0, 2, "x"));
    criteria.add (criterion ("SampleRate", 0, 1, "96000"));

    const auto all = library.buildCriteriaQuery (criteria, 0);
    const auto any = library.buildCriteriaQuery (criteria, 1);
    EXPECT_EQ (all.replace (" INTERSECT ", "|"), any.replace (" UNION ", "|"));
    EXPECT_FALSE (all.contains ("Categroy"));
    EXPECT_EQ (library.select (all, {}), std::vector<int> { 2 });
    EXPECT_EQ (library.select (any, {}), (std::vector<int> { 1, 2, 8 }));

    SearchCriteria unknown;
    unknown.add (criterion ("Nope", 8, 2, "x"));
    EXPECT_EQ (library.buildCriteriaQuery (unknown, 0), "");
}

TEST (CriteriaClauses, FacetAndFullTextCriteriaSelectTheirRecords)
{
    SearchLibrary library;

    struct Case { SearchCriterion::Ptr c; std::vector<int> ids; };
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

        if (c.c->field == "search_index")
            sql = "SELECT recid FROM Vorlanmetadata WHERE" + sql;

        auto ids = library.select (sql, {});
        std::sort (ids.begin(), ids.end());
        EXPECT_EQ (ids, c.ids) << sql;
    }
}

TEST (CriteriaClauses, CriterionValuesBecomeCriteria)
{
    const auto criteria = searchCriteriaFromVar (juce::JSON::parse (
        R"([{"field":"_Time","type":4,"datatype":2,"value":30},"skipped",{"field":"Category","type":14,"datatype":2,"data":["A","B"]},)"
        R"({"field":"X","type":0,"datatype":2,"value":"v","data":["ignored"]},{}])"));

    ASSERT_EQ (criteria.size(), 4);
    EXPECT_EQ (criteria[0]->field, "_Time");
    EXPECT_EQ (criteria[0]->comparison, 4);
    EXPECT_EQ (criteria[0]->dataType, 2);
    EXPECT_EQ (criteria[0]->value, "30");
    EXPECT_EQ (criteria[1]->values, juce::StringArray ("A", "B"));
    EXPECT_EQ (criteria[2]->value, "v");
    EXPECT_TRUE (criteria[2]->values.isEmpty());
    EXPECT_EQ (criteria[3]->field, "");
    EXPECT_EQ (criteria[3]->dataType, 0);

    EXPECT_TRUE (searchCriteriaFromVar ({}).isEmpty());
    EXPECT_TRUE (searchCriteriaFromVar (juce::var (juce::Array<juce::var>())).isEmpty());
}

TEST (CriteriaClauses, PlaylistUuidNamesItsListInTheAttachedDatabase)
{
    SearchLibrary library;
    qltest::LogCapture log;
    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "u1"), -1) << "nothing attached";
    EXPECT_GE (qltest::countAssertions (log), 1) << "a statement that does not prepare is an assertion";

    const auto file = library.folder.child ("playlists.sqlite");
    {
        QLSQLite playlists;
        playlists.open (file.getFullPathName(), false);
        playlists.execute ("CREATE TABLE lists (id INTEGER, uuid TEXT); CREATE TABLE pivot (list_id INTEGER, uuid TEXT);"
                           "INSERT INTO lists VALUES (7, 'u1'), (8, 'u2'), (12, 'dup'), (9, 'dup'); INSERT INTO pivot VALUES (7, 'umid3'), (7, 'umid11'), (8, 'umid1')");
    }
    library.db->attachDatabase (file, "userplaylists");

    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "u1"), 7);
    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "zz"), -1);
    EXPECT_EQ (findListIdByUuid (*library.db, "userplaylists", "dup"), 12) << "the first row of a duplicate uuid";
    EXPECT_EQ (library.idsFor (qltest::request (R"({"pl":{"uuid":"u1"}})")), (std::vector<int> { 3, 11 }));
    EXPECT_EQ (library.idsFor (qltest::request (R"({"pl":{"uuid":"u1"},"plleg":{"recid":4}})")), (std::vector<int> { 3, 11 })) << "the last list wins";
}
