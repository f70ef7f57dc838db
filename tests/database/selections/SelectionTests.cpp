/*
 * Checks how the controller selects records: a selection runs a query, puts the ids it finds into
 * the results and returns their number, while the set and list calls return a pointer that is null
 * when there is nothing to give. A selection that fails leaves the previous results standing. With
 * searchWithinResults on, the current results limit the next selection through a temporary table,
 * and the flag stays on for the one after. The two suite names share one fixture and only separate
 * plain selections from narrowed ones.
 */
#include "LibraryFixture.h"
#include "QLFaultInjection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using namespace qltest;

namespace
{
using SelectionTests = LibraryFixture;

using NarrowingTests = LibraryFixture;
}

TEST_F (SelectionTests, WhereNewestTakesTheHighestIdsFirst)
{
    addRecords (10);

    // The return value is the number of records found, not the limit: 50 are asked for and 10
    // exist.
    EXPECT_EQ (controller->whereNewest (50), 10);
    EXPECT_EQ (results(), (std::vector<int> { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }));

    EXPECT_EQ (controller->whereNewest (3), 3);
    EXPECT_EQ (results(), (std::vector<int> { 10, 9, 8 }));
}

TEST_F (SelectionTests, ConditionOperationsSelectTheirRecords)
{
    // The three rows are laid out so that the conditions give different answers. By release date,
    // newest first, the order is 2, 3, 1, which no order by id could give.
    addRecord ({ { "recid", 1 }, { "EntryDate", 100 }, { "_Dirty", 1 }, { "ReleaseDate", "2001-01-01" } });
    addRecord ({ { "recid", 2 }, { "EntryDate", 200 }, { "_Dirty", 0 }, { "ReleaseDate", "2003-01-01" } });
    addRecord ({ { "recid", 3 }, { "EntryDate", 300 }, { "_Dirty", 1 }, { "ReleaseDate", "2002-01-01" } });

    struct Case { const char* name; std::function<int()> select; std::vector<int> expected; };
    // The start of whereEnteredSince is included, so the record entered at 200 is found. JUCE
    // counts months from 0, so the date range runs from 1 June 2001 to 1 June 2003: record 1 of
    // January 2001 falls before it, the other two lie inside.
    const Case cases[] = {
        { "whereAll",              [&] { return controller->whereAll(); },              { 1, 2, 3 } },
        { "selectAllRecIDs",       [&] { return controller->selectAllRecIDs(); },       { 1, 2, 3 } },
        { "whereAllByReleaseDate", [&] { return controller->whereAllByReleaseDate(); }, { 2, 3, 1 } },
        { "whereDirty",            [&] { return controller->whereDirty(); },            { 1, 3 } },
        { "whereEnteredSince",     [&] { return controller->whereEnteredSince (200); }, { 2, 3 } },
        { "selectDateRange",       [&] { return controller->selectDateRange ("ReleaseDate", juce::Time (2001, 5, 1, 12, 0),
                                                                              juce::Time (2003, 5, 1, 12, 0)); },  { 2, 3 } },
    };

    for (const auto& c : cases)
    {
        // Set again for every case, because the selection before has just cleared it and the check
        // below would otherwise prove nothing.
        controller->showingPlaylist = true;
        EXPECT_EQ (c.select(), (int) c.expected.size()) << c.name;
        EXPECT_EQ (results(), c.expected) << c.name;
        EXPECT_FALSE (controller->showingPlaylist) << c.name;
    }
}

TEST_F (SelectionTests, NarrowingWithNoResultsSelectsTheWholeLibrary)
{
    addRecords (4);
    // Narrowing is switched on while the results are empty, with an old set naming record 2. There
    // is nothing to narrow, so all 4 records are selected, not 1, and both the flag and the old
    // set are cleared.
    controller->searchWithinResults = true;
    controller->withinResultSet.setBit (2);

    EXPECT_EQ (controller->whereAll(), 4);
    EXPECT_FALSE (controller->searchWithinResults);
    EXPECT_TRUE (controller->withinResultSet.isZero());
}

