/*
 * Runs the MySQL controller's searches, suggestions, ordering and playlists against a live library
 * of fifty generated records and checks both the SQL it sends and the ids it ends up with. The
 * free helpers build request objects; the fixture either passes one to searchOrderedByLibrary and
 * waits for the announced change, or stops at the SQL text and its bound values. Expected ids come
 * from a predicate over the record number i, so the rules in the fixture's constructor are the key
 * to every count below. State carried from call to call is the controller's results, the log of
 * sent statements and the order clause in the application's preferences, which outlives a single
 * test unless it is removed.
 */
#include "MySQLRecordTestSupport.h"

#include "foundation/values/QLCFArray.h"

#include <algorithm>
#include <set>

namespace
{
/** The "Search" library template: the facets Library, Category, CategoryFull, Pathname,
    Volume and CDTitle, and a full-text index over Description and Keywords. */
const char* const searchOptions = R"LUA(
local baseTable = databaseOptions.buildTable
local baseFacets = databaseOptions.buildNormaledTables
local baseIndexes = databaseOptions.getIndexes

function databaseOptions:buildTable (name)
    if name ~= "Search" then return baseTable (self, name) end
    createField ("Description", 0)
    createField ("Keywords", 0)
    createField ("Category", 255)
    createField ("CategoryFull", 255)
    createField ("Library", 255)
    createField ("CDTitle", 255)
    createField ("Notes", 255)
end

function databaseOptions:getIndexes (name)
    if name ~= "Search" then return baseIndexes (self, name) end
    return { "Description", "Keywords" }
end

function databaseOptions:buildNormaledTables (name)
    if name ~= "Search" then return baseFacets (self, name) end
    createNormaledField ("Library", 255)
    createNormaledField ("Category", 255)
    createNormaledField ("CategoryFull", 255)
    createNormaledField ("Pathname", 512)
    createNormaledField ("Volume", 100)
    createNormaledField ("CDTitle", 255)
end
)LUA";

// The three arrays run in parallel and are picked by i % 4. As the library follows i % 2, "Nature"
// holds only storms and wooden doors, "Foley" only rain and metal doors. Record 6, for example, is
// a wooden door in "Nature" with id 7. Of the fifty records 13 are storms, 13 rain, 12 wooden and
// 12 metal doors; reordering an entry changes the expected counts of many tests.
const char* const searchSounds[] = { "thunder storm", "gentle rain", "wooden door creak", "metal door slam" };
const char* const searchCategories[] = { "WEATHER", "WEATHER", "DOORS", "DOORS" };
const char* const searchFullCategories[] = { "WEATHER-STORM", "WEATHER-RAIN", "DOORS-WOOD", "DOORS-METAL" };
// The first folder lies beneath the second, so a search of the tree /Lib/Sub must find two of the
// three, while an exact match would find just one.
const char* const searchFolders[] = { "/Lib/Sub/Deep", "/Lib/Sub", "/Lib/Other" };

// The var takes a counted reference to the new object, so nothing has to delete it. Copies of the
// var share that object, which is why a property set later through getDynamicObject shows in the
// request itself.
juce::var searchObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* made = new juce::DynamicObject();
    for (const auto& property : properties)
        made->setProperty (property.first, property.second);
    return juce::var (made);
}

juce::var searchList (std::initializer_list<juce::var> items)
{
    return juce::Array<juce::var> (items);
}

// The optional properties are left out altogether when null, so a plain facet also exercises the
// controller's handling of a request without "mode" or "operator".
juce::var searchFacet (const char* field, const char* value, const char* mode = nullptr, const char* op = nullptr)
{
    auto made = searchObject ({ { "facet", field }, { "value", value } });
    if (mode != nullptr)
        made.getDynamicObject()->setProperty ("mode", mode);
    if (op != nullptr)
        made.getDynamicObject()->setProperty ("operator", op);
    return made;
}

// Both limits are inclusive and travel as text. Type 3 marks the lower limit, which reaches the
// SQL as `_Time`>=, and type 4 the upper one.
juce::var searchDuration (double from, double to)
{
    auto criterion = [] (int type, double value)
    { return searchObject ({ { "field", "_Time" }, { "type", type }, { "datatype", 1 }, { "value", juce::String (value) } }); };
    return searchObject ({ { "items", searchList ({ criterion (3, from), criterion (4, to) }) }, { "mode", 0 } });
}

}

/** A library of 50 records: record i (id i + 1) is sound i % 4, in folder i % 3, of the
    library "Nature" (even i) or "Foley", lasting i seconds, on a volume except every fifth,
    with an album of its own. */
struct MySQLSearch : public qltest::MySQLRecordsFixture
{
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a failed base setup only leads to an early return here. The tests then look at problem
    // themselves.
    MySQLSearch()
    {
        if (problem.isNotEmpty())
            return;

        // The script has to run before the library is created, because its functions decide the
        // columns, facets and index of a library of type "Search". Other types are passed on to
        // the functions that were in place before.
        EXPECT_EQ (QLLua::getInstance()->runString (searchOptions), 0);
        database = library ("search", "Search");
        q = "`" + database + "`.";
        controller->setUploadWaveforms (false);

        for (int i = 0; i < 50; ++i)
        {
            // The number is padded to two digits so that file names sort as text in the same order
            // as the ids: "sound09" comes before "sound10". Tests that order by Filename depend on
            // this.
            auto made = fileRecord (juce::String (searchFolders[i % 3]) + "/sound" + juce::String (i).paddedLeft ('0', 2) + ".wav",
                                    { { "Description", searchSounds[i % 4] }, { "Category", searchCategories[i % 4] },
                                      { "CategoryFull", searchFullCategories[i % 4] }, { "Library", i % 2 == 0 ? "Nature" : "Foley" } });
            made->setString ("Album " + juce::String (i).paddedLeft ('0', 2), "CDTitle");
            // Records 0, 5, 10 and so on get no volume at all, which gives the "n/a" facet ten
            // records to find.
            if (i % 5 != 0)
                made->setString ("Disk" + juce::String (i % 2), "Volume");
            made->setDouble ((double) i, "_Time");
            // The returned id is checked for each record because where() and the literal ids in
            // the tests rely on id = i + 1, which holds only in a library that starts out empty.
            EXPECT_EQ (controller->addRecord (made, true, 0, false), i + 1);
        }

        // The order clause lives in the application's preferences, not in the controller, so one
        // left over from elsewhere would change the SQL and the result order of this test.
        // Clearing sent afterwards keeps the statements of the setup out of countSent and
        // lastSelect.
        QLApplication::getInstance()->v5Prefs.removeChild (QLApplication::getInstance()->v5Prefs.getChildWithName ("orderclause"), nullptr);
        sent.clear();
    }

