/*
 * Adds a few records to a library on the MySQL server, lets the controller group them there into
 * browse, launch pad and release summaries, and compares the groups with counts worked out by hand
 * from the added fields. Browse and launch pad summaries come back as stores that the tests query
 * through summaryRows, release groups as a list of record ids. Some summaries depend on the
 * controller's current results, so whereAll or selectRecIDsJoined has to run before them. Where
 * the SQL itself matters, the list of sent statements is cleared just before the call and searched
 * afterwards.
 */
#include "MySQLRecordTestSupport.h"
#include "../../database/browse/SummaryTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"

#include <set>

namespace qltest
{
namespace
{
/** A Records library of a few sounds over two libraries, with pictures. */
struct MySQLSummaries : public MySQLRecordsFixture
{
    // Two different pictures, so that records equal in every grouped field can still fall into
    // separate launch pad groups.
    juce::MemoryBlock red = pngPicture (juce::Colours::red), blue = pngPicture (juce::Colours::blue);
    // Record ids in the order of the add calls; the tests and idList address records by their
    // position here, not by id.
    std::vector<int> ids;

    int add (const juce::String& path, std::initializer_list<std::pair<const char*, const char*>> fields, const juce::MemoryBlock* picture = nullptr)
    {
        ids.push_back (addFileRecord (path, fields, picture));
        return ids.back();
    }

    // Positions 0 and 1 agree in every field and in the picture. Position 2 shares their volume
    // and title but has another category, file type and picture. Position 3 has no category, title
    // or picture and so covers the empty groups. The counts expected below follow from this, so a
    // changed or reordered record changes them.
    void addSounds()
    {
        add ("/a/1.wav", { { "Library", "Alpha" }, { "Category", "DOORS" }, { "Volume", "V1" }, { "CDTitle", "T1" }, { "AudioFileType", "WAVE" } }, &red);
        add ("/a/2.wav", { { "Library", "Alpha" }, { "Category", "DOORS" }, { "Volume", "V1" }, { "CDTitle", "T1" }, { "AudioFileType", "WAVE" } }, &red);
        add ("/a/3.wav", { { "Library", "Alpha" }, { "Category", "RAIN" }, { "Volume", "V1" }, { "CDTitle", "T1" }, { "AudioFileType", "AIFF" } }, &blue);
        add ("/b/4.wav", { { "Library", "Beta" }, { "Volume", "V2" }, { "AudioFileType", "WAVE" } });
    }


    /** An id list in ascending order. */
    static juce::String sorted (const juce::String& list)
    {
        // Compared as numbers, since as text 10 would come before 9. Duplicates stay in the list,
        // so an id listed twice still fails a comparison.
        juce::Array<int> numbers;
        for (const auto& piece : juce::StringArray::fromTokens (list, ",", ""))
            numbers.add (piece.getIntValue());
        numbers.sort();
        juce::StringArray out;
        for (auto n : numbers)
            out.add (juce::String (n));
        return out.joinIntoString (",");
    }

    // Keeps the order of the given positions, so a comparison with a sorted list needs them in
    // ascending id order. Each position must already have been added.
    juce::String idList (std::initializer_list<int> indices) const
    {
        juce::StringArray out;
        for (auto i : indices)
            out.add (juce::String (ids[(size_t) i]));
        return out.joinIntoString (",");
    }
};

TEST_F (MySQLSummaries, TheBrowseStoreGroupsOnTheServerAndRollsUpEveryLevel)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    addSounds();

    // No results yet, then no fields: no store.
    EXPECT_EQ (controller->buildBrowseTable (false, { "Category" }), nullptr);
    // Gives the controller the results that the calls with false as first argument summarise; the
    // same call returned null before.
    ASSERT_EQ (controller->whereAll(), 4);
    EXPECT_EQ (controller->buildBrowseTable (false, {}), nullptr);
    // The id lists are never cut: the session was made so, not the browse store.
    // (asked for 4294967295; the server caps it at 1 GiB)
    EXPECT_EQ (rows ("select @@session.group_concat_max_len >= 1073741824"), juce::StringArray ("1"));

    auto store = controller->buildBrowseTable (false, { "Category" });
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (summaryRows (*store, "select field from columns"), juce::StringArray ("Category"));

    // A record without a category forms its own empty group; an id is the group's smallest record.
    EXPECT_EQ (summaryRows (*store, "select count(*) from browse"), juce::StringArray ("3"));
    // Accepts null as well as empty text, so the check does not depend on which of the two the
    // store keeps for a missing category.
    EXPECT_EQ (summaryRows (*store, "select id, track_count from browse where value0 is null or value0 = ''"),
               juce::StringArray (juce::String (ids[3]) + "|1"));
    const auto doors = juce::StringArray::fromTokens (summaryRows (*store, "select id, ids, track_count from browse where value0 = 'DOORS'")[0], "|", "");
    EXPECT_EQ (doors[0], juce::String (ids[0]));
    // The order of the ids within a group is not part of what is checked, hence the sorting.
    EXPECT_EQ (sorted (doors[1]), idList ({ 0, 1 }));
    EXPECT_EQ (doors[2], "2");
    EXPECT_EQ (summaryRows (*store, "select id, track_count from browse where value0 = 'RAIN'"), juce::StringArray (juce::String (ids[2]) + "|1"));

