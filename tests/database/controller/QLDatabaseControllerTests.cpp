/*
 * Tests the controller's own logic with its storage replaced by a scripted subclass: the result
 * list, the search history, the choice of full-text fields, combined searches and the splitting of
 * file paths. The overrides record what the controller asks for or hand back prepared answers.
 * Changes to the results are posted, not sent at once, so a test calls deliver to run the message
 * loop before it looks at emissions. That list keeps growing over a controller's life, and later
 * expectations include the earlier entries unless the test clears them.
 */
#include "../DatabaseTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"

#include <algorithm>
#include <cstdlib>

using qltest::LogCapture;

namespace
{
// Record ids become bit positions, so order and duplicates are lost: { 4, 2 } reads back as 2, 4.
juce::BigInteger bitsOf (std::initializer_list<int> ids)
{
    juce::BigInteger bits;
    for (auto id : ids)
        bits.setBit (id);
    return bits;
}

/** A controller whose storage answers are scripted by the test. */
struct ScriptedController : public QLDatabaseController
{
    ScriptedController()
    {
        // The slot keeps this pointer, so a ScriptedController has to stay where it was built and
        // must not be copied.
        resultsChanged.connect ([this] (bool flag) { emissions.push_back (flag); });
    }

    void searchOrderedByLibrary (const juce::var& request) override    { searches.push_back (request); }
    // Reversing stands in for a real sort: it makes an ordered result differ from an unordered
    // one, and the counter shows whether ordering was asked for at all.
    void orderRecIDs (std::vector<int>& ids) override                  { std::reverse (ids.begin(), ids.end()); ++orderings; }
    void changeFilePath (int recID, const juce::String& path) override { changedPaths.add (juce::String (recID) + " " + path); }
    void refreshFullTextColumns() override                             { fullTextColumns = storedFullTextColumns; }
    SharedStrings getColumnNames() override                            { return columns; }
    SharedBits selectRecIDsIn (const SearchCriteria&, int) override    { return criteriaMatches; }

    /** Lets the message loop deliver what was posted. */
    std::vector<bool> deliver()
    {
        EXPECT_TRUE (qltest::deliverPostedMessages());
        return emissions;
    }

    std::vector<bool> emissions;
    std::vector<juce::var> searches;
    int orderings = 0;
    juce::StringArray changedPaths;
    juce::StringArray storedFullTextColumns;
    SharedStrings columns;
    SharedBits criteriaMatches;
};

struct FixedTextSearcher : public QLDatabaseController::TextSearcher
{
    explicit FixedTextSearcher (juce::BigInteger bitsToReturn) : bits (bitsToReturn) {}
    // Hands out a new copy for each search, because setResults narrows the bits it is given and
    // would otherwise alter the stored answer.
    QLDatabaseController::SharedBits search (const juce::String&) override  { return boost::make_shared<juce::BigInteger> (bits); }
    juce::BigInteger bits;
};

/** A preferences model in a temporary support folder, so no test touches the user's folder. */
struct TemporaryPreferences
{
    // The override has to be in place before the first getInstance, which sets up its files in the
    // support folder.
    TemporaryPreferences()   { QLApplication::setSupportFolderOverride (folder.get()); app = QLApplication::getInstance(); }
    // The model is released first because letting go of the last reference writes its file. The
    // folder member is still alive then, since members are destroyed after this body.
    ~TemporaryPreferences()  { app = nullptr; QLApplication::setSupportFolderOverride ({}); }

    qltest::TempFolder folder;
    QLApplication::Ptr app;
};
}

TEST (QLDatabaseControllerResults, PostsBeforeTheLoopRunsCoalesceIntoOneEmissionOfTheLastFlag)
{
    ScriptedController c;

    c.postResultsChanged (true);
    c.postResultsChanged (true);
    c.postResultsChanged (false);

    EXPECT_EQ (c.deliver(), (std::vector<bool> { false }));
}

