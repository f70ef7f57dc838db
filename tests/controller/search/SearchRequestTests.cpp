/*
 * Sends searches through the controller's entry points and follows each one into the filter row's
 * pills, the library's record list and the search log. Tests call open() for a window on a library
 * of 20 records, make a request, then read back pills(), recordCount() and searchLog(), whose rows
 * have the form text|count|lock. The lock decides whether a new filter joins the pills or replaces
 * them. Some requests finish later on the message loop, and those tests wait before they check the
 * result.
 */
#include "../SearchTestSupport.h"

namespace qltest
{
using SearchRequests = SearchWindowFixture;

TEST_F (SearchRequests, ASearchIsLoggedStoredAsOneStepAndCounted)
{
    auto& c = open();
    LogCapture log;
    c.searchForTerms ("slam");

    EXPECT_EQ (library->recordCount(), 12);
    EXPECT_EQ (pills(), R"([{"term": "slam"}])");
    // The library keeps the filters it was searched with, and they have to match the pills on
    // show.
    EXPECT_EQ (juce::JSON::toString (library->getCurrentComponents(), true), pills());

    // The lines are counted, not just looked for, so a search that ran twice would be noticed.
    int searchLines = 0;
    juce::String json;
    for (auto& line : log.lines())
        if (line.startsWith ("Search:"))
        {
            ++searchLines;
            json = line.fromFirstOccurrenceOf ("Search:", false, false);
        }
    EXPECT_EQ (searchLines, 1);
    EXPECT_EQ (json, juce::JSON::toString (row().getSearchRequest()));

    // The filter row's request (JSON, count, unlocked), then the typed text with the lock flag.
    const auto rows = searchLog();
    ASSERT_EQ (rows.size(), 2) << rows.joinIntoString ("\n");
    EXPECT_EQ (rows[0], json + "|12|0");
    EXPECT_EQ (rows[1], "slam|12|0");
}

// Unlocked, the facet replaces the term, so one step back has to bring the term and its twelve
// records back together.
TEST_F (SearchRequests, BackUndoesOneStepAndRestoresThePillsWithoutSearchingAgain)
{
    auto& c = open();
    c.searchForTerms ("slam");
    c.addFacetFilter ("Library", "Lib A", false);
    EXPECT_EQ (library->recordCount(), 10);
    EXPECT_EQ (pills(), R"([{"facet": "Library", "value": "Lib A", "sidefilter": false}])");
    ASSERT_TRUE (c.canGoBack());

    // The capture starts after both searches, so a "Search:" line in it could only come from going
    // back.
    LogCapture log;
    c.goBack();
    EXPECT_EQ (pills(), R"([{"term": "slam"}])");
    EXPECT_EQ (library->recordCount(), 12);
    EXPECT_FALSE (log.contains ("Search:"));
}

TEST_F (SearchRequests, ATermThatFindsNothingFallsBackOnceToAFilenameSearchForTheBoxText)
{
    auto& c = open();
    app->v5Prefs.setProperty ("filenameSearch", true, nullptr);
    // The fallback takes its text from the box, not from the term passed in, so the box has to be
    // filled before the search.
    box().setText ("door", false);

    LogCapture log;
    c.searchForTerms ("door");   // "door" is in no description, only in file names

    EXPECT_EQ (countLines (log, "Performing filename search"), 1);
    EXPECT_EQ (library->recordCount(), 12);
    const auto filters = row().getFilters();
    // A single filter means the pill of the failed term has gone and only the filename condition
    // is left.
    ASSERT_EQ (filters.size(), 1);
    const auto items = filters[0]["advanced"]["items"];
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items[0]["field"].toString(), "Filename");
    EXPECT_EQ ((int) items[0]["type"], 8);
    EXPECT_EQ (items[0]["value"].toString(), "door");
}

// The fallback runs once and does not start another. Its pill is removed, yet the list stays
// empty: no pills here does not mean the whole library, unlike after clearing the text.
TEST_F (SearchRequests, WhenTheFilenameSearchFindsNothingTooItsPillGoesAsWell)
{
    auto& c = open();
    app->v5Prefs.setProperty ("filenameSearch", true, nullptr);
    box().setText ("zzz", false);

    LogCapture log;
    c.searchForTerms ("zzz");

    EXPECT_EQ (countLines (log, "Performing filename search"), 1);
    EXPECT_EQ (row().getFilters().size(), 0);
    EXPECT_EQ (library->recordCount(), 0);
}