TEST_F (SelectionTests, JoinConditionsGetNoWhere)
{
    struct Case { const char* condition; const char* expected; };
    const Case cases[] = {
        { "RecID > 0",          "select `Vorlanmetadata`.`RecID` from `Vorlanmetadata` where RecID > 0" },
        { "JOIN t on x",        "select `Vorlanmetadata`.`RecID` from `Vorlanmetadata` JOIN t on x" },
        { "LEFT JOIN t on x",   "select `Vorlanmetadata`.`RecID` from `Vorlanmetadata` LEFT JOIN t on x" },
    };

    // A condition that begins with a join is appended directly, since "where" in front of it would
    // not be valid SQL. Other conditions get the "where".
    for (const auto& c : cases)
        EXPECT_EQ (controller->selectRecIDsStatement (c.condition), c.expected);

    addRecords (3);
    controller->addRecordToPlaylistByName (2, "P");
    // Three records exist but only record 2 has a link, so the join leaves one.
    EXPECT_EQ (controller->selectRecIDsJoined ("JOIN `Vorlanlinks` on `metadataRecID`=`Vorlanmetadata`.`RecID`", false), 1);
    EXPECT_EQ (results(), (std::vector<int> { 2 }));
}

TEST_F (SelectionTests, FailedOrEmptySelectionsKeepTheResults)
{
    addRecords (2);
    // One of the two records, so that both a cleared result and an accidental selection of
    // everything would show.
    controller->results = { 1 };

    // An empty condition selects nothing; it does not stand for the whole library.
    EXPECT_EQ (controller->selectRecIDsJoined ("", false), 0);
    EXPECT_EQ (controller->runResultQuery ("select nonsense from nowhere", false), 0);
    EXPECT_EQ (controller->selectRecIDSet ("select nonsense from nowhere"), nullptr);
    EXPECT_EQ (controller->selectRecIDsWhere ("Filename", "", false, false), nullptr);
    EXPECT_EQ (results(), (std::vector<int> { 1 }));

    auto bits = controller->selectRecIDSet ("select recid from Vorlanmetadata");
    ASSERT_NE (bits, nullptr);
    // Written in base 2 with the highest bit first: bits 2 and 1 are set for the two records and
    // bit 0 is not, which reads "110".
    EXPECT_EQ (bits->toString (2), "110");
    // A query without rows gives null just as a failed one does, so the caller cannot tell the two
    // apart.
    EXPECT_EQ (controller->selectRecIDSet ("select recid from Vorlanmetadata where recid > 5"), nullptr);
}

TEST_F (SelectionTests, FacetValuesForResultsWithoutResults)
{
    // No record is linked to this value. With no results set, the facet list comes from the
    // facet's own table, so "Rain" appears and there is no "n/a". A plain column has no such table
    // and is read from the records, where record 2 adds the "n/a".
    addFacetValue ("Category", "Rain");
    addRecord ({ { "recid", 1 }, { "Description", "wet" } });
    addRecord ({ { "recid", 2 } });

    auto facet = controller->getFacetValuesForResults ("CATEGORY");
    ASSERT_NE (facet, nullptr);
    EXPECT_EQ (*facet, juce::StringArray ({ "Rain" }));

    auto plain = controller->getFacetValuesForResults ("Description");
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (*plain, juce::StringArray ({ "n/a", "wet" }));
}

TEST_F (SelectionTests, FacetsWithValuesLeaveOutEmptyOnesAndSortIgnoringCase)
{
    // A facet is known by its table, so one added while the library is open has to be found too.
    // Its small first letter tests the order: by character code "ambience" would come after
    // "Keywords".
    db->execute ("CREATE TABLE `Vorlanrdb_ambience` (`recid` integer primary key, `ambience` text UNIQUE, `weighting` integer)");
    addFacetValue ("ambience", "city");
    addFacetValue ("Keywords", "loud");
    addFacetValue ("Category", "Rain");

    EXPECT_EQ (controller->getFacetsWithValues(), juce::StringArray ({ "ambience", "Category", "Keywords" }));
}