TEST (QLDatabaseControllerResults, SetResultsNarrowsToTheWithinSetAndChangesTheCallersBits)
{
    for (bool order : { false, true })
    {
        ScriptedController c;
        c.searchWithinResults = true;
        c.withinResultSet = bitsOf ({ 5, 9, 12 });

        // { 3, 5, 9 } shares 5 and 9 with the within set, so 3 goes. With order set, the scripted
        // reversal turns 5, 9 into 9, 5.
        auto bits = bitsOf ({ 3, 5, 9 });
        c.setResults (&bits, order);

        EXPECT_EQ (c.results, (order ? std::vector<int> { 9, 5 } : std::vector<int> { 5, 9 }));
        EXPECT_EQ (bits, bitsOf ({ 5, 9 }));
        EXPECT_EQ (c.orderings, order ? 1 : 0);
        EXPECT_EQ (c.deliver(), (std::vector<bool> { true }));
    }
}

TEST (QLDatabaseControllerResults, SetResultsWithoutBitsOrWithoutWithinSetTakesWhatItIsGiven)
{
    ScriptedController c;
    c.results = { 1, 2 };

    juce::BigInteger empty;
    // Order is requested here, yet the orderings count checked below stays 0: an empty set is not
    // passed on for ordering.
    c.setResults (&empty, true);
    EXPECT_TRUE (c.results.empty());
    c.results = { 1, 2 };
    c.setResults (nullptr, false);
    EXPECT_TRUE (c.results.empty());

    // Searching within results with nothing to search within does not narrow.
    c.searchWithinResults = true;
    auto bits = bitsOf ({ 4, 2 });
    c.setResults (&bits, false);
    EXPECT_EQ (c.results, (std::vector<int> { 2, 4 }));
    EXPECT_EQ (c.orderings, 0);
    // Three calls to setResults were made before the loop ran, and they arrive as one emission.
    EXPECT_EQ (c.deliver(), (std::vector<bool> { true }));
}

TEST (QLDatabaseControllerResults, UpdateResultsReordersOnlyAnExistingList)
{
    ScriptedController c;
    const std::vector<int> ids { 1, 2, 3 };

    // With no list to reorder, the ids are ignored and nothing is posted.
    c.updateResults (&ids);
    EXPECT_TRUE (c.results.empty());
    EXPECT_EQ (c.orderings, 0);
    EXPECT_TRUE (c.deliver().empty());

    c.results = { 3, 2, 1 };
    c.updateResults (&ids);
    EXPECT_EQ (c.results, (std::vector<int> { 3, 2, 1 }));
    // The list already read 3, 2, 1 before the call, so only this counter proves that the ids were
    // taken over and ordered.
    EXPECT_EQ (c.orderings, 1);
    EXPECT_EQ (c.deliver(), (std::vector<bool> { false }));

    c.updateResults (nullptr);
    EXPECT_TRUE (c.results.empty());
    // The first entry is the earlier reorder, and clearing adds the true.
    EXPECT_EQ (c.deliver(), (std::vector<bool> { false, true }));
}

TEST (QLDatabaseControllerResults, ReadingTheListByIndexAndAsBits)
{
    ScriptedController c;
    // An empty list is reported as null, not as an empty object, so callers must test the pointer
    // first.
    EXPECT_EQ (c.getResults(), nullptr);
    EXPECT_EQ (c.getResultsAsBits(), nullptr);
    EXPECT_EQ (c.recIDAtIndex (0), -1);

    const std::vector<int> ids { 7, 3, 11 };
    c.replaceResults (&ids, true);
    EXPECT_TRUE (c.showingPlaylist);

    // Both indexes just outside the range, -1 and 3 for three ids, give -1 instead of failing.
    const std::pair<int, int> lookups[] = { { -1, -1 }, { 0, 7 }, { 2, 11 }, { 3, -1 } };
    for (auto& [index, expected] : lookups)
        EXPECT_EQ (c.recIDAtIndex (index), expected) << index;

    EXPECT_EQ (c.recordCount(), 3);
    ASSERT_NE (c.getResults(), nullptr);
    EXPECT_EQ (*c.getResultsAsBits(), bitsOf ({ 3, 7, 11 }));

    c.searchWithinResults = true;
    c.fillResultSet();
    EXPECT_EQ (c.withinResultSet, bitsOf ({ 3, 7, 11 }));

    // A leftover bit, set by hand to show that ending the mode clears this member along with the
    // list, the within set and the playlist flag.
    c.resultBits = bitsOf ({ 1 });
    c.stopSearchingWithinResults();
    EXPECT_FALSE (c.searchWithinResults);
    EXPECT_TRUE (c.withinResultSet.isZero());
    EXPECT_TRUE (c.resultBits.isZero());
    EXPECT_FALSE (c.showingPlaylist);
    EXPECT_EQ (c.recordCount(), 0);
}