TEST_F (SearchRequests, ANewFacetJoinsThePillsOnlyWhileLocked)
{
    auto& c = open();
    c.addFacetFilter ("Category", "DOORS", false);
    // The flag is set on the pill's own object, which the returned array shares with the row, so
    // the row sees the change.
    row().getFilters()[0].getDynamicObject()->setProperty ("sidefilter", true);

    // Unlocked: the new facet replaces every pill.
    c.addFacetFilter ("Library", "Lib A", false);
    EXPECT_EQ (pills(), R"([{"facet": "Library", "value": "Lib A", "sidefilter": false}])");
    EXPECT_EQ (library->recordCount(), 10);

    // Locked: it joins, and the facet pills already there are no longer side filters.
    c.addFacetFilter ("Category", "DOORS", false);
    // Set to true by hand because the facet was added with false; without this the check below
    // would pass even if nothing cleared the flag.
    row().getFilters()[0].getDynamicObject()->setProperty ("sidefilter", true);
    c.setSearchLock (true);
    ASSERT_TRUE (c.isSearchLocked());
    c.addFacetFilter ("Library", "Lib B", false);

    const auto filters = row().getFilters();
    ASSERT_EQ (filters.size(), 2) << pills();
    for (auto& filter : *filters.getArray())
        EXPECT_FALSE ((bool) filter["sidefilter"]) << pills();
    EXPECT_EQ (library->recordCount(), 6);   // the twelve door records, then those of Lib B
}

// With the lock on, the facet pill has to survive each text search, whether the text finds
// records, is empty or finds nothing.
TEST_F (SearchRequests, LockedThereIsNoFallbackAndClearingTheTextRemovesOnlyTheTerms)
{
    auto& c = open();
    app->v5Prefs.setProperty ("filenameSearch", true, nullptr);
    c.addFacetFilter ("Category", "DOORS", false);
    c.setSearchLock (true);
    c.searchForTerms ("slam");
    ASSERT_EQ (row().getFilters().size(), 2) << pills();

    c.searchForTerms ("");
    EXPECT_EQ (pills(), R"([{"facet": "Category", "value": "DOORS", "sidefilter": false}])");

    LogCapture log;
    // "door" does occur in file names, so a fallback would find records and show itself in the log
    // and the pills.
    box().setText ("door", false);
    c.searchForTerms ("zzz");
    EXPECT_FALSE (log.contains ("Performing filename search"));
    EXPECT_EQ (pills(), R"([{"facet": "Category", "value": "DOORS", "sidefilter": false}])");
}

TEST_F (SearchRequests, ClearingTheTextUnlockedShowsEveryRecord)
{
    auto& c = open();
    c.searchForTerms ("slam");
    // Narrows the list first, so that the 20 below can only come from clearing the text.
    ASSERT_EQ (library->recordCount(), 12);

    c.searchForTerms ("");
    EXPECT_EQ (row().getFilters().size(), 0);
    EXPECT_EQ (library->recordCount(), 20);
}

TEST_F (SearchRequests, ClearingTheTextShowsTheFirstScreenAtOnceAndASearchTypedBeforeTheRestWins)
{
    auto& c = open();
    // Clearing the text lists this many records at once and leaves the rest to the message loop,
    // so the count goes from 5 to 20.
    c.firstScreenRecords = 5;

    c.searchForTerms ("");
    EXPECT_EQ (library->recordCount(), 5);
    ASSERT_TRUE (waitUntil ([&] { return ! c.isWholeLibraryPending(); }));
    EXPECT_EQ (library->recordCount(), 20);

    c.searchForTerms ("");
    // Comes before the loop has run, while the rest of the listing is still pending. The typed
    // search has to drop that listing, or its late answer would replace the twelve records with
    // all twenty.
    c.searchForTerms ("slam");
    ASSERT_EQ (library->recordCount(), 12);

    // Everything posted before this message, the dropped listing's answer among it, has run.
    auto handled = std::make_shared<bool> (false);
    // The flag is shared by value, so it stays valid even if the test ends before the message
    // runs.
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    ASSERT_TRUE (waitUntil ([&] { return *handled && ! c.isWholeLibraryPending(); }));
    EXPECT_EQ (library->recordCount(), 12);
}