TEST_F (SelectionTests, UnknownFieldNamesGiveEmptyValues)
{
    addRecord ({ { "recid", 1 }, { "Description", "x" } });
    // This name closes the backtick and brings a second statement, so pasted into a query it would
    // change it and drop the table. Every call below has to notice that no column is called this
    // and give its own empty value; the count at the end shows that the table and its row are
    // still there.
    const juce::String hostile ("Description` from Vorlanmetadata; drop table `Vorlanmetadata");

    EXPECT_EQ (controller->getFacetValuesForResults (hostile), nullptr);
    EXPECT_EQ (controller->getFacetValuesForSearch (hostile, {}), nullptr);
    EXPECT_EQ (controller->getFieldForRecID (1, hostile), "");
    EXPECT_TRUE (controller->getFieldsForRecID (1, hostile).isVoid());
    EXPECT_EQ (controller->findRecIDByFieldValue ("x", hostile), -1);
    // Set so that the date range, which normally replaces the results, is seen to leave them
    // alone.
    controller->results = { 1 };
    EXPECT_EQ (controller->selectDateRange (hostile, juce::Time(), juce::Time::getCurrentTime()), 0);
    EXPECT_EQ (results(), (std::vector<int> { 1 }));
    EXPECT_EQ (controller->buildContainsClause (hostile, "x"), "");
    EXPECT_EQ (controller->buildColumnFilter (hostile, "x", false, false), "");
    // The number 2 has bit 1 set, so this set means record 1, which exists; the null comes from
    // the field name.
    EXPECT_EQ (controller->getFieldForRecIDs (juce::BigInteger (2), { hostile }), nullptr);

    EXPECT_EQ (number ("select count(*) from Vorlanmetadata"), 1);
}

TEST_F (SelectionTests, ContainsClauseQuotesNameAndValue)
{
    // The column gets its stored spelling, the single quote is doubled and the value is put in
    // small letters. The percent signs let the text stand anywhere in the field.
    EXPECT_EQ (controller->buildContainsClause ("description", "It's \"Big\""), "`Description` like '%it''s \"big\"%'");
}

TEST_F (SelectionTests, WithoutALibraryEverySelectionIsEmpty)
{
    QLSQLiteController closed;
    // An id set beforehand shows that none of these calls touches the results. "select 1" would
    // give a row on an open library, so the zero and the null come from the missing one.
    closed.results = { 7 };

    EXPECT_EQ (closed.whereAll(), 0);
    EXPECT_EQ (closed.runResultQuery ("select 1", false), 0);
    EXPECT_EQ (closed.selectRecIDSet ("select 1"), nullptr);
    EXPECT_EQ (closed.getFacetValuesForResults ("Category"), nullptr);
    EXPECT_TRUE (closed.getFacetsWithValues().isEmpty());
    EXPECT_TRUE (closed.getFieldsForRecID (1, "Description").isVoid());
    EXPECT_EQ (closed.results, (std::vector<int> { 7 }));
}

TEST_F (NarrowingTests, SelectionsStayWithinTheResults)
{
    // Odd ids are dirty: 1, 3 and 5. Within { 2, 3, 5 } that leaves 3 and 5; record 1 is dirty as
    // well but is not among the results.
    for (int id = 1; id <= 6; ++id)
        addRecord ({ { "recid", id }, { "_Dirty", id % 2 } });

    controller->results = { 2, 3, 5 };
    controller->searchWithinResults = true;

    EXPECT_EQ (controller->whereDirty(), 2);
    EXPECT_EQ (results(), (std::vector<int> { 3, 5 }));
    EXPECT_TRUE (controller->searchWithinResults);

    // A join condition is appended to the narrowing join as it stands.
    controller->results = { 1, 2 };
    // The playlist holds 2 and 4 and the results hold 1 and 2, so only record 2 is in both.
    controller->addRecordToPlaylistByName (2, "P");
    controller->addRecordToPlaylistByName (4, "P");
    EXPECT_EQ (controller->selectRecIDsJoined ("JOIN `Vorlanlinks` on `metadataRecID`=`Vorlanmetadata`.`RecID`", false), 1);
    EXPECT_EQ (results(), (std::vector<int> { 2 }));
}