    EXPECT_EQ (summaryRows (*store, "select count(*) from browse0"), juce::StringArray ("3"));
    // With a single field each browse row is a level 0 group of its own, so all three rows map to
    // themselves.
    EXPECT_EQ (summaryRows (*store, "select count(*) from hash0 where id = anID"), juce::StringArray ("3"));

    // The levels without a field: one empty row holding every browse row and every record.
    const auto smallest = juce::String (juce::jmin (ids[0], ids[2], ids[3]));
    for (const juce::String level : { "1", "2" })
    {
        const auto rolled = summaryRows (*store, "select id, ids, value, track_total from browse" + level);
        ASSERT_EQ (rolled.size(), 1) << level;
        const auto parts = juce::StringArray::fromTokens (rolled[0], "|", "");
        EXPECT_EQ (parts[0], smallest);
        // A rolled-up row lists the ids of browse rows, not of records: record 1 is missing
        // because the DOORS row goes by the id of record 0. The total still counts records, 2 + 1
        // + 1 = 4.
        EXPECT_EQ (sorted (parts[1]), sorted (idList ({ 0, 2, 3 })));
        EXPECT_EQ (parts[2], "");
        EXPECT_EQ (parts[3], "4");
        EXPECT_EQ (summaryRows (*store, "select count(*) from hash" + level + " where anID = " + smallest), juce::StringArray ("3"));
    }

    // Two fields over the whole library.
    auto both = controller->buildBrowseTable (true, { "Library", "Category" });
    ASSERT_NE (both, nullptr);
    EXPECT_EQ (summaryRows (*both, "select value0, value1, track_count from browse order by value0, value1"),
               juce::StringArray ({ "Alpha|DOORS|2", "Alpha|RAIN|1", "Beta||1" }));
    // Level 0 groups by the first field alone: Alpha adds up its DOORS and RAIN rows, 2 + 1 = 3.
    EXPECT_EQ (summaryRows (*both, "select value, track_total from browse0 order by value"), juce::StringArray ({ "Alpha|3", "Beta|1" }));
}

TEST_F (MySQLSummaries, BrowseFieldsReachTheServerOnlyAsQuotedNames)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    addSounds();
    ASSERT_EQ (controller->whereAll(), 4);
    sent.clear();

    // The backtick would end a quoted name early and turn the rest into SQL. Doubled, it stays
    // part of the name, which is the form looked for in the sent statements.
    const juce::String hostile ("Category` = 1 or `x");
    auto store = controller->buildBrowseTable (true, { hostile });
    ASSERT_NE (store, nullptr);
    // No such column exists, so the store is there but holds no rows.
    EXPECT_EQ (summaryRows (*store, "select count(*) from browse"), juce::StringArray ("0"));
    EXPECT_EQ (countSent ("`rdb_Category`` = 1 or ``x`.`Category`` = 1 or ``x` as value0"), 1) << sent.joinIntoString ("\n");
    EXPECT_EQ (countSent ("`_Category`` = 1 or ``xLink`"), 1);
    EXPECT_EQ (count ("metadata"), 4);
}