TEST (QLDatabaseControllerResults, ShuffleKeepsTheIdsAndPostsTrue)
{
    ScriptedController c;
    // Seeds std::rand before the shuffle. The inequality below needs an outcome that differs from
    // 1 to 50 in order, which being a permutation alone does not guarantee.
    std::srand (7);

    std::vector<int> ids (50);
    for (int i = 0; i < 50; ++i)
        ids[(size_t) i] = i + 1;

    c.replaceResults (&ids, false);
    c.shuffleResults();

    EXPECT_NE (c.results, ids);
    auto sorted = c.results;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, ids);
    EXPECT_EQ (c.deliver(), (std::vector<bool> { true }));

    ScriptedController empty;
    empty.shuffleResults();
    EXPECT_EQ (empty.deliver(), (std::vector<bool> { true }));
}

TEST (QLDatabaseControllerResults, RemovingIdsDropsTheirFirstOccurrenceAndPostsAReorder)
{
    ScriptedController c;
    std::vector<int> ids { 5, 3, 5, 7 };
    c.replaceResults (&ids, false);
    c.deliver();
    // Drops the emission caused by replaceResults, leaving only the one from the removal.
    c.emissions.clear();

    // 5 removes the first entry and leaves 3, 5, 7; then 7 goes, and 42 is not in the list and
    // changes nothing. The second 5 survives.
    c.removeFromResults ({ 5, 7, 42 });

    EXPECT_EQ (c.results, (std::vector<int> { 3, 5 }));
    EXPECT_EQ (c.deliver(), (std::vector<bool> { false }));
}

TEST (QLDatabaseControllerHistory, GoingBackRunsThePreviousSearchAndRestoresItsComponents)
{
    ScriptedController c;
    // Both objects are empty, but vars compare objects by identity, so they count as two different
    // searches.
    const juce::var searchA (new juce::DynamicObject()), searchB (new juce::DynamicObject());

    c.setCurrentSearch (searchA, "components A");
    c.setCurrentSearch (searchB, "components B");
    EXPECT_EQ (c.getCurrentComponents(), juce::var ("components B"));

    EXPECT_TRUE (c.goBack());
    // Going back runs search A anew instead of restoring stored results, hence the third entry.
    EXPECT_EQ (c.searches, (std::vector<juce::var> { searchA, searchB, searchA }));
    EXPECT_EQ (c.getCurrentComponents(), juce::var ("components A"));
    EXPECT_TRUE (c.canGoBack());
}

TEST (QLDatabaseControllerHistory, VoidOrRepeatedRequestsRunNoSearch)
{
    ScriptedController c;
    EXPECT_FALSE (c.canGoBack());
    EXPECT_FALSE (c.goBack());

    c.setCurrentSearch (juce::var(), "ignored");
    EXPECT_TRUE (c.searches.empty());
    EXPECT_FALSE (c.canGoBack());

    const juce::var search (new juce::DynamicObject());
    c.setCurrentSearch (search, 1);
    // The same object with equal components is no change, so no second search runs.
    c.setCurrentSearch (search, 1);
    EXPECT_EQ (c.searches.size(), 1u);

    LogCapture log;
    // A property the controller does not know logs an assertion and starts no search.
    c.stateTree.setProperty ("somethingElse", 1, nullptr);
    EXPECT_EQ (qltest::countAssertions (log), 1);
    EXPECT_EQ (c.searches.size(), 1u);
}

TEST (QLDatabaseControllerHistory, RequestRecIDsAndOrderComeFromVec)
{
    // Items are converted to int, so "7" and 2.0 become 7 and 2. A missing order means false, and
    // items that are no array, or a request without vec, give no ids.
    const std::tuple<const char*, std::vector<int>, bool> cases[] = {
        { R"({"vec": {"items": [4, "7", 2.0], "order": true}})", { 4, 7, 2 }, true },
        { R"({"vec": {"items": [1]}})",                          { 1 },       false },
        { R"({"vec": {"items": 5, "order": false}})",            {},          false },
        { R"({"terms": []})",                                    {},          false },
        { R"([1, 2])",                                           {},          false },
    };

    for (auto& [json, ids, ordered] : cases)
    {
        const auto request = juce::JSON::parse (json);
        EXPECT_EQ (QLDatabaseController::getRequestRecIDs (request), ids) << json;
        EXPECT_EQ (QLDatabaseController::isRequestOrdered (request), ordered) << json;
    }
}

