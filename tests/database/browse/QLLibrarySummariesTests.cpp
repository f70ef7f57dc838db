/*
 * Checks the summary builders directly on a small in-memory SQLite library whose tables are
 * written by hand. SmallLibrary sets up the metadata, the facet tables and the artwork, and each
 * builder gets its raw database pointer together with the table prefix "Vorlan". Browse and launch
 * pad builders return a new database that the tests query with summaryRows(), while the multi-tag
 * exports return nothing and report through callbacks. Expected rows are written in text order, so
 * an empty value can come after the named ones.
 */
#include "SummaryTestSupport.h"

#include "database/library/QLLibrarySummaries.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <map>
#include <set>
#include <tuple>

using namespace qltest;

namespace
{
/** A small library: five records over two libraries with facet tables for Library, Category,
    Manufacturer, Volume and Show (CDTitle only when asked), and one picture shared by 1 and 2.

        rec  Library(w)  Category  Manufacturer  Volume  Show  picture
        1    Lib A (5)   DOORS     M1            V1      S1    p1
        2    Lib A (5)   DOORS     M1            V1      S1    p1
        3    Lib A (5)   RAIN      M2            V2      S2    -
        4    Lib B (2)   DOORS     M2            V3      -     -
        5    Lib B (2)   -         -             -       -     -          */
struct SmallLibrary
{
    // The flag adds only the CDTitle facet table. The _CDTitleLink column and its values in
    // records 1 and 2 are there in both cases, so a builder has to look for the table and not for
    // the column.
    explicit SmallLibrary (bool withCDTitle = false)
    {
        EXPECT_EQ (library->openInMemory(), "");
        run ("CREATE TABLE Vorlanmetadata (RecID INTEGER PRIMARY KEY, Mood TEXT, Category TEXT, Library TEXT, BPM TEXT, "
             "_LibraryLink INTEGER, _CategoryLink INTEGER, _ManufacturerLink INTEGER, _VolumeLink INTEGER, _ShowLink INTEGER, "
             "_CDTitleLink INTEGER, _PictureLink INTEGER)");
        for (auto* facet : { "Library", "Category", "Manufacturer", "Volume", "Show", "CDTitle" })
            if (withCDTitle || juce::String (facet) != "CDTitle")
                run (juce::String ("CREATE TABLE Vorlanrdb_") + facet + " (recid INTEGER PRIMARY KEY, `" + facet + "` TEXT UNIQUE, weighting INTEGER)");
        run ("CREATE TABLE artwork (RecID INTEGER PRIMARY KEY, hash TEXT)");

        run ("INSERT INTO Vorlanrdb_Library VALUES (1,'Lib A',5),(2,'Lib B',2)");
        run ("INSERT INTO Vorlanrdb_Category VALUES (1,'DOORS',0),(2,'RAIN',0)");
        run ("INSERT INTO Vorlanrdb_Manufacturer VALUES (1,'M1',7),(2,'M2',9)");
        run ("INSERT INTO Vorlanrdb_Volume VALUES (1,'V1',0),(2,'V2',0),(3,'V3',0)");
        run ("INSERT INTO Vorlanrdb_Show VALUES (1,'S1',0),(2,'S2',0)");
        if (withCDTitle)
            run ("INSERT INTO Vorlanrdb_CDTitle VALUES (1,'Title One',0)");
        run ("INSERT INTO artwork VALUES (1,'p1hash')");

        run ("INSERT INTO Vorlanmetadata (RecID,_LibraryLink,_CategoryLink,_ManufacturerLink,_VolumeLink,_ShowLink,_CDTitleLink,_PictureLink) VALUES "
             "(1,1,1,1,1,1,1,1),(2,1,1,1,1,1,1,1),(3,1,2,2,2,2,NULL,NULL),(4,2,1,2,3,NULL,NULL,NULL),(5,2,NULL,NULL,NULL,NULL,NULL,NULL)");
        // Only record 1 has text in these columns; the others have just their links. Browse still
        // counts record 2 under DOORS, so group names come from the facet tables, whereas the tag
        // export reads the text columns and finds a category in record 1 alone.
        run ("UPDATE Vorlanmetadata SET Mood='Calm', Category='DOORS', BPM='120' WHERE RecID=1");
    }

    // A result of 0 means success. A failure is reported with its statement, but the test goes on.
    void run (const juce::String& sql)  { EXPECT_EQ (library->execute (sql), 0) << sql; }

    boost::shared_ptr<QLSQLite> library { boost::make_shared<QLSQLite>() };
};
}