    // Takes the order clause away again so that a test which called setOrder does not influence
    // the ones that run after it.
    ~MySQLSearch() override
    {
        QLApplication::getInstance()->v5Prefs.removeChild (QLApplication::getInstance()->v5Prefs.getChildWithName ("orderclause"), nullptr);
    }

    // Replaces the whole clause instead of adding to it. The fields keep the order given, the
    // first being the main sort key, and true means ascending. Names are not checked here, so
    // tests can pass a column that does not exist.
    static void setOrder (std::initializer_list<std::pair<const char*, bool>> fields)
    {
        auto& prefs = QLApplication::getInstance()->v5Prefs;
        prefs.removeChild (prefs.getChildWithName ("orderclause"), nullptr);
        juce::ValueTree clause ("orderclause");
        for (const auto& field : fields)
        {
            juce::ValueTree order ("order");
            order.setProperty ("orderfield", field.first, nullptr);
            order.setProperty ("sortorder", field.second, nullptr);
            clause.appendChild (order, nullptr);
        }
        prefs.appendChild (clause, nullptr);
    }

    /** The ids (1-based) of the records i for which the test holds, ascending. */
    static std::vector<int> where (const std::function<bool (int)>& test)
    {
        std::vector<int> ids;
        for (int i = 0; i < 50; ++i)
            if (test (i))
                ids.push_back (i + 1);
        return ids;
    }

    // Sorts a copy, since tests go on to use the controller's own order. Without an order clause
    // SQL promises no row order, so comparisons with where() go through this.
    std::vector<int> sortedResults() const
    {
        auto ids = controller->results;
        std::sort (ids.begin(), ids.end());
        return ids;
    }

    /** Runs a request as the filter row does, and waits for the change it announces. */
    bool search (const juce::var& request)
    {
        // The connection is made before the request is sent, so an early announcement cannot be
        // missed. An announcement carrying false is not counted: the wait ends successfully only
        // when the results were replaced.
        bool replaced = false;
        auto connection = controller->resultsChanged.connect ([&replaced] (bool flag) { replaced = flag; });
        controller->searchOrderedByLibrary (request);
        const auto announced = qltest::waitUntil ([&replaced] { return replaced; });
        // The slot holds a reference to the local flag and would write to a dead variable if it
        // stayed connected after the return.
        connection.disconnect();
        return announced;
    }

    // Goes backwards through the log and passes over the drop, create and insert statements that
    // may surround a query. Case is ignored because the controller writes both "SELECT" and
    // "select". Empty when no select was sent.
    juce::String lastSelect() const
    {
        for (int i = sent.size(); --i >= 0;)
            if (sent[i].startsWithIgnoreCase ("select"))
                return sent[i];
        return {};
    }

    /** The values the facet-value suggestion lists for a facet; "null" when it gave none. */
    juce::StringArray suggested (const juce::String& typed, const juce::String& facetField, int* facetCount = nullptr)
    {
        auto result = controller->suggestFacetValues (typed);
        // The marker "null" keeps a missing answer apart from an answer that has no values for
        // this facet, which comes back as an empty array.
        if (result == nullptr || ! result->hasKey ("facets"))
            return { "null" };

        const QLCFDictionary facets ((CFDictionaryRef) CFRetain (result->getValue ("facets")));
        if (facetCount != nullptr)
            *facetCount = facets.count();
        if (! facets.hasKey (facetField))
            return {};
        return QLCFArray ((CFArrayRef) facets.getValue (facetField)).toStringArray();
    }

    // Performs the two steps of a search without running the statement: the terms are translated
    // first, because that step adds the full-text condition the query builder needs, and then the
    // SQL is put together. The values receive what is bound to the ? placeholders.
    juce::String build (const juce::var& request, juce::StringArray& values)
    {
        return controller->buildSearchQuery (controller->getSearchTerms (request), values);
    }

    // Used to compare the numbers of opening and closing parentheses. It counts characters only,
    // so brackets inside quoted values count too.
    static int countChar (const juce::String& text, juce::juce_wchar c)
    {
        int n = 0;
        for (auto ch : text)
            n += ch == c ? 1 : 0;
        return n;
    }
};

//==================================================================================================
// Whole requests.

TEST_F (MySQLSearch, AnEmptyRequestSelectsEveryRecordWrappedByTheOrderClause)
{
    // When the setup failed there is no library to work on, so each test stops here and prints the
    // reason instead of failing later in a misleading way.
    ASSERT_TRUE (problem.isEmpty()) << problem;

    ASSERT_TRUE (search (searchObject ({})));
    EXPECT_EQ (lastSelect(), "SELECT `recid` from " + q + "`metadata`");
    EXPECT_EQ (controller->results.size(), 50u);

    // The order clause turns the plain select into an inner one, with the ordering put around it.
    // The unknown column is dropped and only Filename remains; descending, "sound49" with id 50
    // comes first and "sound00" with id 1 last.
    setOrder ({ { "Filename", false }, { "NotAColumn", true } });
    ASSERT_TRUE (search (searchObject ({})));
    EXPECT_EQ (lastSelect(), "SELECT `metadata`.`recid` from " + q + "`metadata` where `recid` in (SELECT `recid` from " + q
                                 + "`metadata`)  order by `metadata`.`Filename` DESC");
    ASSERT_EQ (controller->results.size(), 50u);
    EXPECT_EQ (controller->results.front(), 50);
    EXPECT_EQ (controller->results.back(), 1);
}