TEST_F (MySQLSummaries, LaunchPadsGroupByLibraryVolumeTitleAndArtwork)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    addSounds();

    // No whereAll has run in this test: this launch pad covers the library without needing
    // results.
    auto byVolume = controller->buildLaunchPadByVolume();
    ASSERT_NE (byVolume, nullptr);
    // Volume V1 holds two pictures: two rows; the records of one picture share one.
    EXPECT_EQ (summaryRows (*byVolume, "select idcount, Library, Volume, CDTitle from launchPad"),
               juce::StringArray ({ "1|Alpha|V1|T1", "1|Beta|V2|", "2|Alpha|V1|T1" }));
    const auto shared = summaryRows (*byVolume, "select id, ids, hash from launchPad where idcount = 2");
    ASSERT_EQ (shared.size(), 1);
    EXPECT_TRUE (shared[0].startsWith (juce::String (ids[0]) + "|"));
    EXPECT_EQ (sorted (juce::StringArray::fromTokens (shared[0], "|", "")[1]), idList ({ 0, 1 }));
    EXPECT_EQ (juce::StringArray::fromTokens (shared[0], "|", "")[2].length(), 40);

    EXPECT_EQ (summaryRows (*controller->buildLaunchPadByCategory(), "select Category, idcount from launchPad").joinIntoString (","), "DOORS|2,RAIN|1,|1");
    // Beta still needs its record here; it is deleted further down.
    EXPECT_EQ (summaryRows (*controller->buildLaunchPadByLibrary(), "select Library, idcount, weighting from launchPad order by Library"),
               juce::StringArray ({ "Alpha|3|0", "Beta|1|0" }));
    // No Manufacturer facet: the statement fails and the table stays empty.
    auto manufacturers = controller->buildLaunchPadByManufacturer();
    ASSERT_NE (manufacturers, nullptr);
    EXPECT_EQ (summaryRows (*manufacturers, "select count(*) from launchPad"), juce::StringArray ("0"));

    EXPECT_EQ (summaryRows (*controller->buildLaunchPadForLibrary ("Alpha"), "select idcount, Volume from launchPad order by idcount"),
               juce::StringArray ({ "1|V1", "2|V1" }));
    // A library whose records are gone still has its facet row: one group of none.
    controller->deleteRecord (ids[3]);
    EXPECT_EQ (summaryRows (*controller->buildLaunchPadForLibrary ("Beta"), "select id, idcount from launchPad").joinIntoString (","), "0|0");

    // The results alone; without results a store with no table at all.
    auto empty = controller->buildLaunchPadForResults();
    ASSERT_NE (empty, nullptr);
    // Unlike the Manufacturer store above, which has an empty launchPad table, this one must not
    // be queried for launchPad.
    EXPECT_TRUE (empty->getTableNames().isEmpty());
    // Makes record 2 the only result, so its group counts 1 although Alpha holds three records.
    ASSERT_EQ (controller->selectRecIDsJoined ("`metadata`.RecID = " + juce::String (ids[2]), false), 1);
    EXPECT_EQ (summaryRows (*controller->buildLaunchPadForResults(), "select id, idcount, Library, Volume, CDTitle from launchPad"),
               juce::StringArray (juce::String (ids[2]) + "|1|Alpha|V1|T1"));
}

TEST_F (MySQLSummaries, ReleaseGroupsAreNewerThanTheDayNewestFirstByTitleOrVolume)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const int early = add ("/r/1.wav", { { "Library", "L" }, { "CDTitle", "One" }, { "ReleaseDate", "2019-03-05" } });
    const int later = add ("/r/2.wav", { { "Library", "L" }, { "CDTitle", "One" }, { "ReleaseDate", "2019-04-01" } });
    add ("/r/3.wav", { { "Library", "L" }, { "CDTitle", "One" }, { "ReleaseDate", "2019-04-01" } });
    const int other = add ("/r/4.wav", { { "Library", "L" }, { "CDTitle", "Two" }, { "ReleaseDate", "2019-04-01" } });
    const int newest = add ("/r/5.wav", { { "Library", "L" }, { "CDTitle", "One" }, { "ReleaseDate", "2020-01-01" } });
    juce::ignoreUnused (early);

    sent.clear();
    // Months count from 0 in juce::Time, so this is 5 March 2019 and matches the date in the
    // statement below. The comparison is strict and by day, which leaves out the first record,
    // released on that very day.
    auto groups = controller->getReleaseGroups (juce::Time (2019, 2, 5, 12, 0));
    ASSERT_NE (groups, nullptr);
    EXPECT_EQ (countSent ("where ReleaseDate > '2019-3-5' group by Library,CDTitle,ReleaseDate  order by ReleaseDate desc"), 1);
    // Four records are newer than the day, but the second and third share library, title and date
    // and form one group. The size must hold before the elements are accessed below.
    ASSERT_EQ (groups->size(), 3u);
    EXPECT_EQ ((*groups)[0], newest);
    // Both groups have the same date, so their order is open and a set is compared. The merged
    // group is represented by the id of its first record.
    EXPECT_EQ (std::set<int> (groups->begin() + 1, groups->end()), (std::set<int> { later, other }));

    // No release after the day gives null, not an empty list.
    EXPECT_EQ (controller->getReleaseGroups (juce::Time (2021, 0, 1, 0, 0)), nullptr);
}

TEST_F (MySQLSummaries, WithoutATitleColumnReleasesAreGroupedByVolume)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto plain = library ("plain");
    ASSERT_TRUE (controller->selectDatabase (plain).wasOk());
    auto made = fileRecord ("/p/1.wav", { { "Library", "L" }, { "Volume", "A" }, { "ReleaseDate", "2019-04-01" } });
    // The two records differ only in path and volume, so they come out as two groups only if the
    // volume takes part in the grouping.
    const int a = controller->addRecord (made, false, 3, false);
    const int b = controller->addRecord (fileRecord ("/p/2.wav", { { "Library", "L" }, { "Volume", "B" }, { "ReleaseDate", "2019-04-01" } }), false, 3, false);
    sent.clear();
    auto groups = controller->getReleaseGroups (juce::Time (2019, 2, 5, 12, 0));
    ASSERT_NE (groups, nullptr);
    EXPECT_EQ (countSent ("group by Library,Volume,ReleaseDate"), 1);
    EXPECT_EQ (std::set<int> (groups->begin(), groups->end()), (std::set<int> { a, b }));
}
}
}
