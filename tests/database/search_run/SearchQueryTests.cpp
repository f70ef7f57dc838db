/*
 * Checks how a JSON request becomes an SQL statement with bound values, which records it selects
 * and in which order they reach library.results. Requests pass through getSearchTerms(), which
 * adds the full-text form of each term, then buildSearchQuery(), and searchOrderedByLibrary() runs
 * the whole path. Tests of the set of records use idsFor(), which sorts the ids, while tests of
 * order read library.results. Tests of the exact SQL call buildSQL(), which skips the translation
 * of terms, so their requests must carry ftterm themselves. Expected ids come from the fixture
 * rows, so a changed row can affect many cases here.
 */
#include "SearchLibraryFixture.h"

#include "ExternalTool.h"

using qltest::request;
using qltest::SearchLibrary;

namespace
{
// The ids come out ascending, ready to compare with idsFor().
std::vector<int> allExcept (std::initializer_list<int> excluded)
{
    return qltest::recordsWhere ([&] (const SearchLibrary::Row& r) { return std::find (excluded.begin(), excluded.end(), r.id) == excluded.end(); });
}

std::vector<int> all() { return allExcept ({}); }

// Passes the request on without getSearchTerms(), so a term only has the ftterm that the test
// gives it.
juce::String buildSQL (SearchLibrary& library, const juce::var& r, juce::StringArray& binds)
{
    juce::String sql;
    library.buildSearchQuery (r, sql, binds);
    return sql;
}
}