TEST (QLLibrarySummaries, BrowseOfAnEmptyResultListIsNullEvenForTheWholeLibrary)
{
    SmallLibrary f;
    // The number is the size of the result list. Zero gives null even though the library has five
    // records, and the next two lines get null for an empty field list and for a missing library.
    EXPECT_EQ (QLLibrarySummaries::buildBrowseTable (f.library.get(), "Vorlan", 0, {}, { "Library" }), nullptr);
    EXPECT_EQ (QLLibrarySummaries::buildBrowseTable (f.library.get(), "Vorlan", 5, {}, {}), nullptr);
    EXPECT_EQ (QLLibrarySummaries::buildBrowseTable (nullptr, "Vorlan", 5, {}, { "Library" }), nullptr);
}

TEST (QLLibrarySummaries, BrowseOfTwoFieldsGroupsPairsAndSumsEachLevel)
{
    SmallLibrary f;
    auto summary = QLLibrarySummaries::buildBrowseTable (f.library.get(), "Vorlan", 5, {}, { "Library", "Category" });
    ASSERT_NE (summary, nullptr);

    // A group takes its lowest record ID as its id, so records 1 and 2 form group 1 and the next
    // group is 3. Record 5 has no category and still gets a group, with an empty value.
    EXPECT_EQ (summaryRows (*summary, "select id, ids, track_count, value0, value1 from browse"),
               juce::StringArray ({ "1|1,2|2|Lib A|DOORS", "3|3|1|Lib A|RAIN", "4|4|1|Lib B|DOORS", "5|5|1|Lib B|" }));
    EXPECT_EQ (summaryRows (*summary, "select field from columns"), juce::StringArray ({ "Category", "Library" }));
    EXPECT_EQ (summaryRows (*summary, "select value, track_total from browse0"), juce::StringArray ({ "Lib A|3", "Lib B|2" }));
    // Sums the pair counts over both libraries: DOORS is 2 + 1 = 3, RAIN is 1, and the record
    // without a category makes up the last row.
    EXPECT_EQ (summaryRows (*summary, "select value, track_total from browse1"), juce::StringArray ({ "DOORS|3", "RAIN|1", "|1" }));

    for (auto* level : { "0", "1" })
    {
        SCOPED_TRACE (level);
        // Four pairs give four entries per level, each with its own id, and the join below finds
        // no pair without one.
        EXPECT_EQ (summaryRows (*summary, juce::String ("select count(*), count(distinct id) from hash") + level), juce::StringArray ("4|4"));
        EXPECT_EQ (summaryRows (*summary, juce::String ("select count(*) from browse left join hash") + level + " h on h.id = browse.id where h.id is null"),
                   juce::StringArray ("0"));
        // Every hash entry points at the group of its own value.
        EXPECT_EQ (summaryRows (*summary, juce::String ("select count(*) from hash") + level + " h join browse b on b.id=h.id join browse" + level
                                     + " g on g.id=h.anID where g.value <> b.value" + level),
                   juce::StringArray ("0"));
    }
}

TEST (QLLibrarySummaries, BrowseOfTheCurrentResultsCoversOnlyThoseRecords)
{
    SmallLibrary f;
    // A temporary table is visible only on the SQLite connection that created it, so it has to be
    // made through the same library object that is passed to the builder.
    f.run ("CREATE TEMPORARY TABLE `0f0e0d0c0b0a09080706050403020100` (_tempRecID INTEGER PRIMARY KEY)");
    f.run ("INSERT INTO `0f0e0d0c0b0a09080706050403020100` VALUES (2),(4)");

    auto summary = QLLibrarySummaries::buildBrowseTable (f.library.get(), "Vorlan", 2, "0f0e0d0c0b0a09080706050403020100", { "Category" });
    ASSERT_NE (summary, nullptr);
    // Records 2 and 4 lie in different libraries but share DOORS. With Category as the only field
    // they merge into one group of two.
    EXPECT_EQ (summaryRows (*summary, "select ids, track_count, value0 from browse"), juce::StringArray ("2,4|2|DOORS"));
}