TEST_F (SearchRequests, AdvancedSearchMakesOneContainsConditionPerWordEmptyWordsIncluded)
{
    auto& c = open();
    // The two spaces matter: splitting at each one gives "door", an empty word and "wav", hence
    // three conditions.
    c.advancedSearch ("Filename", "door  wav");
    const auto items = row().getFilters()[0]["advanced"]["items"];
    ASSERT_EQ (items.size(), 3) << pills();
    EXPECT_EQ (items[0]["value"].toString(), "door");
    EXPECT_EQ (items[1]["value"].toString(), "");
    EXPECT_EQ (items[2]["value"].toString(), "wav");
    for (auto& item : *items.getArray())
        EXPECT_EQ ((int) item["type"], 8);

    // An empty text leaves the previous filter and its three conditions in place.
    c.advancedSearch ("Filename", "");   // nothing
    EXPECT_EQ (row().getFilters()[0]["advanced"]["items"].size(), 3);
}

TEST_F (SearchRequests, TheAdvancedFindLogShowsAValueListWhenTheValueIsEmpty)
{
    auto& c = open();
    SearchCriteria criteria;
    auto* list = new SearchCriterion();
    list->field = "Category";
    list->type = SearchCriterion::oneOf;
    list->datatype = SearchCriterion::text;
    // The value is left empty, so the log has to write this list instead: Category[DOORS,WEATHER].
    // The second criterion has a value and is logged with it, as Filename[door].
    list->data = { "DOORS", "WEATHER" };
    criteria.add (list);
    auto* text = new SearchCriterion();
    text->field = "Filename";
    text->type = SearchCriterion::contains;
    text->datatype = SearchCriterion::text;
    text->value = "door";
    criteria.add (text);

    c.showAdvancedFindResults (criteria);
    // The call empties the caller's criteria, so they cannot be used for a second search.
    EXPECT_TRUE (criteria.isEmpty());
    const auto rows = searchLog();
    ASSERT_FALSE (rows.isEmpty());
    // Only the start is compared, since the count and the lock flag follow the bar.
    EXPECT_TRUE (rows[rows.size() - 1].startsWith ("(AdvancedFind){Category[DOORS,WEATHER],Filename[door]}|")) << rows.joinIntoString ("\n");
}

TEST_F (SearchRequests, AnEmptySortFieldLeavesNoOrderAndStillReorders)
{
    auto& c = open();
    c.sortOrderChanged ("Filename", 1);
    auto order = app->v5Prefs.getChildWithName ("orderclause");
    ASSERT_EQ (order.getNumChildren(), 1);
    EXPECT_EQ (order.getChild (0)["orderfield"].toString(), "Filename");

    // An empty field removes the stored order entry and leaves the list whole. The handle taken
    // above still points at the live tree, so it shows the removal.
    c.sortOrderChanged ("", 0);
    EXPECT_EQ (order.getNumChildren(), 0);
    EXPECT_EQ (library->recordCount(), 20);
}

// Eleven searches give "text 1" to "text 10" and then "text 10" again. The newest comes first and
// a repeat is not merged, so it fills places 0 and 1, place 9 holds "text 2", and "text 1" has
// dropped out.
TEST_F (SearchRequests, TheHistoryKeepsTheTenNewestTextsEvenWithoutADatabase)
{
    auto& c = controller();
    for (int i = 1; i <= 11; ++i)
        c.searchForTerms ("text " + juce::String (i == 11 ? 10 : i));

    auto history = app->v5Prefs.getChildWithName ("searchHistory");
    ASSERT_EQ (history.getNumChildren(), 10);
    EXPECT_EQ (history.getChild (0)["terms"].toString(), "text 10");
    EXPECT_EQ (history.getChild (1)["terms"].toString(), "text 10");
    EXPECT_EQ (history.getChild (9)["terms"].toString(), "text 2");
}