TEST_F (MySQLSearch, WordsFacetsAndADurationRangeNarrowEachOtherInOneBoundSelect)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto request = searchObject ({ { "terms", searchList ({ searchObject ({ { "term", "door" } }) }) },
                                   { "facets", searchList ({ searchFacet ("Library", "Nature"), searchFacet ("Category", "DOORS") }) },
                                   { "dur", searchDuration (10, 40) } });
    juce::StringArray values;
    const auto sql = build (request, values);

    // The positions prove the order of the parts: words, first facet, second facet, duration.
    // indexOf gives -1 for a part that is absent, and the chain of comparisons below then fails,
    // so it checks presence as well.
    const auto match = sql.indexOf ("MATCH");
    const auto firstFacet = sql.indexOf (" AND `metadata`.recid in (SELECT `metadata`.recid from " + q + "`rdb_Library`");
    const auto secondFacet = sql.indexOf (" and `metadata`.`recid` in (SELECT `metadata`.recid from " + q + "`rdb_Category`");
    // The pattern stops before the closing quote, so it fits the number written as '10' or as
    // '10.0'.
    const auto durationPart = sql.indexOf ("`_Time`>= '10");
    EXPECT_TRUE (sql.startsWith ("SELECT `metadata`.`recid` from " + q + "`metadata` where ")) << sql;
    EXPECT_TRUE (sql.contains ("IN BOOLEAN MODE")) << sql;
    EXPECT_TRUE (match > 0 && firstFacet > match && secondFacet > firstFacet && durationPart > secondFacet) << sql;
    EXPECT_TRUE (sql.contains ("`rdb_Library`.`Library` =? and ")) << sql;
    EXPECT_TRUE (sql.contains ("`rdb_Category`.`Category` =?))")) << sql;
    // Only the facet values are bound, in the order of their placeholders. The word and the
    // duration limits are written into the statement itself.
    EXPECT_EQ (values, juce::StringArray ({ "Nature", "DOORS" }));

    ASSERT_TRUE (search (request));
    // Wooden doors are the only doors in "Nature", so i % 4 must be 2. Between 10 and 40 that
    // leaves 10, 14, 18, 22, 26, 30, 34 and 38, eight records with the ids 11 to 39.
    EXPECT_EQ (sortedResults(), where ([] (int i) { return i % 4 >= 2 && i % 2 == 0 && i >= 10 && i <= 40; }));
}

TEST_F (MySQLSearch, PlainColumnFacetsBeforeAFacetFieldKeepTheirParenthesesBalanced)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Description and Filename are columns of the metadata table, while Library is looked up in a
    // table of its own through a nested select. Mixing both kinds is what puts the closing
    // brackets at risk. The twelve wooden doors less "sound10.wav" leave eleven records.
    const auto facets = searchList ({ searchFacet ("Description", "wooden door creak"), searchFacet ("Filename", "sound10.wav", nullptr, "<>"),
                                searchFacet ("Library", "Nature") });
    const auto expected = where ([] (int i) { return i % 4 == 2 && i % 2 == 0 && i != 10; });

    for (const bool withText : { false, true })
        for (const bool withOrder : { false, true })
        {
            if (withOrder)
                setOrder ({ { "Filename", true } });
            auto request = searchObject ({ { "facets", facets } });
            if (withText)
                request.getDynamicObject()->setProperty ("terms", searchList ({ searchObject ({ { "term", "wooden" } }) }));

            ASSERT_TRUE (search (request));
            const auto sql = lastSelect();
            // A parenthesis too many or too few would make the statement fail on the server.
            // Comparing the counts names the cause, where the ids alone would only show an empty
            // list.
            EXPECT_EQ (countChar (sql, '('), countChar (sql, ')')) << sql;
            EXPECT_EQ (sortedResults(), expected) << sql;
        }
}

//==================================================================================================
// Facet forms.

TEST_F (MySQLSearch, FacetFormsMatchFoldersCategoriesAndMissingValues)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Each case ties together the facet, a fragment its SQL must contain, the values bound for it
    // and the records it must select, so that text and effect are checked against each other.
    struct Case
    {
        juce::var pill;
        const char* text;
        juce::StringArray bound;
        std::function<bool (int)> matches;
    };

    // A trailing star has several meanings. On Pathname it selects the folder and everything
    // beneath it, on CategoryFull the category and its "-" subcategories, on Category any value
    // with that beginning, and on Description any text containing the word. In the first two the
    // exact value is bound and the pattern is written into the SQL. An operator that is not
    // recognised becomes "=", and an unknown field adds no condition, so all fifty records match.
    const Case cases[] = {
        { searchFacet ("Pathname", "/Lib/Sub/*"), " =  ? or `rdb_Pathname`.`Pathname`  like '/Lib/Sub/%'", { "/Lib/Sub" },
          [] (int i) { return i % 3 != 2; } },
        { searchFacet ("Pathname", "/Lib/Sub/*", "exclude"), "where NOT (`rdb_Pathname`.`Pathname`  =  ?", { "/Lib/Sub" }, [] (int i) { return i % 3 == 2; } },
        { searchFacet ("CategoryFull", "DOORS*"), " =  ? or `rdb_CategoryFull`.`CategoryFull`  like 'DOORS-%'", { "DOORS" },
          [] (int i) { return i % 4 >= 2; } },
        { searchFacet ("Category", "WEA*"), "`rdb_Category`.`Category`  like 'WEA%'", {}, [] (int i) { return i % 4 < 2; } },
        { searchFacet ("Category", "WEA*", "exclude"), " NOT  like 'WEA%'", {}, [] (int i) { return i % 4 >= 2; } },
        { searchFacet ("Library", "Nature", "exclude"), "`rdb_Library`.`Library`  !=?", { "Nature" }, [] (int i) { return i % 2 == 1; } },
        { searchFacet ("Volume", "n/a"), "`metadata`.`_VolumeLink` IS NULL", {}, [] (int i) { return i % 5 == 0; } },
        { searchFacet ("_Time", "45", nullptr, ">="), "`_Time`>= ?", { "45" }, [] (int i) { return i >= 45; } },
        { searchFacet ("_Time", "45", nullptr, "; DROP TABLE x"), "`_Time` = ?", { "45" }, [] (int i) { return i == 45; } },
        { searchFacet ("Description", "rain*"), "`Description` like '%rain%'", {}, [] (int i) { return i % 4 == 1; } },
        { searchFacet ("NoSuchField", "x"), "", {}, [] (int) { return true; } },
    };

    for (const auto& c : cases)
    {
        const auto request = searchObject ({ { "facets", searchList ({ c.pill }) } });
        juce::StringArray values;
        const auto sql = build (request, values);
        const auto label = juce::JSON::toString (c.pill, true);

        // For the unknown field the expected fragment is empty, which any string contains; that
        // case is decided by the bound values and the ids.
        EXPECT_TRUE (sql.contains (c.text)) << label << "\n" << sql;
        EXPECT_FALSE (sql.contains ("DROP")) << label;
        EXPECT_EQ (values, c.bound) << label;
        ASSERT_TRUE (search (request)) << label;
        EXPECT_EQ (sortedResults(), where (c.matches)) << label << "\n" << sql;
    }

    // A further pill narrows both alternatives of a folder tree, and of records without a value.
    ASSERT_TRUE (search (searchObject ({ { "facets", searchList ({ searchFacet ("Pathname", "/Lib/Sub/*"), searchFacet ("Library", "Nature") }) } })));
    EXPECT_EQ (sortedResults(), where ([] (int i) { return i % 3 != 2 && i % 2 == 0; }));
    ASSERT_TRUE (search (searchObject ({ { "facets", searchList ({ searchFacet ("Volume", "n/a"), searchFacet ("Library", "Foley") }) } })));
    EXPECT_EQ (sortedResults(), where ([] (int i) { return i % 5 == 0 && i % 2 == 1; }));
}