TEST (QLLibrarySummaries, BrowseOfAFieldThatIsNoFacetOrOfTooManyFieldsLeavesEmptyTables)
{
    SmallLibrary f;
    LogCapture log;
    // Mood is a metadata column without a facet table, the second list holds five valid facets and
    // fails only by its length, and the third name contains the character that quotes SQL
    // identifiers.
    const juce::StringArray cases[] = { { "Mood" }, { "Library", "Category", "Manufacturer", "Volume", "Show" }, { "Lib`rary" } };

    for (auto& fields : cases)
    {
        SCOPED_TRACE (fields.joinIntoString (","));
        auto summary = QLLibrarySummaries::buildBrowseTable (f.library.get(), "Vorlan", 5, {}, fields);
        ASSERT_NE (summary, nullptr);
        EXPECT_EQ (summaryRows (*summary, "select count(*) from browse"), juce::StringArray ("0"));
        // The requested fields are still listed, 1, 5 and 1 of them, although no groups were
        // built.
        EXPECT_EQ (summaryRows (*summary, "select count(*) from columns"), juce::StringArray (juce::String (fields.size())));
    }
    EXPECT_EQ (summaryRows (*f.library, "select count(*) from Vorlanmetadata"), juce::StringArray ("5"));
}

TEST (QLLibrarySummaries, LaunchPadsGroupTheWholeLibrary)
{
    SmallLibrary f;
    // The three builders share one signature, so a plain function pointer lets a single loop run
    // them all.
    struct Case { QLLibrarySummaries::SharedDatabase (*build) (QLSQLite*, const juce::String&); const char* sql; juce::StringArray expected; };
    // Manufacturer rows all carry weighting 1, not the 7 and 9 of their facet table, while the
    // other two pads take the library's 5 or 2. The volume pad groups by library and volume, so
    // record 5 without a volume keeps a row of its own. Without a CDTitle facet its title comes
    // from Show, which gives S1 and S2.
    const Case cases[] = {
        { QLLibrarySummaries::buildLaunchPadByManufacturer, "select id, ids, idcount, Manufacturer, weighting from launchPad",
          { "1|1,2|2|M1|1", "3|3,4|2|M2|1", "5|5|1||1" } },
        { QLLibrarySummaries::buildLaunchPadByLibrary, "select id, ids, idcount, Library, weighting from launchPad",
          { "1|1,2,3|3|Lib A|5", "4|4,5|2|Lib B|2" } },
        { QLLibrarySummaries::buildLaunchPadByVolume, "select id, idcount, Library, Volume, weighting, CDTitle, hash from launchPad",
          { "1|2|Lib A|V1|5|S1|p1hash", "3|1|Lib A|V2|5|S2|", "4|1|Lib B|V3|2||", "5|1|Lib B||2||" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sql);
        auto summary = c.build (f.library.get(), "Vorlan");
        ASSERT_NE (summary, nullptr);
        EXPECT_EQ (summaryRows (*summary, c.sql), c.expected);
    }
}

TEST (QLLibrarySummaries, VolumePadTakesItsTitleFromCDTitleWhenTheLibraryHasThatFacet)
{
    SmallLibrary f (true);
    auto summary = QLLibrarySummaries::buildLaunchPadByVolume (f.library.get(), "Vorlan");
    ASSERT_NE (summary, nullptr);
    // Record 3 has a show but no CD title and stays blank. Once the facet exists, Show is not used
    // to fill single gaps.
    EXPECT_EQ (summaryRows (*summary, "select id, CDTitle from launchPad"), juce::StringArray ({ "1|Title One", "3|", "4|", "5|" }));
}

// Unlike the browse builder, which returns null here, the launch pad builders return a database
// with an empty launchPad table, so a caller can query it without a null check.
TEST (QLLibrarySummaries, LaunchPadWithoutLibraryIsAnEmptySummary)
{
    LogCapture log;
    for (auto build : { QLLibrarySummaries::buildLaunchPadByVolume, QLLibrarySummaries::buildLaunchPadByLibrary,
                        QLLibrarySummaries::buildLaunchPadByManufacturer })
    {
        auto summary = build (nullptr, "Vorlan");
        ASSERT_NE (summary, nullptr);
        EXPECT_EQ (summaryRows (*summary, "select count(*) from launchPad"), juce::StringArray ("0"));
    }
}

TEST (QLLibrarySummaries, TagsOfAValueAreTrimmedLowerCasedAndLongerThanOneCharacter)
{
    struct Case { const char* value; juce::StringArray tags; };
    // The bar separates tags except inside double quotes, which stay part of the tag, and ">" does
    // not split. In the first row "a" and the empty piece are too short and the second "Calm" is a
    // duplicate, which leaves calm and dark in order of first appearance.
    const Case cases[] = {
        { "Calm| Dark |a||Calm", { "calm", "dark" } },
        { "\"Rock|Pop\"|X", { "\"rock|pop\"" } },
        { "Ambience>Room|Ambience>Hall", { "ambience>room", "ambience>hall" } },
        { "", {} },
    };
    for (auto& c : cases)
        EXPECT_EQ (QLLibrarySummaries::tagsOfValue (c.value), c.tags) << c.value;
}

TEST (QLLibrarySummaries, MultiTagExportReadsOnlyExistingColumnsAndSkipsOneCharacterTags)
{
    SmallLibrary f;
    const juce::StringArray columns { "RecID", "Category", "Library", "BPM" };   // no Mood column
    juce::StringArray seenFields;
    std::set<std::tuple<juce::String, juce::String, int>> tags;
    std::vector<double> progress;

    // The first callback turns a record into a dictionary of tag texts, the second receives each
    // single tag and the third the progress. A key such as "_TagsTempo" is reported as family
    // "Tempo", which need not be a column of the library.
    QLLibrarySummaries::exportMultiTags (f.library.get(), "Vorlan", columns, 5,
        [&] (boost::shared_ptr<QLCFDictionary> record)
        {
            seenFields = record->getAllKeys();
            auto result = boost::make_shared<QLCFDictionary>();
            if (record->getString ("Category").isNotEmpty())
                result->setString (record->getString ("Category") + "|x", "_TagsCategory");
            result->setString ("Q|Fast", "_TagsTempo");
            return result;
        },
        [&] (const juce::String& family, const juce::String& tag, int recID) { tags.insert ({ family, tag, recID }); },
        [&] (double p) { progress.push_back (p); });

    // Sorted because the test does not depend on the order in which the dictionary lists its keys.
    seenFields.sort (false);
    EXPECT_EQ (seenFields, juce::StringArray ({ "BPM", "Category", "Library", "RecID" }));
    EXPECT_EQ (tags.count ({ "Category", "doors", 1 }), 1u);
    EXPECT_EQ (tags.count ({ "Category", "x", 1 }), 0u);
    EXPECT_EQ (tags.count ({ "Tempo", "fast", 5 }), 1u);
    // One "doors" from record 1 and one "fast" from each of the five records make 6; "x" and "Q"
    // are dropped for their length.
    EXPECT_EQ (tags.size(), 6u);
    ASSERT_EQ (progress.size(), 5u);
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);
}