TEST_F (NarrowingTests, FacetValuesOfTheResultsShowMissingValuesAsNA)
{
    const int rain = addFacetValue ("Category", "Rain");
    addFacetValue ("Category", "Wind");
    addRecord ({ { "recid", 1 }, { "_CategoryLink", rain }, { "Description", "wet" } });
    addRecord ({ { "recid", 2 } });
    addRecord ({ { "recid", 3 }, { "Description", "dry" } });
    // Record 3 is left out, so "dry" must not be listed, and neither must "Wind", which no record
    // uses.
    controller->results = { 1, 2 };

    auto facet = controller->getFacetValuesForResults ("category");
    ASSERT_NE (facet, nullptr);
    // Record 2 has no category and becomes "n/a". It stands before "Rain" because case is ignored;
    // by character code the capital R would come first.
    EXPECT_EQ (*facet, juce::StringArray ({ "n/a", "Rain" }));

    auto plain = controller->getFacetValuesForResults ("Description");
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (*plain, juce::StringArray ({ "n/a", "wet" }));
}

// A value stored as the empty text beside records without one (NULL, or no facet link) is still
// "no value": the list holds one "n/a", not one for each.
TEST_F (NarrowingTests, EmptyAndMissingValuesAreOneNAEntry)
{
    const int rain = addFacetValue ("Category", "Rain");
    // Record 2 links to a facet row whose text is empty, while record 3 has no link at all. The
    // descriptions repeat this with an empty text and a missing one.
    const int empty = addFacetValue ("Category", "");
    addRecord ({ { "recid", 1 }, { "_CategoryLink", rain }, { "Description", "wet" } });
    addRecord ({ { "recid", 2 }, { "_CategoryLink", empty }, { "Description", "" } });
    addRecord ({ { "recid", 3 } });
    controller->results = { 1, 2, 3 };

    for (auto* field : { "Category", "Description" })
    {
        auto values = controller->getFacetValuesForResults (field);
        ASSERT_NE (values, nullptr) << field;
        // Joined into one text, so a second entry would show as "n/a|n/a|Rain".
        EXPECT_EQ (values->joinIntoString ("|"), juce::String (field) == "Category" ? "n/a|Rain" : "n/a|wet") << field;
    }
}

TEST_F (SelectionTests, CriteriaSelectTheirRecords)
{
    addRecord ({ { "recid", 1 }, { "Description", "wet" } });
    addRecord ({ { "recid", 2 }, { "Description", "dry" } });

    SearchCriteria criteria;
    auto wet = new SearchCriterion();
    wet->field = "Description";
    wet->type = SearchCriterion::equal;
    wet->datatype = SearchCriterion::text;
    wet->value = "wet";
    criteria.add (wet);

    // Despite its name this call runs the search: it returns the number of records and puts their
    // ids into the results.
    EXPECT_EQ (controller->buildRecIDListClause (criteria, 0), 1);
    EXPECT_EQ (results(), (std::vector<int> { 1 }));
}