TEST_F (MySQLSearch, BrowserSelectionsAreTheUnionOfTheirValues)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // DOORS and WEATH* together cover all fifty records, so the facet alone decides and the 25
    // "Foley" records remain. The Volume entries, one with an empty value and one without any
    // list, neither bind a value nor narrow the result.
    const auto request = searchObject ({ { "mb", searchList ({ searchObject ({ { "field", "Category" }, { "values", searchList ({ "DOORS", "WEATH*" }) } }),
                                                   searchObject ({ { "field", "Volume" }, { "values", searchList ({ "" }) } }),
                                                   searchObject ({ { "field", "Volume" } }) }) },
                                   { "facets", searchList ({ searchFacet ("Library", "Foley") }) } });
    juce::StringArray values;
    const auto sql = build (request, values);
    EXPECT_EQ (countChar (sql, '('), countChar (sql, ')')) << sql;
    EXPECT_EQ (values, juce::StringArray ({ "DOORS", "Foley" }));   // in placeholder order
    ASSERT_TRUE (search (request));
    EXPECT_EQ (sortedResults(), where ([] (int i) { return i % 2 == 1; }));

    qltest::LogCapture log;
    for (auto* key : { "adv", "dur" })
    {
        // A part whose list is of the wrong type gives an empty statement, not a select without
        // that condition, which would return the whole library.
        juce::StringArray none;
        EXPECT_EQ (build (searchObject ({ { key, searchObject ({ { "items", "not a list" } }) } }), none), "") << key;
    }
    juce::StringArray none;
    EXPECT_EQ (build (searchObject ({ { "mb", "not a list" } }), none), "");
}

TEST_F (MySQLSearch, QuotesAndBackslashesInWordsNeverReachTheSQLUnquoted)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // The words try to close the quoted string by a single quote, by a backslash before a quote,
    // by double quotes and by a final backslash that would escape the closing quote. Each request
    // must still run and announce its results, and the table must keep its fifty rows.
    for (auto* words : { "door' OR 1=1 -- ", "rain\\' ) UNION SELECT 1 #", "\"door\" 'creak'", "x\\" })
    {
        ASSERT_TRUE (search (searchObject ({ { "terms", searchList ({ searchObject ({ { "term", words } }) }) } }))) << words;
        EXPECT_TRUE (rows ("select count(*) from " + q + "metadata") == juce::StringArray ("50")) << words;
        EXPECT_LE (controller->results.size(), 50u) << words;
    }

    // A facet value is compared as a whole, so the quotes and the OR are just part of a library
    // name that no record has. If they were read as SQL, every record would match.
    ASSERT_TRUE (search (searchObject ({ { "facets", searchList ({ searchFacet ("Library", "Nature' OR '1'='1") }) } })));
    EXPECT_TRUE (controller->results.empty());
}

//==================================================================================================
// Record lists.

TEST_F (MySQLSearch, ARecordListKeepsItsOrderAndDropsIdsThatAreGone)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Id 9999 is not in the library and the second 3 repeats an earlier one, so 5, 3, 9, 9999, 3
    // becomes 5, 3, 9. The "umid" forms the name of the temporary table, here u1vector.
    const auto vec = searchObject ({ { "umid", "u1" }, { "items", searchList ({ 5, 3, 9, 9999, 3 }) }, { "order", true } });
    ASSERT_TRUE (search (searchObject ({ { "vec", vec } })));
    EXPECT_EQ (controller->results, std::vector<int> ({ 5, 3, 9 }));
    EXPECT_EQ (countSent ("CREATE TEMPORARY TABLE " + q + "`u1vector`"), 1);
    EXPECT_EQ (countSent ("MAX_ROWS=4200000000"), 1);

    // With an order clause and other parts the list's order still wins.
    setOrder ({ { "Filename", false } });
    // All three ids belong to "Nature", so the facet removes none of them. Filename descending
    // would give 9, 5, 3, which shows that the list's order is the one applied.
    ASSERT_TRUE (search (searchObject ({ { "vec", vec }, { "facets", searchList ({ searchFacet ("Library", "Nature") }) } })));
    EXPECT_EQ (controller->results, std::vector<int> ({ 5, 3, 9 }));
    // The count is two because sent still holds the first search: each run drops an existing table
    // of that name before it makes its own, so the same list can be searched again.
    EXPECT_EQ (countSent ("DROP TEMPORARY TABLE if exists " + q + "`u1vector`"), 2);

    // Tag filters switch the list off.
    sent.clear();
    ASSERT_TRUE (search (searchObject ({ { "vec", vec }, { "multitags", searchList ({ "x" }) } })));
    EXPECT_EQ (controller->results.size(), 50u);
    EXPECT_EQ (countSent ("u1vector"), 0);

    // A name from the request stays one identifier.
    ASSERT_TRUE (search (searchObject ({ { "vec", searchObject ({ { "umid", "a`b; drop table metadata; " }, { "items", searchList ({ 7 }) } }) } })));
    EXPECT_EQ (controller->results, std::vector<int> ({ 7 }));
    EXPECT_EQ (countSent ("`a``b; drop table metadata; vector`"), 4);   // drop, create, insert, select
    EXPECT_EQ (rows ("select count(*) from " + q + "metadata"), juce::StringArray ("50"));
}