// A condition the builder cannot use, such as an unknown column, an unlisted operator, a list that
// does not exist or a value of the wrong JSON type, is left out and the rest of the request still
// applies. That is why so many cases expect all records and not none.
TEST (SearchQuery, RequestsSelectTheRecordsTheirConditionsName)
{
    SearchLibrary library;

    // The ids must be listed ascending, since idsFor() sorts what it finds.
    struct Case { const char* json; std::vector<int> ids; };
    const Case cases[] = {
        { R"({"terms":[{"term":"rain"}]})",                                                       { 1, 2, 7 } },
        { R"({"terms":[{"term":"door"}],"facets":[{"facet":"Library","value":"Hollywood Edge"}]})", { 3, 4, 10 } },
        { R"({"terms":[{"term":"cat"},{"term":"big"}]})",                                         { 12 } },
        { R"({"terms":[{"term":"cafe"}]})",                                                       { 9 } },
        { R"({"terms":[{"term":"-bark"}]})",                                                      allExcept ({ 5 }) },
        { R"({"terms":[{"term":"-dog big"}]})",                                                   { 4, 12 } },
        { R"({"terms":[{"term":"*oof"}]})",                                                       { 1 } },
        { R"({"facets":[{"facet":"Library","value":"n/a"}]})",                                    { 9 } },
        { R"({"facets":[{"facet":"Library","value":""}]})",                                       { 9 } },
        { R"({"facets":[{"facet":"Library","value":"Hollywood*"}]})",                             { 3, 4, 5, 6, 10, 11, 12 } },
        { R"({"facets":[{"facet":"Library","value":"Nature","mode":"exclude"}]})",                { 3, 4, 5, 6, 10, 11, 12 } },
        { R"({"facets":[{"facet":"Pathname","value":"/Lib/Rain/*"}]})",                           { 1, 2 } },
        { R"({"facets":[{"facet":"Pathname","value":"/Lib/Rain/*","mode":"exclude"}]})",          allExcept ({ 1, 2 }) },
        { R"({"facets":[{"facet":"CategoryFull","value":"DOORS*"}]})",                            { 3, 4 } },
        { R"({"facets":[{"facet":"CategoryFull","value":"DOORS*","mode":"exclude"}]})",           allExcept ({ 3, 4 }) },
        { R"({"facets":[{"facet":"Library","value":"Nature"},{"facet":"CategoryFull","value":"WEATHER"}]})", { 1, 2, 8 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":">="}]})",               { 1, 2, 4, 7, 8, 10 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"; DROP TABLE artwork"}]})", all() },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"="}]})",                { 1, 4, 7, 8, 10 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"<"}]})",                { 3, 5, 6, 9, 11, 12 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":">"}]})",                { 2 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"<="}]})",               allExcept ({ 2 }) },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"<>"}]})",               { 2, 3, 5, 6, 9, 11, 12 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"!="}]})",               { 2, 3, 5, 6, 9, 11, 12 } },
        { R"({"facets":[{"field":"SampleRate","value":"48000","operator":"=="}]})",               all() },
        { R"({"facets":[{"field":"SampleRate","value":"48000","mode":"exclude"}]})",              { 2, 3, 5, 6, 9, 11, 12 } },
        { R"({"facets":[{"field":"Description","value":"OO*"}]})",                                { 1, 3, 4, 10 } },
        { R"({"facets":[{"field":"Nope` = 1 OR `recid","value":"1"}]})",                         all() },
        { R"({"mb":[{"field":"Library","values":["Nature","Hollywood Edge"]}]})",                 { 1, 2, 3, 4, 7, 8, 10 } },
        { R"({"mb":[{"field":"Library","values":["Nature","Hollywood Edge"]}],"facets":[{"facet":"CategoryFull","value":"WEATHER"}]})", { 1, 2, 8 } },
        { R"({"fields":[{"field":"Volume","value":"V3"}]})",                                      { 5, 6, 12 } },
        { R"({"mb":[{"field":"Library","values":["Hollywood*"]}]})",                              { 3, 4, 5, 6, 10, 11, 12 } },
        { R"({"mb":[{"field":"Library","values":[""]}]})",                                        { 9 } },
        { R"({"mb":[{"field":"Library","values":["x' OR '1'='1*"]}]})",                           {} },
        { R"({"adv":{"items":[{"field":"Category","type":8,"datatype":2,"value":"door"}],"mode":0}})", { 3, 4, 10 } },
        { R"({"adv":{"items":[{"field":"Category","type":0,"datatype":2,"value":"weather"},{"field":"Volume","type":0,"datatype":2,"value":"v1"}],"mode":0}})", { 1, 2 } },
        { R"({"adv":{"items":[{"field":"Category","type":0,"datatype":2,"value":"weather"},{"field":"Volume","type":0,"datatype":2,"value":"v1"}],"mode":1}})", { 1, 2, 8, 9, 10, 11 } },
        { R"({"dur":{"items":[{"field":"SampleRate","type":3,"datatype":1,"value":"48000"}]},"facets":[{"facet":"Library","value":"Nature"}]})", { 1, 2, 7, 8 } },
        { R"({"artwork":["aaaa"]})",                                                              { 1, 2 } },
        { R"({"excludeartwork":["aaaa"],"artwork":["bbbb"]})",                                    allExcept ({ 1, 2 }) },
        { R"({"plleg":{"recid":0}})",                                                             all() },
        { R"({"pl":{"uuid":"no-such-list"}})",                                                    all() },
        { R"({"term":"rain","faves":[1],"ids":[2],"findall":true})",                              all() },
        { R"({"terms":"rain","facets":"Library","mb":{"field":"Library"},"vec":[1,2],"adv":7,"list":"x","multitags":null})", all() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (library.idsFor (request (c.json)), c.ids) << c.json;
}

// Compares each quoted term with what the sqlite3 command-line tool finds for the phrase written
// out in full-text syntax, so the expected ids are not fixed here. The tool has to be installed:
// if it is missing or fails, the test fails.
TEST (SearchQuery, AQuotedTermFindsThePhraseAsTheFullTextIndexFindsIt)
{
    SearchLibrary library;

    // Each phrase beside the records sqlite3 finds for it in the same file; "storm rain" and
    // "cat big" hold words of one record in another order, so only a phrase search leaves them out.
    const std::pair<const char*, const char*> cases[] = {
        { R"("heavy rain")",       R"("heavy rain")" },
        { R"("storm rain")",       R"("storm rain")" },
        { R"('cat big')",          R"("cat big")" },
        { R"("O'Hara speech")",    R"("O'Hara speech")" },
        { R"("rain" roof)",        R"("rain" roof*)" },
    };

    for (const auto& [term, phrase] : cases)
    {
        // The request is built from objects because the quotes in the terms would need escaping in
        // JSON text. Each var takes over the released object and counts its references.
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("term", juce::String (term));
        juce::Array<juce::var> terms { juce::var (object.release()) };
        auto search = std::make_unique<juce::DynamicObject>();
        search->setProperty ("terms", terms);

        // One id per line, as sqlite3 prints a single column. A phrase without a match compares
        // two empty texts.
        juce::String listed;
        for (const auto id : library.idsFor (juce::var (search.release())))
            listed << id << "\n";

        // An apostrophe inside an SQL literal is written twice, as O'Hara needs. The ids are
        // ordered because idsFor() returns them ascending.
        const auto sql = "SELECT docid FROM fulltext WHERE fulltext MATCH '" + juce::String (phrase).replace ("'", "''") + "' ORDER BY docid";
        // The tool reads the same file over its own connection, so it sees only what the fixture
        // has committed.
        const auto run = qltest::runExternalTool ({ "sqlite3", library.file.getFullPathName(), sql });
        ASSERT_TRUE (run.finished && run.exitCode == 0) << run.output;
        EXPECT_EQ (listed, run.output) << term;
    }
}

// Pins the exact text for two clauses: the first opens the where part, and each further one
// follows with AND and its own recid in (...).
TEST (SearchQuery, TermAndFacetGiveTwoWrappedClausesWithTheirValuesBound)
{
    SearchLibrary library;
    juce::StringArray binds;
    const auto sql = buildSQL (library, request (R"({"terms":[{"term":"rain","ftterm":"rain"}],"facets":[{"facet":"Library","value":"Nature"}]})"), binds);

    EXPECT_EQ (sql, "SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where recid in (SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?)"
                    " AND `Vorlanmetadata`.recid in (SELECT `Vorlanmetadata`.recid from `Vorlanrdb_Library` left join `Vorlanmetadata` on "
                    "`Vorlanrdb_Library`.recid = `Vorlanmetadata`.`_LibraryLink` where `Vorlanrdb_Library`.`Library`=?)");
    // The values stand in the order of their question marks, text first and facet second. The text
    // term is put in parentheses so that it stays one unit beside other terms.
    EXPECT_EQ (binds, juce::StringArray ("(rain)", "Nature"));
    // All three records holding rain are in Nature, so the facet removes none of them.
    EXPECT_EQ (library.select (sql, binds), (std::vector<int> { 1, 2, 7 }));
}

// Covers the kinds of full-text form. Words are joined into one MATCH value, and forms with
// percent signs become LIKE patterns over the indexed columns. In full-text syntax NOT needs
// something on its left, so a lone negation becomes NOT IN over all records instead.
TEST (SearchQuery, FullTextFormsBecomeMatchTextsPatternsAndNegations)
{
    SearchLibrary library;

    struct Case { const char* ftterms; const char* sql; const char* binds; std::vector<int> ids; };
    // For rain* without roof or storm, records 1, 2 and 7 hold rain, 1 also has roof and 2 storm,
    // so 7 is left. For big* without dog* or cat*, 4 and 12 hold big and 12 is a cat, so 4 is
    // left. Patterns go into the statement as literals, with the apostrophe doubled, and therefore
    // add no bind. The ifnull calls keep a NULL column from turning the whole joined text into
    // NULL. A blank form gives no statement at all.
    const Case cases[] = {
        { R"j(["rain","storm"])j", "SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?", "(rain) (storm)", { 2 } },
        // Quotes of a phrase reach the full-text parser as written.
        { R"j(["\"big cat\""])j", "SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?", "(\"big cat\")", { 12 } },
        { R"j(["-%rain%"])j", "SELECT `docid` from `fulltext` WHERE ifnull(`Description`,'')||ifnull(`Category`,'') NOT LIKE '%rain%'", "", allExcept ({ 1, 2, 7 }) },
        { R"j(["%o'h%"])j", "SELECT `docid` from `fulltext` WHERE ifnull(`Description`,'')||ifnull(`Category`,'') LIKE '%o''h%'", "", { 11 } },
        { R"j([" NOT bark* "])j", "SELECT `recid` from `Vorlanmetadata` WHERE `recid` NOT IN (SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?)", "bark*", allExcept ({ 5 }) },
        { R"j(["rain*", " NOT (roof OR storm)"])j",
          "SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ? AND `docid` NOT IN (SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?)",
          "(rain*)|(roof OR storm)", { 7 } },
        { R"j([" NOT (dog* OR cat* )big* "])j", "SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?", "((big*) NOT (dog* OR cat* ))", { 4 } },
        { R"j(["  "])j", "", "", all() },
    };

    for (const auto& c : cases)
    {
        juce::var terms;
        juce::Array<juce::var> items;

        const auto ftterms = juce::JSON::parse (c.ftterms);

        for (const auto& ft : *ftterms.getArray())
        {
            auto* term = new juce::DynamicObject();
            // The typed text plays no part once ftterm is there; it appears in none of the
            // expected binds.
            term->setProperty ("term", "typed");
            term->setProperty ("ftterm", ft);
            // The var takes ownership of the new object, so nothing has to be deleted.
            items.add (juce::var (term));
        }

        auto* object = new juce::DynamicObject();
        object->setProperty ("terms", items);
        juce::StringArray binds;
        const auto sql = buildSQL (library, juce::var (object), binds);

        // An empty statement has no wrapper either, so it is compared on its own.
        if (juce::String (c.sql).isEmpty())
            EXPECT_EQ (sql, "") << c.ftterms;
        else
            EXPECT_EQ (sql, "SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where recid in (" + juce::String (c.sql) + ")") << c.ftterms;

        EXPECT_EQ (binds.joinIntoString ("|"), juce::String (c.binds)) << c.ftterms;
        // As in idsFor(), an empty statement means every record.
        auto ids = library.select (sql.isEmpty() ? "SELECT recid from Vorlanmetadata" : sql, binds);
        std::sort (ids.begin(), ids.end());
        EXPECT_EQ (ids, c.ids) << c.ftterms;
    }
}

// The request names its parts in a different order from the one expected in the SQL, so the order
// of the clauses cannot come from the order of the JSON keys.
TEST (SearchQuery, ClausesCombineInTheirFixedOrder)
{
    SearchLibrary library;
    // The lookup answers with a bit set in which the position of each set bit is a record id, here
    // 2 and 8.
    library.multiTagLookup.connect ([] (const juce::var&) { auto b = boost::make_shared<juce::BigInteger>(); b->setBit (2); b->setBit (8); return b; });

    juce::StringArray binds;
    const auto sql = buildSQL (library, request (R"({"multitags":{"tag":"x"},"vec":{"umid":"v","items":[1]},)"
                                                  R"("facets":[{"facet":"Library","value":"Nature"}],"mb":[{"field":"Volume","value":"V1"}],)"
                                                  R"("artwork":["aaaa"],"terms":[{"term":"t","ftterm":"rain"}]})"), binds);

    // Each position is the first place where the text specific to a clause appears. indexOf gives
    // -1 for a missing one, so checking that the first is not negative and that the rest rise also
    // proves that all five are there.
    const int text = sql.indexOf ("MATCH"), fieldValues = sql.indexOf ("`Volume`"), facet = sql.indexOf ("Vorlanrdb_Library"),
              artwork = sql.indexOf ("`artwork`"), multiTags = sql.indexOf ("`mt_");
    EXPECT_TRUE (text >= 0 && text < fieldValues && fieldValues < facet && facet < artwork && artwork < multiTags) << sql;
    EXPECT_FALSE (sql.contains ("vector")) << "multi-tags win over the vector";
    // The binds follow the order of the clauses. Artwork and multi-tags add none, so a caller must
    // not expect one bind per clause.
    EXPECT_EQ (binds, juce::StringArray ("(rain)", "V1", "Nature"));
    // The text leaves 1, 2, 7, the volume 1, 2, the facet and the artwork keep both, and the
    // multi-tags leave only 2.
    EXPECT_EQ (library.select (sql, binds), (std::vector<int> { 2 }));
}

// A condition that can be tested directly on the record table needs no inner select, so it stands
// in the where part itself. The criteria value is written into the text as a pattern, not bound.
TEST (SearchQuery, CriteriaClauseAloneIsTheStatementUnwrapped)
{
    SearchLibrary library;
    juce::StringArray binds;
    EXPECT_EQ (buildSQL (library, request (R"({"adv":{"items":[{"field":"Category","type":8,"datatype":2,"value":"door"}]}})"), binds),
               "SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where `Vorlanmetadata`.`Category` like '%door%' COLLATE NOCASE");
    // The value n/a means a record without a library, which is a NULL link and needs no join with
    // the facet table.
    EXPECT_EQ (buildSQL (library, request (R"({"facets":[{"facet":"Library","value":"n/a"}]})"), binds),
               "SELECT `Vorlanmetadata`.recid from `Vorlanmetadata` where `Vorlanmetadata`.`_LibraryLink` IS NULL");
}

// An empty request is a search for everything, not a search for nothing, and it goes through the
// same ordering and announcement as any other.
TEST (SearchQuery, EmptyRequestListsTheWholeLibraryInLibraryOrderAndAnnounces)
{
    SearchLibrary library;
    std::vector<bool> posts;
    library.resultsChanged.connect ([&posts] (bool replaced) { posts.push_back (replaced); });

    library.searchOrderedByLibrary (request ("{}"));
    EXPECT_EQ (library.results, SearchLibrary::libraryOrder());

    EXPECT_TRUE (qltest::waitUntil ([&] { return ! posts.empty(); }));
    EXPECT_EQ (posts, std::vector<bool> { true });

    // The wrapper takes any select of record ids and sorts what it yields. The inner select
    // fetches just the link, volume and track that the sort needs, and the left join keeps records
    // without a library, whose NULL weighting comes first.
    EXPECT_EQ (QLResultOrdering::wrapInLibraryOrder ("Vorlan", "SELECT `recid` from `Vorlanmetadata`"),
               "SELECT t2.recid from (select `Vorlanmetadata`.Recid, `Vorlanmetadata`._LibraryLink,`Vorlanmetadata`.Volume, `Vorlanmetadata`.Track  "
               "from `Vorlanmetadata` where `recid` in (SELECT `recid` from `Vorlanmetadata`)) as t2 left join Vorlanrdb_Library on "
               "_LibraryLink=Vorlanrdb_Library.recid order by Vorlanrdb_Library.weighting asc, Volume desc, Track asc");
}

TEST (SearchQuery, SortFieldOrdersTheSearchAndAMisspeltOneFallsBackToLibraryOrder)
{
    SearchLibrary library;

    library.setSortField ("Description", false);
    library.searchOrderedByLibrary (request (R"({"facets":[{"facet":"Library","value":"Nature"}]})"));
    // Descending by description: Wind howl, Rain on roof, Rain forest birds, Heavy rain storm. The
    // sort field replaces the library order instead of refining it, or 7 and 8 would stay
    // together.
    EXPECT_EQ (library.results, (std::vector<int> { 8, 1, 7, 2 }));

    // A field that is no column must not reach the SQL, where it would make SQLite reject the
    // statement and empty the results.
    library.setSortField ("Descripton", true);
    library.searchOrderedByLibrary (request ("{}"));
    EXPECT_EQ (library.results, SearchLibrary::libraryOrder());
}

// A request with a vector and order set is listed by the position of each id among the items, in
// place of the library order.
TEST (SearchQuery, VectorOrderFollowsItemsAndPutsOthersAfterInTheirOrder)
{
    SearchLibrary library;
    library.searchOrderedByLibrary (request (R"({"vec":{"umid":"abc","items":[8,3,5,3],"order":true}})"));
    // The second 3 in the items adds nothing: each record is listed once, at its first position.
    EXPECT_EQ (library.results, (std::vector<int> { 8, 3, 5 }));

    struct Case { std::vector<int> ids, order, sorted; };
    // With order 3, 1 the ids 3 and 1 move to the front and 2 and 4 keep their sequence behind
    // them. In the second case 9 is not among the ids and is not added, and the repeated 1 has no
    // effect. An empty order changes nothing.
    const Case cases[] = {
        { { 1, 2, 3, 4 }, { 3, 1 },    { 3, 1, 2, 4 } },
        { { 4, 3, 2, 1 }, { 1, 9, 1 }, { 1, 4, 3, 2 } },
        { { 5, 6 },       {},          { 5, 6 } },
    };

    // Taken by value, because sortByVector() reorders the ids in place.
    for (auto c : cases)
    {
        QLSearchQuery::sortByVector (c.ids, c.order);
        EXPECT_EQ (c.ids, c.sorted);
    }
}

TEST (SearchQuery, RejectedStatementEmptiesTheResultsAndAnnouncesIt)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // Old ids are put in first, so that the check below shows they are cleared and do not stay
    // behind as if they were the answer.
    library.results = { 1, 2, 3 };
    std::vector<bool> posts;
    library.resultsChanged.connect ([&posts] (bool replaced) { posts.push_back (replaced); });

    // Without its full-text table the library's MATCH names no table: SQLite rejects the statement.
    library.db->execute ("DROP TABLE `fulltext`");
    library.searchOrderedByLibrary (request (R"({"adv":{"items":[{"field":"search_index","type":8,"datatype":2,"value":"x"}]}})"));

    EXPECT_TRUE (library.results.empty());
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! posts.empty(); }));
    // Listeners hear of a failed search in the same way as of a successful one, so they can drop
    // what they show.
    EXPECT_EQ (posts, std::vector<bool> { true });
}

// Having no connection is treated differently from a rejected statement: the earlier results are
// kept.
TEST (SearchQuery, WithoutConnectionTheResultsStayAndNothingRuns)
{
    SearchLibrary library;
    library.results = { 4, 5 };
    // Clears just the controller's pointer; the fixture's db still holds the connection.
    library.database = nullptr;

    library.searchOrderedByLibrary (request ("{}"));
    EXPECT_EQ (library.results, (std::vector<int> { 4, 5 }));
    EXPECT_EQ (library.runSearchQuery ("SELECT 1", {}), 0);
    // The list passed in has two ids, so the refusal comes from the missing connection and not
    // from an empty list.
    EXPECT_FALSE (library.createTempRecIDTable (&library.results));
}

// The translation adds ftterm to each term that has text. A plain word becomes a prefix search
// with a trailing space, a leading star becomes a pattern between percent signs, and an empty term
// is left without the property.
TEST (SearchQuery, SearchTermsGetTheirFullTextFormOnACopy)
{
    SearchLibrary library;
    const auto original = request (R"({"terms":[{"term":"rain"},{"term":""},{"term":"*oof"}],"facets":[]})");
    const auto translated = library.getSearchTerms (original);

    EXPECT_EQ (translated["terms"][0]["ftterm"].toString(), "rain* ");
    EXPECT_FALSE (translated["terms"][1].hasProperty ("ftterm"));
    EXPECT_EQ (translated["terms"][2]["ftterm"].toString(), "%oof%");
    // Copying a juce::var that holds an object shares that object, so the translation has to work
    // on a deep copy or the caller's request would change here.
    EXPECT_FALSE (original["terms"][0].hasProperty ("ftterm"));

    // A request without terms comes back with nothing added, not even an empty list of terms.
    EXPECT_EQ (juce::JSON::toString (library.getSearchTerms (request (R"({"facets":[]})")), true), R"({"facets": []})");
}

TEST (SearchQuery, ArtworkHashesAndFacetValuesOfARequestComeFromItsStatement)
{
    SearchLibrary library;
    const auto rain = request (R"({"terms":[{"term":"rain"}]})");

    const auto hashes = library.getArtworkHashesForRecIDs (rain);
    ASSERT_NE (hashes, nullptr);
    // Records 1, 2 and 7 hold rain: 1 and 2 share one picture and 7 has none, so the hash is
    // listed once.
    EXPECT_EQ (hashes->joinIntoString (","), "aaaa");

    const auto libraries = library.getFacetValuesForSearch ("Library", request (R"({"terms":[{"term":"door"}],"facets":[{"field":"SampleRate","value":"48000"}]})"));
    ASSERT_NE (libraries, nullptr);
    // Door finds 3, 4 and 10, and the sample rate leaves 4 and 10. Both are in the same library,
    // which is named once.
    EXPECT_EQ (libraries->joinIntoString (","), "Hollywood Edge");
}

// The ordering wrapper joins the library facet table, and SQLite rejects a join with a table that
// does not exist. Finding records at all shows that the search ran without the wrapper.
TEST (SearchQuery, LibraryWithoutLibraryFacetListsItsRecordsInRecordIdOrder)
{
    SearchLibrary library;
    library.db->execute ("DROP TABLE Vorlanrdb_Library");
    // Lets the controller read its name lists again; until then it would still count on the
    // dropped table.
    library.reopen();

    library.searchOrderedByLibrary (request (R"({"terms":[{"term":"door"}]})"));
    EXPECT_EQ (library.results, (std::vector<int> { 3, 4, 10 }));
}

// Compares each search in library order with idsFor(), which runs the request as one statement, so
// any other way of running a search must find the same records. The cases mix text, facets,
// exclusions, ranges and artwork, and some of them find nothing.
TEST (SearchQuery, SearchesInLibraryOrderSelectWhatTheirWholeStatementSelects)
{
    SearchLibrary library;
    const auto order = SearchLibrary::libraryOrder();

    const char* const cases[] = {
        R"({"terms":[{"term":"door"}],"facets":[{"facet":"Library","value":"Hollywood Edge"}]})",
        R"({"terms":[{"term":"door"}],"facets":[{"facet":"Library","value":"Hollywood Edge"},{"facet":"CategoryFull","value":"DOORS"}]})",
        R"({"terms":[{"term":"rain"}],"facets":[{"facet":"Library","value":"Nature"},{"facet":"Pathname","value":"/Lib/Rain/*"}]})",
        R"({"terms":[{"term":"-bark"}],"facets":[{"facet":"Library","value":"Hollywood*"},{"facet":"CategoryFull","value":"ANIMALS"}]})",
        R"({"facets":[{"facet":"Library","value":"Nature","mode":"exclude"},{"facet":"CategoryFull","value":"DOORS*"}]})",
        R"({"facets":[{"facet":"Library","value":"n/a"},{"facet":"CategoryFull","value":"AMBIENCE"}]})",
        R"({"facets":[{"facet":"Library","value":"Nature"},{"facet":"Library","value":"Hollywood Edge"}]})",
        R"({"facets":[{"facet":"Library","value":"Nature"},{"field":"SampleRate","value":"48000","operator":">="},{"facet":"CategoryFull","value":"WEATHER"}]})",
        R"({"mb":[{"field":"Library","values":["Nature","Hollywood Edge"]}],"facets":[{"facet":"CategoryFull","value":"WEATHER"}]})",
        R"({"terms":[{"term":"rain"}],"dur":{"items":[{"field":"SampleRate","type":3,"datatype":1,"value":"48000"}]},"facets":[{"facet":"Library","value":"Nature"}]})",
        R"({"facets":[{"facet":"Library","value":"x' OR '1'='1?"},{"facet":"CategoryFull","value":"WEATHER"}]})",
        R"({"terms":[{"term":"cat"},{"term":"big"}],"artwork":["aaaa"]})",
    };

    for (const auto* c : cases)
    {
        const auto found = qltest::searchInLibraryOrder (library, c);
        // The sort works on a copy because the original order is needed for the second check.
        auto sorted = found;
        std::sort (sorted.begin(), sorted.end());
        EXPECT_EQ (sorted, library.idsFor (request (c))) << c;

        std::vector<int> inOrder;
        // Walks the full library order and keeps the ids that were found, which gives the only
        // order accepted below. Each id is kept once, so a record found twice would fail the
        // comparison.
        for (const auto id : order)
            if (std::find (found.begin(), found.end(), id) != found.end())
                inOrder.push_back (id);
        EXPECT_EQ (found, inOrder) << c;
    }
}

// readCommonIds() must give the same ids as the single statement that commonIdSelect() makes from
// the same selects. It runs on a bare database with its own table, since the fixture's records
// have no repeated, NULL or negative ids.
TEST (SearchQuery, CommonIdsOfSelectsRunApartMatchTheirOneStatement)
{
    qltest::TempFolder folder;
    QLSQLite db;
    ASSERT_EQ (db.open (folder.child ("ids.sqlite").getFullPathName(), false), "");
    db.execute ("CREATE TABLE t (id INTEGER, tag TEXT)");
    // Holds awkward ids on purpose: 3 twice under a, a NULL under b, and -2 and 700 under both
    // tags, so that they survive the intersection and must be dropped by the range check.
    db.execute ("INSERT INTO t VALUES (1,'a'),(2,'a'),(3,'a'),(3,'a'),(4,'b'),(2,'b'),(3,'b'),(NULL,'b'),(9,'b'),(-2,'a'),(-2,'b'),"
                "(5,'c?'),(3,'c?'),(2,'c'),(700,'a'),(700,'b')");

    struct Case { std::vector<const char*> selects; std::vector<const char*> binds; };
    // Tags a and b share 2, 3, -2 and 700, of which 2 and 3 are in range; adding LIKE 'c?' leaves
    // 3. A question mark inside quotes is text and takes no bind, so the binds must be shared out
    // among the selects by their real placeholders.
    const Case cases[] = {
        { { "SELECT id FROM t WHERE tag = ?" }, { "a" } },
        { { "SELECT id FROM t WHERE tag = ?", "SELECT id FROM t WHERE tag = ?" }, { "a", "b" } },
        { { "SELECT id FROM t WHERE tag = 'a'", "SELECT id FROM t WHERE tag = 'b'", "SELECT id FROM t WHERE tag LIKE 'c?'" }, {} },
        { { "SELECT id FROM t WHERE tag = ?", "SELECT id FROM t WHERE tag IN ('c?', ?)", "SELECT id FROM t WHERE tag != ?" }, { "a", "b", "x" } },
        { { "SELECT id FROM t WHERE tag = 'b'", "SELECT id FROM t WHERE tag = 'a'" }, {} },
        { { "SELECT id FROM t WHERE tag = ?", "SELECT id FROM t WHERE tag = ?" }, { "a", "none" } },
        { { "SELECT id FROM t WHERE tag = ?", "SELECT id FROM t WHERE tag = ?", "SELECT id FROM t WHERE tag = ?" }, { "a", "b", "a" } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray selects, binds;
        for (auto* s : c.selects) selects.add (s);
        for (auto* b : c.binds) binds.add (b);

        std::vector<int> expected;
        auto statement = db.prepare (QLSearchQuery::commonIdSelect (selects));
        ASSERT_NE (statement, nullptr) << selects.joinIntoString (" | ");
        // In the combined statement the parameters are numbered straight through all the selects.
        for (int i = 0; i < binds.size(); ++i)
            statement->bindString (i + 1, binds[i]);
        ASSERT_TRUE (QLLibrarySQL::executeStatement (*statement));
        QLLibrarySQL::appendIntColumn (*statement, expected);
        // The kept order drops ids that are no records (past the limit, or below 1) in any case.
        expected.erase (std::remove_if (expected.begin(), expected.end(), [] (int id) { return id < 0 || id >= 100; }), expected.end());

        std::vector<int> ids;
        // The limit of 100 is the same bound that the filter above applies to the expected ids.
        EXPECT_TRUE (QLSearchQuery::readCommonIds (db, selects, binds, 100, ids));
        // Neither list is sorted here, so the order and any repeats must agree as well.
        EXPECT_EQ (ids, expected) << selects.joinIntoString (" | ");
    }

    std::vector<int> ids;
    // The second select names a column that does not exist. One failing select makes the whole
    // call fail, even though the first could run.
    EXPECT_FALSE (QLSearchQuery::readCommonIds (db, juce::StringArray ("SELECT id FROM t", "SELECT nope FROM t"), {}, 100, ids));
}