TEST (QLDatabaseControllerSearch, FullTextFieldsFallBackToDefaultFieldsThatAreColumns)
{
    TemporaryPreferences prefs;

    ScriptedController c;
    c.columns = boost::make_shared<juce::StringArray> (juce::StringArray { "Keywords", "description", "Description", "Other" });
    // The match is case-sensitive, so "description" is dropped, and "Other" is no default field.
    // The result does not follow the column order, where Keywords comes first.
    EXPECT_EQ (c.getFullTextFieldNames(), juce::StringArray ("Description", "Keywords"));

    ScriptedController indexed;
    indexed.storedFullTextColumns = { "Notes" };
    indexed.columns = c.columns;
    // Stored full-text columns win over the fallback, although the same columns are available.
    EXPECT_EQ (indexed.getFullTextFieldNames(), juce::StringArray ("Notes"));

    // Here the shared pointer to the column names is null, which must end in an empty list.
    ScriptedController noColumns;
    EXPECT_TRUE (noColumns.getFullTextFieldNames().isEmpty());
}

TEST (QLDatabaseControllerSearch, TextAndCriteriaIntersectIntoTheResults)
{
    TemporaryPreferences prefs;
    SearchCriteria criteria;
    // The criterion's content is irrelevant because selectRecIDsIn is scripted; it only makes the
    // criteria non-empty.
    criteria.add (new SearchCriterion());

    struct Case { const char* name; const char* text; bool searcher; bool withCriteria; bool weighting; std::vector<int> expected; };
    // Text finds 1, 2, 3 and criteria find 2, 3, 4, so both together leave 2, 3. Blank text counts
    // as no text. The 99 is the earlier result, and it stays when there is nothing to search with.
    const Case cases[] = {
        { "both",            "rain", true,  true,  false, { 2, 3 } },
        { "text only",       "rain", true,  false, false, { 1, 2, 3 } },
        { "criteria only",   "  ",   true,  true,  false, { 2, 3, 4 } },
        { "ordered",         "rain", true,  true,  true,  { 3, 2 } },
        { "nothing to find", "  ",   true,  false, false, { 99 } },
        { "no searcher",     "rain", false, false, false, { 99 } },
    };

    for (auto& k : cases)
    {
        // Set before the search that reads it; when true, the results go through orderRecIDs, and
        // 2, 3 becomes 3, 2.
        prefs.app->v5Prefs.setProperty ("useLibraryWeighting", k.weighting, nullptr);

        ScriptedController c;
        c.results = { 99 };
        if (k.searcher)
            c.textSearcher = std::make_unique<FixedTextSearcher> (bitsOf ({ 1, 2, 3 }));
        c.criteriaMatches = boost::make_shared<juce::BigInteger> (bitsOf ({ 2, 3, 4 }));

        c.searchTextAndCriteria (k.text, k.withCriteria ? criteria : SearchCriteria());
        EXPECT_EQ (c.results, k.expected) << k.name;
    }
}

TEST (QLDatabaseControllerFiles, SplitVolumeAndPathStoresTheFoldersUnderVolumes)
{
    qltest::TempFolder folder;
    auto file = folder.child ("SFX/Rain/drops.wav");
    ASSERT_TRUE (file.create().wasOk());

    ScriptedController c;
    // A file that does not exist leaves the stored path alone.
    c.splitVolumeAndPath (12, folder.child ("SFX/missing.wav"));
    EXPECT_TRUE (c.changedPaths.isEmpty());

    // This platform reports no volume label and serial number 0, so no volume word leads.
    c.splitVolumeAndPath (12, file);
    // The leading 12 is the record id written by the scripted changeFilePath, not part of the
    // path.
    EXPECT_EQ (c.changedPaths, juce::StringArray ("12 /Volumes" + file.getFullPathName()));
}