TEST_F (MySQLSearch, IdListsFillTheTemporaryTableTwoThousandAStatement)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    EXPECT_TRUE (controller->getTempTableName().isEmpty());
    // 4001 ids is one more than two full batches, so the inserts hold 2000, 2000 and 1 ids. This
    // checks the last, partly filled batch along with the limit.
    std::vector<int> ids;
    for (int i = 1; i <= 4001; ++i)
        ids.push_back (i);

    EXPECT_TRUE (controller->createTempRecIDTable (&ids));
    const auto name = controller->getTempTableName();
    EXPECT_EQ (name.length(), 32);
    EXPECT_TRUE (name.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (countSent ("(`_tempRecID`) values "), 3);
    EXPECT_EQ (rows ("select count(*) from " + q + "`" + name + "`"), juce::StringArray ("4001"));
    EXPECT_FALSE (controller->createTempRecIDTable (nullptr));

    // Made once per process: another controller uses the same name.
    QLMySQLController other (connection);
    ASSERT_TRUE (other.selectDatabase (database).wasOk());
    EXPECT_TRUE (other.createTempRecIDTable (&ids));
    EXPECT_EQ (other.getTempTableName(), name);

    // Only the ids still in the library are kept.
    controller->recIDsInTempTable (ids);
    EXPECT_EQ (ids.size(), 50u);
}

//==================================================================================================
// Clauses and runners.

TEST_F (MySQLSearch, TheJoinedRunnerHandlesEmptyJoinedAndRefinedConditions)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // An empty condition runs nothing: it returns 0 and leaves the earlier results in place. This
    // differs from a failing query, which empties them.
    controller->results = { 4, 2 };
    EXPECT_EQ (controller->selectRecIDsJoined ("", false), 0);
    EXPECT_EQ (controller->results, std::vector<int> ({ 4, 2 }));

    EXPECT_EQ (controller->selectRecIDsJoined ("LEFT JOIN " + q + "`rdb_Library` on `metadata`.`_LibraryLink` = `rdb_Library`.RecID where `rdb_Library`.`Library` = 'Foley'", false), 25);
    EXPECT_TRUE (lastSelect().startsWith ("select `metadata`.`RecID` from " + q + "`metadata` LEFT JOIN")) << lastSelect();

    // Within results.
    controller->searchWithinResults = true;
    EXPECT_EQ (controller->selectRecIDsJoined (controller->buildFilterClause ("Category", "DOORS", false, false, false), false), 12);
    EXPECT_TRUE (controller->searchWithinResults);
    EXPECT_EQ (sortedResults(), where ([] (int i) { return i % 2 == 1 && i % 4 == 3; }));

    // Nothing to search within: all records, and the flag goes.
    controller->results.clear();
    EXPECT_EQ (controller->whereAll(), 50);
    EXPECT_FALSE (controller->searchWithinResults);

    EXPECT_EQ (controller->whereNewest (3), 3);
    EXPECT_EQ (controller->results, std::vector<int> ({ 50, 49, 48 }));
    EXPECT_EQ (controller->searchExpression ("creak"), 12);
    EXPECT_EQ (controller->selectAllRecIDs(), 50);

    // Every record has an album of its own, so the album of record 7 contains only that record.
    controller->selectAlbumOfRecord (7);
    EXPECT_EQ (controller->results, std::vector<int> ({ 7 }));

    // A failing runner empties the list and announces it.
    bool replaced = false;
    auto watch = controller->resultsChanged.connect ([&replaced] (bool flag) { replaced = flag; });
    EXPECT_EQ (controller->runResultQuery ("select nothing from nowhere", false), 0);
    EXPECT_TRUE (controller->results.empty());
    EXPECT_TRUE (qltest::waitUntil ([&replaced] { return replaced; }));
    // A result is put back and the flag reset, because otherwise the second runner would pass on
    // what the first one left behind.
    controller->results = { 1 };
    replaced = false;
    EXPECT_EQ (controller->runSearchQuery ("select nothing from nowhere", {}), 0);
    EXPECT_TRUE (controller->results.empty());
    EXPECT_TRUE (qltest::waitUntil ([&replaced] { return replaced; }));
}