TEST (QLLibrarySummaries, MultiTagExportThroughTheMakeTagsScript)
{
    SmallLibrary f;
    TempFolder scripts;
    // Mood is empty in four of the records and joining nil to a string is an error in Lua, hence
    // the "or ''". buildTag is not defined in this script, so the exporter has to supply it, and
    // it turns the comma list into separate tags.
    scripts.child ("maketags.lua").replaceWithText (
        "function maketags (record)\n"
        "  return { _TagsMood = (record.Mood or '') .. '|a|' .. buildTag('quiet, z'), _TagsLibrary = 'Lib' }\n"
        "end\n");

    std::set<std::tuple<juce::String, juce::String, int>> tags;
    // The last argument is the folder in which maketags.lua is looked up, and the empty one before
    // it leaves out the progress callback.
    QLLibrarySummaries::exportMultiTagsWithScript (f.library.get(), "Vorlan", { "RecID", "Mood", "Library" }, 5,
        [&] (const juce::String& family, const juce::String& tag, int recID) { tags.insert ({ family, tag, recID }); },
        {}, scripts.get());

    EXPECT_EQ (tags.count ({ "Mood", "calm", 1 }), 1u);
    EXPECT_EQ (tags.count ({ "Mood", "quiet", 3 }), 1u);
    EXPECT_EQ (tags.count ({ "Library", "lib", 5 }), 1u);
    for (auto& tag : tags)
        EXPECT_GT (std::get<1> (tag).length(), 1) << std::get<1> (tag);
    EXPECT_EQ (tags.size(), 11u);   // calm once, quiet and lib for all five records
}

TEST (QLLibrarySummaries, MultiTagExportOfALibraryWithoutTagFieldsStillVisitsEveryRecord)
{
    SmallLibrary f;
    int records = 0;
    // The callback may return null for a record without tags and progress may be left empty;
    // neither ends the walk early.
    QLLibrarySummaries::exportMultiTags (f.library.get(), "Vorlan", { "RecID" }, 5,
        [&] (boost::shared_ptr<QLCFDictionary> record) { ++records; EXPECT_GT (record->getInt ("RecID"), 0); return nullptr; },
        [] (const juce::String&, const juce::String&, int) {}, {});
    EXPECT_EQ (records, 5);
}
