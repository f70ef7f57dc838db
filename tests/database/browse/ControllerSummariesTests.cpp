/*
 * Checks the browse, launch pad and multi-tag summaries as the controller builds them from a real
 * library of four records. The fixture creates the library and keeps the record IDs in the order
 * added, but it leaves the result list unset. Browse tests must therefore call replaceResults()
 * first, while the launch pad and the tag export work without it.
 */
#include "../library/LibraryTestSupport.h"

#include "SummaryTestSupport.h"

using namespace qltest;

namespace
{
/** A "Music" library of four records and a result list holding all of them. */
struct SummariesFixture : public LibraryFixture
{
    SummariesFixture()
    {
        create ("Browse Lib", "Music");
        ids.push_back (add ("/sfx/a.wav", { { "Library", "Lib A" }, { "Category", "DOORS" }, { "Mood", "Calm, dark" } }));
        ids.push_back (add ("/sfx/b.wav", { { "Library", "Lib A" }, { "Category", "DOORS" } }));
        ids.push_back (add ("/sfx/c.wav", { { "Library", "Lib A" }, { "Category", "RAIN" } }));
        ids.push_back (add ("/sfx/d.wav", { { "Library", "Lib B" }, { "Category", "DOORS" } }));
    }

    std::vector<int> ids;
};

TEST_F (SummariesFixture, BrowseNeedsAResultListEvenForTheWholeLibrary)
{
    EXPECT_EQ (controller->buildBrowseTable (true, { "Library" }), nullptr);

    controller->replaceResults (&ids, false);
    // The records fall into Lib A/DOORS (two), Lib A/RAIN (one) and Lib B/DOORS (one), and browse0
    // adds these up per library: 2 + 1 = 3 and 1. Expected rows are listed in text order, so the
    // pair with count 2 comes last.
    auto summary = controller->buildBrowseTable (true, { "Library", "Category" });
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summaryRows (*summary, "select track_count, value0, value1 from browse"),
               juce::StringArray ({ "1|Lib A|RAIN", "1|Lib B|DOORS", "2|Lib A|DOORS" }));
    EXPECT_EQ (summaryRows (*summary, "select value, track_total from browse0"), juce::StringArray ({ "Lib A|3", "Lib B|1" }));
}

TEST_F (SummariesFixture, BrowseWithinResultsCountsOnlyTheResults)
{
    // Leaves out the second Lib A/DOORS record, so that pair must count 1 here and not 2.
    std::vector<int> someResults { ids[0], ids[3] };
    controller->replaceResults (&someResults, false);
    auto summary = controller->buildBrowseTable (false, { "Library", "Category" });
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summaryRows (*summary, "select track_count, value0, value1 from browse"),
               juce::StringArray ({ "1|Lib A|DOORS", "1|Lib B|DOORS" }));
}

TEST_F (SummariesFixture, LaunchPadByLibraryCountsTheWholeLibrary)
{
    auto summary = controller->buildLaunchPadByLibrary();
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summaryRows (*summary, "select idcount, Library from launchPad"), juce::StringArray ({ "1|Lib B", "3|Lib A" }));
}

TEST_F (SummariesFixture, MultiTagDatabaseIsWrittenToTheNamedFile)
{
    TempFolder tagFolder;
    std::vector<double> progress;
    controller->buildMultiTagDatabase (tagFolder.get().getFullPathName(), "sfxtags",
                                       [&progress] (double p) { progress.push_back (p); });

    const auto file = tagFolder.child ("MultiTags").getChildFile ("sfxtags.sqlite");
    ASSERT_TRUE (file.existsAsFile());
    // One progress call per record, the last of them at 1.0.
    ASSERT_EQ (progress.size(), 4u);
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);

    QLSQLite tags;
    ASSERT_EQ (tags.open (file.getFullPathName(), false), "");
    const auto tables = tags.getTableNames();
    EXPECT_TRUE (tables.contains ("Category")) << tables.joinIntoString (",");
    EXPECT_TRUE (tables.contains ("Library")) << tables.joinIntoString (",");
    // Three records share DOORS, yet the table holds that key once, in lower case.
    EXPECT_EQ (summaryRows (tags, "select key from Category"), juce::StringArray ({ "doors", "rain" }));
}
}