TEST_F (MySQLSearch, ClauseBuildersWriteTheirForms)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // A partial match on a plain column compares as many leading characters as the value has,
    // three for "abc". On a facet field it becomes a search anywhere in the value, joined through
    // the facet's own table. The fourth argument turns the comparison round.
    EXPECT_EQ (controller->buildFilterClause ("Notes", "abc", true, false, true), "left(`Notes`,3) = 'abc'");
    EXPECT_EQ (controller->buildFilterClause ("Notes", "abc", true, true, true), "left(`Notes`,3) != 'abc'");
    EXPECT_EQ (controller->buildFilterClause ("Notes", "it's", false, false, true), "`Notes` = 'it\\'s'");
    EXPECT_EQ (controller->buildFilterClause ("Library", "abc", true, false, true),
               "JOIN " + q + "`rdb_Library` on `metadata`.`_LibraryLink` = `rdb_Library`.RecID where `rdb_Library`.`Library` like '%abc%'");
    EXPECT_TRUE (controller->buildFilterClause ("Library", "abc", false, true, true).endsWith ("`rdb_Library`.`Library` != 'abc'"));
    // An unknown column and an empty value both give an empty clause, so callers have to allow for
    // a filter that adds nothing.
    EXPECT_EQ (controller->buildColumnFilter ("NoSuchField", "abc", false, false), "");
    EXPECT_EQ (controller->buildColumnFilter ("Notes", "", false, false), "");
    EXPECT_EQ (controller->likeClause ("Rating", 3), "`Rating` like 3");
    EXPECT_EQ (controller->buildContainsClause ("Notes", "A'B"), "lower(`Notes`) like '%a\\'b%'");

    // juce::Time counts months from zero while SQL counts from one, so month 2 appears as 3 and
    // month 11 as 12. The numbers are written without leading zeros.
    EXPECT_EQ (controller->whereDateRange ("ReleaseDate", juce::Time (2020, 2, 5, 12, 0), juce::Time (2021, 11, 25, 12, 0)),
               "`metadata`.`ReleaseDate` >= '2020-3-5' and `metadata`.`ReleaseDate` <= '2021-12-25'");
    EXPECT_EQ (controller->whereDateRange ("NoSuchField", juce::Time(), juce::Time()), "");
    // EntryDate is compared as a number of seconds and not as a date text. The 250 milliseconds
    // show that the fraction survives with three decimals. The time is given in UTC, so the
    // machine's time zone plays no part.
    const auto from = juce::Time (2024, 0, 1, 10, 30, 15, 250, false);
    const auto entry = controller->whereDateRange ("EntryDate", from, from);
    EXPECT_TRUE (entry.contains (juce::String (QLCFDate (from).getAbsoluteTime(), 3))) << entry;
    EXPECT_TRUE (entry.contains (".250")) << entry;

    // The matches come back as a set of bits, one for each record, and an unknown field gives a
    // null pointer instead of an empty set.
    const auto selected = controller->selectRecIDsWhere ("Library", "Foley", false, false);
    ASSERT_NE (selected, nullptr);
    EXPECT_EQ (selected->countNumberOfSetBits(), 25);
    EXPECT_EQ (controller->selectRecIDsWhere ("NoSuchField", "x", false, false), nullptr);
}

TEST_F (MySQLSearch, OrderingDatesArtworkFieldsAndFolders)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    EXPECT_EQ (controller->buildOrderClause(), "");
    setOrder ({ { "NotAColumn", true } });
    EXPECT_EQ (controller->buildOrderClause(), "");
    // The ids are given out of order on purpose. An order clause naming only an unknown column
    // counts as none, and the list then falls back to ascending ids.
    controller->results = { 9, 2, 30 };
    controller->recIDsInTempTableOrdered();
    EXPECT_EQ (controller->results, std::vector<int> ({ 2, 9, 30 }));
    EXPECT_TRUE (lastSelect().endsWith (" order by `RecID`")) << lastSelect();

    setOrder ({ { "Library", true }, { "Filename", false } });
    EXPECT_EQ (controller->buildOrderClause(), " order by `metadata`.`Library` ASC,`metadata`.`Filename` DESC");
    controller->recIDsInTempTableOrdered();
    // Ids 30 and 2 are "Foley" records and 9 is "Nature", so the library puts 9 last. Within
    // "Foley" the descending file name places "sound29" before "sound01".
    EXPECT_EQ (controller->results, std::vector<int> ({ 30, 2, 9 }));

    // The index refers to a place in results, not to an id: place 1 holds id 2, which is record 1
    // with "Album 01". Place 3 is past the end and gives an empty string.
    EXPECT_EQ (controller->getFieldForResultIndex ("CDTitle", 1), "Album 01");
    EXPECT_EQ (controller->getFieldForResultIndex ("CDTitle", 3), "");

    // A hash that no record has leaves the current results alone, and so does a list of such
    // hashes. The quote in the second call must not break the statement either.
    controller->whereArtworkHash ("0000000000000000000000000000000000000000");
    EXPECT_EQ (controller->results, std::vector<int> ({ 30, 2, 9 }));
    controller->whereArtworkHashes ({ "nothing'" });
    EXPECT_EQ (controller->results, std::vector<int> ({ 30, 2, 9 }));

    auto pictured = fileRecord ("/Lib/Art/picture.wav");
    pictured->setData (pngPicture (juce::Colours::red), "Picture");
    const auto pictureID = controller->addRecord (pictured, true, 0, false);
    const auto hash = controller->hashForRecID (pictureID);
    controller->whereArtworkHash (hash);
    EXPECT_EQ (controller->results, std::vector<int> ({ pictureID }));
    // Results are cleared first, because they already hold the expected id and an unchanged list
    // would look like a success. The unknown second hash does not prevent the match of the first.
    controller->results.clear();
    controller->whereArtworkHashes ({ hash, "other" });
    EXPECT_EQ (controller->results, std::vector<int> ({ pictureID }));

    const auto listing = controller->getFilesInFolder ("/Lib/Other");
    EXPECT_EQ (listing.size(), 16u);
    EXPECT_EQ (listing.count ("/Lib/Other/sound02.wav"), 1u);
    // The listing maps each full path to a pair whose first member is the record's id; "sound02"
    // is record 2 and so has id 3. The sixteen entries are the records with i % 3 equal to 2.
    EXPECT_EQ (listing.at ("/Lib/Other/sound02.wav").first, 3);
}

//==================================================================================================
// Suggestions.