TEST_F (SelectionTests, ValueListsAndHashesOfASearchRequest)
{
    // The returned id becomes the picture link of record 1. The second picture belongs to no
    // record, so its hash must not be listed.
    const int art = insert ("artwork", { { "hash", "h1" }, { "Picture", juce::var (juce::MemoryBlock ("xx", 2)) } });
    insert ("artwork", { { "hash", "h2" }, { "Picture", juce::var (juce::MemoryBlock ("yy", 2)) } });
    const int rain = addFacetValue ("Category", "Rain");
    addFacetValue ("Category", "Wind");
    addRecord ({ { "recid", 1 }, { "Description", "wet" }, { "_CategoryLink", rain }, { "_PictureLink", art } });
    addRecord ({ { "recid", 2 }, { "Description", "wet" } });
    addRecord ({ { "recid", 3 }, { "Description", "dry" } });

    // Selects records 1 and 2. The lists below therefore leave out "dry", and record 2, which has
    // no category, gives the "n/a" beside "Rain".
    const auto request = juce::JSON::parse (R"({"fields": [{"field": "Description", "value": "wet"}]})");

    auto facet = controller->getFacetValuesForSearch ("Category", request);
    ASSERT_NE (facet, nullptr);
    EXPECT_EQ (*facet, juce::StringArray ({ "n/a", "Rain" }));

    auto plain = controller->getFacetValuesForSearch ("Description", request);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (*plain, juce::StringArray ({ "wet" }));

    // A record without a picture adds nothing here, whereas a missing facet value is listed as
    // "n/a".
    auto hashes = controller->getArtworkHashesForRecIDs (request);
    ASSERT_NE (hashes, nullptr);
    EXPECT_EQ (*hashes, juce::StringArray ({ "h1" }));

    // A request that sets no condition selects nothing to list.
    EXPECT_EQ (controller->getFacetValuesForSearch ("Category", juce::JSON::parse ("{}")), nullptr);
}

TEST_F (SelectionTests, RecIDsWhereAFieldHoldsAValue)
{
    const int rain = addFacetValue ("Category", "Rain");
    addRecord ({ { "recid", 1 }, { "Description", "wet" }, { "_CategoryLink", rain } });
    addRecord ({ { "recid", 2 }, { "Description", "dry" } });
    addRecord ({ { "recid", 3 }, { "Description", "wet" } });
    // Record 2 matches none of the cases, so finding it unchanged at the end shows that the lookup
    // returns its own set and leaves the results alone.
    controller->results = { 2 };

    struct Case { const char* field; const char* value; const char* bits; };
    // The sets are written in base 2, highest bit first: records 1 and 3 set bits 1 and 3, which
    // reads "1010", and record 1 alone reads "10". The category is matched through its link, so
    // the caller passes the facet's text, not its id.
    const Case cases[] = {
        { "Description", "wet",  "1010" },
        { "Category",    "Rain", "10" },
        { "Description", "snow", "" },
    };

    for (const auto& c : cases)
    {
        auto bits = controller->selectRecIDsWhere (c.field, c.value, false, false);
        // No match comes back as null, which is turned into an empty text here so that one
        // comparison serves all cases.
        EXPECT_EQ (bits != nullptr ? bits->toString (2) : juce::String(), c.bits) << c.field << "=" << c.value;
    }

    EXPECT_EQ (results(), (std::vector<int> { 2 }));
}