TEST_F (SearchRequests, WithoutADatabaseNoEntryPointMakesAFilter)
{
    // The window is still opened, because its filter row is read at the end; only the database is
    // taken away.
    open();
    auto& c = controller();
    c.setCurrentDatabase (nullptr);
    LogCapture log;

    c.searchForTerms ("slam");
    c.addFacetFilter ("Category", "DOORS", false);
    c.addFacetFilter ("Category", "DOORS", true);
    c.setFacetFilter ("Category", "DOORS");
    c.advancedSearch ("Filename", "door");
    c.filterByFolder ("/sounds");
    c.showTouchedSince (1.0e12);
    c.searchArtwork ("aaaa");
    c.excludeArtwork ("aaaa");
    c.showRecordList ("Play History", { 1, 2 }, 1);
    c.applyFilter (juce::JSON::parse (R"({"term":"x"})"));
    c.addFilter (juce::JSON::parse (R"({"term":"x"})"));
    c.runSearch (juce::JSON::parse (R"({"terms":[{"term":"x"}]})"), juce::var());
    c.setSearchLock (true);
    c.goBack();
    c.searchLyrics ("la");

    EXPECT_EQ (row().getFilters().size(), 0);
    EXPECT_FALSE (c.isSearchLocked());
    EXPECT_FALSE (log.contains ("Search:"));
}

// The list's pill replaces the facet even though the lock is on, and the lock is released. The ids
// stay in the order given, 3, 1, 2, and are not sorted.
TEST_F (SearchRequests, TheRecordListFilterReplacesThePillsAndUnlocks)
{
    auto& c = open();
    c.addFacetFilter ("Category", "DOORS", false);
    c.setSearchLock (true);
    c.showRecordList ("Play History", { 3, 1, 2 }, 1);
    EXPECT_FALSE (c.isSearchLocked());
    const auto filters = row().getFilters();
    ASSERT_EQ (filters.size(), 1);
    EXPECT_EQ (filters[0]["vector"].toString(), "Play History");
    EXPECT_EQ (juce::JSON::toString (filters[0]["items"], true), "[3, 1, 2]");
    EXPECT_EQ ((int) filters[0]["order"], 1);
    EXPECT_EQ (library->recordCount(), 3);
}
}

namespace qltest
{
// With the last argument true, the facet picks the records without adding a pill. The search is
// still logged, with the facet in square brackets as its text.
TEST_F (SearchRequests, ADirectFacetSelectsTheRecordsWithoutAPill)
{
    auto& c = open();
    c.addFacetFilter ("Category", "WEATHER", true);
    EXPECT_EQ (row().getFilters().size(), 0);
    EXPECT_EQ (library->recordCount(), 8);
    const auto rows = searchLog();
    ASSERT_FALSE (rows.isEmpty());
    EXPECT_EQ (rows[rows.size() - 1], "[Category=WEATHER]|8|0");
}

TEST_F (SearchRequests, TextWithCriteriaNeedsCriteriaAndEmptiesThem)
{
    auto& c = open();
    SearchCriteria none;
    // Without criteria the call does nothing, even though it has a text: the list keeps its 20
    // records and no row is logged.
    c.searchTextWithCriteria ("slam", none);
    EXPECT_EQ (library->recordCount(), 20);
    EXPECT_TRUE (searchLog().isEmpty());

    SearchCriteria criteria;
    auto* channels = new SearchCriterion();
    channels->field = "Channels";
    channels->type = SearchCriterion::equal;
    channels->datatype = SearchCriterion::number;
    channels->value = "2";
    criteria.add (channels);
    c.searchTextWithCriteria ("roof", criteria);
    EXPECT_TRUE (criteria.isEmpty());
    const auto rows = searchLog();
    ASSERT_EQ (rows.size(), 1);
    // Text and criteria share one row, the criteria in braces. The count is read from the library,
    // so the check is about the row's form and not a fixed number of hits.
    EXPECT_EQ (rows[0], "roof{Channels[2]}|" + juce::String (library->recordCount()) + "|0");
}
}

#include "controller/search/QLSearchLogQueue.h"

namespace qltest
{
// The inner block destroys the queue before the log is read, so rows still waiting at that point
// have to be written by then. The lock flag alternates, which makes the last row, 49, a locked
// one.
TEST_F (SearchRequests, TheSearchLogKeepsItsRowsInOrderAndLosesNoneWhenItGoes)
{
    {
        QLSearchLogQueue queue;
        for (int i = 0; i < 50; ++i)
            queue.add ("search " + juce::String (i), i, i % 2 == 1);
    }

    const auto rows = searchLog();
    ASSERT_EQ (rows.size(), 50);
    EXPECT_EQ (rows[0], "search 0|0|0");
    EXPECT_EQ (rows[49], "search 49|49|1");
}
}