TEST_F (MySQLSearch, SuggestionsListFacetValuesAndPlaylistsHoldingEveryWord)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    EXPECT_FALSE (controller->getSuggestions ("").isValid());
    int facetCount = -1;
    EXPECT_EQ (suggested ("", "Library", &facetCount), juce::StringArray());
    EXPECT_EQ (facetCount, 0);

    // Twenty-five playlists exceed the limit of twenty suggestions, as the fifty albums do, so
    // both checks below see a list that was cut off.
    for (int i = 0; i < 25; ++i)
        controller->createPlaylist ("Drum kit " + juce::String (i));

    const auto tree = controller->getSuggestions ("Album");
    ASSERT_TRUE (tree.isValid());
    const auto albums = tree.getChildWithName ("facets").getChildWithProperty ("field", "CDTitle");
    ASSERT_EQ (albums.getNumChildren(), 20);
    EXPECT_EQ (albums.getChild (0)["value"].toString(), "Album 00");
    EXPECT_EQ (albums.getChild (19)["value"].toString(), "Album 19");
    EXPECT_FALSE (tree.getChildWithName ("playlists").isValid());

    // The words stand in the opposite order and in another case than in the names, so each word
    // must be looked for separately and without regard to case.
    const auto kits = controller->getSuggestions ("kit drum");
    EXPECT_EQ (kits.getChildWithName ("playlists").getNumChildren(), 20);
    EXPECT_GT ((int) kits.getChildWithName ("playlists").getChild (0)["recid"], 0);

    // Two blanks: an empty word, which every value holds.
    sent.clear();
    // The text is split at each blank, so two of them give the three words "DOORS", "" and "WOOD".
    // The empty one becomes a pattern that fits everything and narrows nothing, but it still takes
    // a placeholder.
    EXPECT_EQ (suggested ("DOORS  WOOD", "CategoryFull"), juce::StringArray ("DOORS-WOOD"));
    EXPECT_EQ (countSent ("`rdb_CategoryFull`.`CategoryFull` like ?  AND `rdb_CategoryFull`.`CategoryFull` like ?  AND "), 1);

    // A quoted phrase is searched with its quotes.
    auto quoted = fileRecord ("/Lib/Art/quoted.wav");
    quoted->setString ("The \"Big\" Door", "CDTitle");
    controller->addRecord (quoted, true, 0, false);
    EXPECT_EQ (suggested ("\"Big\"", "CDTitle"), juce::StringArray ("The \"Big\" Door"));
    EXPECT_FALSE (controller->getSuggestions ("\"Album 01 x\"").isValid());

    // Words that are all blank leave the request's terms alone.
    const auto blank = searchObject ({ { "terms", searchList ({ searchObject ({ { "term", "   " } }) }) } });
    // The request comes back unchanged, without an "ftterm", when there is no word to look for.
    // Otherwise each term gains that property, holding the MATCH condition the query builder puts
    // into the statement.
    EXPECT_EQ (juce::JSON::toString (controller->getSearchTerms (blank)), juce::JSON::toString (blank));
    const auto translated = controller->getSearchTerms (searchObject ({ { "terms", searchList ({ searchObject ({ { "term", "rain" } }) }) } }));
    EXPECT_TRUE (translated["terms"][0]["ftterm"].toString().contains ("MATCH")) << juce::JSON::toString (translated);
}

TEST_F (MySQLSearch, UniquePlaylistNamesCountUpIgnoringCase)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    for (auto* name : { "Drums", "Drums_1", "drums_2" })
        controller->createPlaylist (name);
    // The suffix is raised until the name is free: "Drums" and "Drums_1" are taken, and "drums_2"
    // blocks "Drums_2" because case is ignored. A suffix already in the wanted name is not counted
    // on; it is kept as part of the name, which gives "Drums_1_1".
    EXPECT_EQ (controller->uniquePlaylistName ("Drums"), "Drums_3");
    EXPECT_EQ (controller->uniquePlaylistName ("Bass"), "Bass");
    EXPECT_EQ (controller->uniquePlaylistName ("Drums_1"), "Drums_1_1");
}

//==================================================================================================
// Playlists.

TEST_F (MySQLSearch, PlaylistsAreStoredListedAndShown)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // With no playlists the list of names is a null pointer, whereas the tree still has a root,
    // with id 0 and no children. Callers need a null check for the one but not for the other.
    EXPECT_EQ (controller->getPlaylistNames(), nullptr);
    auto root = controller->getPlaylistTree();
    EXPECT_EQ (root.getType().toString(), "1");
    EXPECT_EQ ((int) root["recid"], 0);
    EXPECT_EQ (root["name"].toString(), "root");
    EXPECT_EQ (root.getNumChildren(), 0);

    // "beta" is created first but expected last, so the tree has to sort by name and not by
    // creation.
    for (auto* name : { "beta", "Alpha", "alpha" })
        controller->createPlaylist (name);
    root = controller->getPlaylistTree();
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_EQ (root.getChild (0)["name"].toString(), "Alpha");
    EXPECT_EQ (root.getChild (1)["name"].toString(), "alpha");
    EXPECT_EQ (root.getChild (2)["name"].toString(), "beta");
    EXPECT_EQ ((int) root.getChild (2)["type"], 0);
    EXPECT_EQ (controller->getPlaylistNames()->size(), 3);

    // The tree's edits are written back.
    juce::ValueTree node ("0");
    node.setProperty ("name", "Mine", nullptr);
    // Appending the node creates its row and writes the new id into the node's "recid". The name
    // set before that is not taken over: the row starts as "Untitled", and only a later change of
    // the property renames it.
    root.appendChild (node, nullptr);
    const auto nodeID = (int) node["recid"];
    ASSERT_GT (nodeID, 0);
    EXPECT_EQ (rows ("select playlistName from " + q + "playlists where RecID=" + juce::String (nodeID)), juce::StringArray ("Untitled"));

    // The name "beta" is taken, so the controller picks a free one and writes it back into the
    // node as well as into the row. Code that sets a name must read it again afterwards.
    node.setProperty ("name", "beta", nullptr);
    EXPECT_EQ (node["name"].toString(), "beta_1");
    EXPECT_EQ (rows ("select playlistName from " + q + "playlists where RecID=" + juce::String (nodeID)), juce::StringArray ("beta_1"));

    controller->addRecordToPlaylist (4, nodeID);
    // Adding the same record twice leaves one link, so the playlist ends with two members, 4 and
    // 6.
    controller->addRecordToPlaylist (4, nodeID);
    controller->addRecordToPlaylist (6, nodeID);
    EXPECT_EQ (count ("links", "playlistNameRecID=" + juce::String (nodeID)), 2);

    controller->showPlaylist ("beta_1");
    EXPECT_EQ (controller->results, std::vector<int> ({ 4, 6 }));
    EXPECT_TRUE (controller->showingPlaylist);

    // Removing the node from the tree deletes the playlist's links along with its row, so no links
    // to a missing playlist remain.
    root.removeChild (node, nullptr);
    EXPECT_EQ (count ("links", "playlistNameRecID=" + juce::String (nodeID)), 0);
    EXPECT_EQ (count ("playlists", "RecID=" + juce::String (nodeID)), 0);

    // A node that never had a row deletes nothing.
    const auto playlists = count ("playlists");
    juce::ValueTree orphan ("0");
    root = controller->getPlaylistTree();
    // The callback is called directly with a node that has no "recid". Such a node must not be
    // taken for a stored playlist, so the number of rows stays the same.
    controller->valueTreeChildRemoved (root, orphan, 0);
    EXPECT_EQ (count ("playlists"), playlists);
}