TEST_F (NarrowingTests, APlaylistHoldingARecordTwiceIsNarrowedAndAFailedNarrowingKeepsTheRows)
{
    // Even ids are dirty here, so 6 is dirty but outside the playlist and must never turn up.
    for (int id = 1; id <= 6; ++id)
        addRecord ({ { "recid", id }, { "_Dirty", id % 2 == 0 ? 1 : 0 } });
    controller->addRecordToPlaylistByName (2, "Hits");
    controller->addRecordToPlaylistByName (3, "Hits");
    controller->addRecordToPlaylistByName (4, "Hits");
    // A second link of record 2, as another program sharing the library can leave one.
    ASSERT_EQ (db->execute ("INSERT INTO `Vorlanlinks` SELECT `playlistNameRecID`, 2 FROM `Vorlanlinks` LIMIT 1"), 0);

    struct Case { const char* name; std::function<int()> select; std::vector<int> expected; };
    const Case cases[] = {
        { "whereDirty",            [&] { return controller->whereDirty(); },            { 2, 4 } },
        { "whereNewest",           [&] { return controller->whereNewest (10); },        { 4, 3, 2 } },
        { "selectRecIDsJoined",    [&] { return controller->selectRecIDsJoined ("`RecID` >= 3", false); }, { 3, 4 } },
    };

    for (const auto& c : cases)
    {
        // The selection of the case before has replaced the results, so the playlist is shown anew
        // each time. Its four rows are 2, 3, 4 and 2 again; the narrowing has to cope with the
        // repeated id and return record 2 once.
        controller->showPlaylist ("Hits");
        ASSERT_EQ (results().size(), 4u) << c.name;
        controller->searchWithinResults = true;

        EXPECT_EQ (c.select(), (int) c.expected.size()) << c.name;
        auto got = results();
        // Only whereNewest is held to an order, highest id first. The others are sorted before the
        // comparison, since the test asks only which records they find.
        if (std::string (c.name) != "whereNewest")
            std::sort (got.begin(), got.end());
        EXPECT_EQ (got, c.expected) << c.name;
        EXPECT_TRUE (controller->searchWithinResults) << c.name;
    }

    // A narrowing that fails fails: the rows shown stay, and so does the narrowing.
    controller->showPlaylist ("Hits");
    const auto shown = results();
    controller->searchWithinResults = true;
    // The column does not exist, so the statement itself fails. The return value is 0, as for a
    // selection without matches; the unchanged rows are what the user goes on seeing.
    EXPECT_EQ (controller->selectRecIDsJoined ("`NoSuchColumn` > 0", false), 0);
    EXPECT_EQ (results(), shown);
    EXPECT_TRUE (controller->searchWithinResults);
}

TEST_F (NarrowingTests, ANarrowingWhoseTemporaryTableCannotBeFilledFailsAndKeepsTheRows)
{
    for (int id = 1; id <= 6; ++id)
        addRecord ({ { "recid", id }, { "_Dirty", id % 2 } });

    // A long list of rows shown, whose temporary table outgrows the few pages of cache it is
    // given here and goes to a file in SQLite's temporary folder, as a large one does: writes
    // there fail, as on a full disk.
    std::vector<int> shown;
    for (int id = 1; id <= 20000; ++id)
        shown.push_back (id);
    // Both settings have to be made before the narrowing creates its table: with temporary tables
    // in files and a cache of only 4 pages, 20000 ids cannot stay in memory. Changing temp_store
    // also drops temporary tables that already exist.
    ASSERT_EQ (db->execute ("PRAGMA temp_store=FILE"), 0);
    ASSERT_EQ (db->execute ("PRAGMA temp.cache_size=4"), 0);
    // SQLite reads this variable to choose its temporary folder. The fault below is tied to that
    // path, so the test cannot run without it.
    const char* folder = std::getenv ("SQLITE_TMPDIR");
    ASSERT_NE (folder, nullptr);
    controller->results = shown;
    controller->searchWithinResults = true;
    {
        // The fault lasts only for this block, so the selection after it can write again.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder, 0, -1 });
        EXPECT_EQ (controller->whereDirty(), 0);
        // Shows that a write really failed. Without it the 0 above could have another cause and
        // the test would pass without reaching its case.
        EXPECT_GT (qlfault::failures(), 0) << "the table never reached its file";
    }
    // All 20000 ids have to be back in place, not just the part that fitted into the table.
    EXPECT_EQ (results(), shown) << "a failed narrowing showed other rows";
    EXPECT_TRUE (controller->searchWithinResults);

    // With room again the same narrowing is made.
    EXPECT_EQ (controller->whereDirty(), 3);
    // Only ids 1 to 6 have records and the odd ones are dirty, so three remain of the 20000
    // listed. The flag was not set again, and the failed attempt has left nothing behind that
    // hinders a second one.
    EXPECT_EQ (results(), (std::vector<int> { 1, 3, 5 }));
}