TEST_F (MySQLSearch, PlaylistOperationsByNameFindOrCreate)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto twice1 = controller->createPlaylist ("Twice");
    const auto twice2 = controller->createPlaylist ("Twice");
    // createPlaylist allows equal names, and with two candidates the lookup picks neither but
    // creates a third playlist. A lookup by name can therefore add a row, unlike the deletion
    // below, which creates nothing for an unknown name.
    const auto third = controller->findPlaylist ("Twice");
    EXPECT_TRUE (third != twice1 && third != twice2 && third > 0);
    EXPECT_EQ (count ("playlists", "playlistName='Twice'"), 3);

    const auto before = count ("playlists");
    controller->deletePlaylistByName ("Never");
    EXPECT_EQ (count ("playlists"), before);
    EXPECT_EQ (controller->getPlaylistRecIDs ("Never"), nullptr);
    controller->createPlaylist ("Empty");
    // An empty playlist and an unknown one both give a null pointer, so the result cannot tell
    // them apart.
    EXPECT_EQ (controller->getPlaylistRecIDs ("Empty"), nullptr);

    // The playlist is created even though the file is not in the library and cannot be added, so
    // the call leaves an empty playlist behind.
    controller->addFileToPlaylist ("/not/in/library.wav", "Files");
    EXPECT_EQ (count ("playlists", "playlistName='Files'"), 1);
    EXPECT_EQ (controller->getPlaylistRecIDs ("Files"), nullptr);
    controller->addFileToPlaylist ("/Lib/Sub/sound01.wav", "Files");
    controller->addRecordToPlaylistByName (3, "Files");
    ASSERT_NE (controller->getPlaylistRecIDs ("Files"), nullptr);
    EXPECT_EQ (*controller->getPlaylistRecIDs ("Files"), std::vector<int> ({ 2, 3 }));

    controller->removeRecordFromPlaylistByName (2, "Files");
    EXPECT_EQ (*controller->getPlaylistRecIDs ("Files"), std::vector<int> ({ 3 }));

    // Each set bit stands for a record id. Record 3 is already a member and must not appear twice
    // after saving.
    juce::BigInteger set;
    set.setBit (10);
    set.setBit (3);
    controller->savePlaylist (set, controller->findPlaylist ("Files"));
    auto members = *controller->getPlaylistRecIDs ("Files");   // a playlist keeps no order of its own
    std::sort (members.begin(), members.end());
    EXPECT_EQ (members, std::vector<int> ({ 3, 10 }));

    controller->renamePlaylist ("Files", "Renamed");
    EXPECT_EQ (controller->getPlaylistRecIDs ("Files"), nullptr);
    EXPECT_EQ (controller->getPlaylistRecIDs ("Renamed")->size(), 2u);

    // A playlist request selects its members.
    ASSERT_TRUE (search (searchObject ({ { "plleg", searchObject ({ { "recid", controller->findPlaylist ("Renamed") } }) } })));
    EXPECT_EQ (sortedResults(), std::vector<int> ({ 3, 10 }));

    // Showing an empty playlist does not clear the list; the earlier result stays.
    controller->results = { 1 };
    controller->showPlaylist ("Empty");
    EXPECT_EQ (controller->results, std::vector<int> ({ 1 }));
}

//==================================================================================================
// Reads over a request, and the mended faults.

TEST_F (MySQLSearch, FacetValuesAndArtworkOfARequest)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // A search without matches gives an empty array and not a null pointer, unlike the playlist
    // calls.
    const auto none = controller->getFacetValuesForSearch ("Library", searchObject ({ { "facets", searchList ({ searchFacet ("Library", "Nobody") }) } }));
    ASSERT_NE (none, nullptr);
    EXPECT_TRUE (none->isEmpty());

    const auto foleyCategories = controller->getFacetValuesForSearch ("CategoryFull", searchObject ({ { "facets", searchList ({ searchFacet ("Library", "Foley") }) } }));
    ASSERT_NE (foleyCategories, nullptr);
    juce::StringArray sorted (*foleyCategories);
    sorted.sort (false);
    // "Foley" holds only rain and metal doors, so its 25 records share two full categories. The
    // values are sorted in a copy because their order is not part of what is checked.
    EXPECT_EQ (sorted, juce::StringArray ({ "DOORS-METAL", "WEATHER-RAIN" }));

    const auto all = controller->getFacetValuesForSearch ("Library", searchObject ({}));
    ASSERT_NE (all, nullptr);
    EXPECT_EQ (all->size(), 2);

    // Here the values come from the current results and not from a request: ids 1 and 3 are a
    // storm and a wooden door.
    controller->results = { 1, 3 };
    const auto ofResults = controller->getFacetValuesForResults ("CategoryFull");
    ASSERT_NE (ofResults, nullptr);
    juce::StringArray resultValues (*ofResults);
    resultValues.sort (false);
    EXPECT_EQ (resultValues, juce::StringArray ({ "DOORS-WOOD", "WEATHER-STORM" }));

    const auto pictures = controller->getArtworkHashesForRecIDs (searchObject ({ { "facets", searchList ({ searchFacet ("Library", "Foley") }) } }));
    ASSERT_NE (pictures, nullptr);
    EXPECT_TRUE (pictures->isEmpty());
}

TEST_F (MySQLSearch, NewReleasesAreIgnoredAndTheRestOfTheRequestRuns)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto request = searchObject ({ { "nr", searchObject ({ { "uuid", "abc" } }) }, { "facets", searchList ({ searchFacet ("Library", "Nature") }) } });
    ASSERT_TRUE (search (request));
    // The 25 "Nature" records show that the facet still applies, and the statement count shows
    // that the "nr" part never reached the server.
    EXPECT_EQ (controller->results.size(), 25u);
    EXPECT_EQ (countSent ("newreleases"), 0);
}
