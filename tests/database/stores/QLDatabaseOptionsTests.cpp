/*
 * Checks the lists of marked and played records that are kept for each library in one SQLite file,
 * as a pair of tables named after the library. createTables() makes a library the current one, and
 * the calls that mark, play, list or empty act on that library until the next createTables(). A
 * second connection reads the rows directly where the store's own answers are not enough. With no
 * current library, or no open file, changes are dropped and the lists come back empty.
 */
#include "StoreTestSupport.h"

#include "database/stores/QLDatabaseOptions.h"

using namespace qltest;

namespace
{
// The order of the members matters: the file path needs the folder and the store needs the path.
// Destruction runs backwards, so the store goes before its folder does.
struct OptionsFixture
{
    TempFolder folder;
    juce::File file { folder.child ("dboptions.sqlite") };
    QLDatabaseOptions store { file };
};

// Makes a null list look like an empty one, so a test that cares about the difference has to check
// the pointer itself.
std::vector<int> idsOf (const QLDatabaseOptions::SharedIds& ids)  { return ids != nullptr ? *ids : std::vector<int>(); }
}

TEST (QLDatabaseOptions, NewStoreHasSchemaRowOfVersionZero)
{
    OptionsFixture f;
    StoreReader reader (f.file);

    EXPECT_EQ (reader.scalar ("select count(*) from `schema`"), "1");
    EXPECT_EQ (reader.scalar ("select `schema` || ',' || `version` from `schema`"), "Quillon Razi,0");
}

TEST (QLDatabaseOptions, MarkTwiceKeepsOneRowAndToggleRemovesIt)
{
    OptionsFixture f;
    f.store.createTables ("Effects");

    f.store.mark (5);
    f.store.mark (5);
    EXPECT_EQ (f.store.getMarkCount(), 1);
    EXPECT_TRUE (f.store.isMarked (5));
    EXPECT_TRUE (f.store.hasMarks());

    // Toggling works both ways: it removes the mark of a marked record, and the second call below
    // sets it again.
    f.store.toggleMark (5);
    EXPECT_FALSE (f.store.isMarked (5));
    EXPECT_EQ (f.store.getMarkCount(), 0);

    f.store.toggleMark (5);
    EXPECT_EQ (idsOf (f.store.getMarkedIDs()), std::vector<int> ({ 5 }));
}

TEST (QLDatabaseOptions, PlayTwiceKeepsOneRowWithTheLaterStampAndListsOldestFirst)
{
    OptionsFixture f;
    f.store.createTables ("Effects");
    StoreReader reader (f.file);

    f.store.addPlay (7);
    const auto firstStamp = reader.scalar ("select playStamp from Play_Effects where id=7").getLargeIntValue();
    // The pauses keep the stamps apart. With equal stamps the later play of 7 would not compare as
    // greater, and the order of the list would be open.
    juce::Thread::sleep (5);
    f.store.addPlay (3);
    juce::Thread::sleep (5);
    f.store.addPlay (7);

    EXPECT_EQ (f.store.getPlayCount(), 2);
    EXPECT_GT (reader.scalar ("select playStamp from Play_Effects where id=7").getLargeIntValue(), firstStamp);
    // 7 was played first but again after 3, and its one row carries the later stamp, so it now
    // comes last.
    EXPECT_EQ (idsOf (f.store.getPlayedIDs()), std::vector<int> ({ 3, 7 }));
    EXPECT_TRUE (f.store.isPlayed (7));
    EXPECT_TRUE (f.store.isPlayed (3));
    EXPECT_FALSE (f.store.isPlayed (4));

    f.store.forgetRecord (7);
    EXPECT_FALSE (f.store.isPlayed (7));
    EXPECT_EQ (idsOf (f.store.getPlayedIDs()), std::vector<int> ({ 3 }));
}

// Both records start out marked and played. Each then loses one of the two, which shows that the
// lists do not touch each other.
TEST (QLDatabaseOptions, UnmarkAndRemovePlayForgetOnlyThatRecord)
{
    OptionsFixture f;
    f.store.createTables ("Effects");
    for (int id : { 1, 2 })
    {
        f.store.mark (id);
        f.store.addPlay (id);
    }

    f.store.unmark (1);
    f.store.removePlay (2);
    EXPECT_EQ (idsOf (f.store.getMarkedIDs()), std::vector<int> ({ 2 }));
    EXPECT_EQ (idsOf (f.store.getPlayedIDs()), std::vector<int> ({ 1 }));
}

TEST (QLDatabaseOptions, LibraryNamesWithBlanksAndQuotesStayOneTableName)
{
    // Each name must name its own pair of tables and never break or change the statements.
    const char* const names[] = { "Sound Effects", "Bob`s FX", "The \"Best\" FX", "x`; DROP TABLE `schema" };

    OptionsFixture f;
    // Each library gets its own ID, so a table shared by two names would show: the second round
    // must list just 2, not 1 and 2.
    int id = 1;
    for (auto* name : names)
    {
        SCOPED_TRACE (name);
        f.store.createTables (name);
        f.store.mark (id);
        f.store.addPlay (id);
        EXPECT_TRUE (f.store.isMarked (id));
        EXPECT_TRUE (f.store.isPlayed (id));
        EXPECT_EQ (idsOf (f.store.getMarkedIDs()), std::vector<int> ({ id }));
        EXPECT_TRUE (f.store.getTableNames().contains ("Mark_" + juce::String (name)));
        ++id;
    }

    // The last name tries to close the quotes and drop this table, which has to be still there.
    EXPECT_TRUE (f.store.getTableNames().contains ("schema"));

    f.store.dropTables();
    EXPECT_EQ (f.store.getMarkCount(), 0);
    EXPECT_TRUE (f.store.getTableNames().contains ("Play_x`; DROP TABLE `schema"));
}

TEST (QLDatabaseOptions, SwitchingLibrariesKeepsTheFirstLibrarysLists)
{
    OptionsFixture f;
    f.store.createTables ("One");
    f.store.mark (1);
    f.store.createTables ("Two");
    EXPECT_FALSE (f.store.isMarked (1));
    f.store.mark (2);

    // Calling createTables() for a library that already has its tables just switches to it; the
    // rows stay.
    f.store.createTables ("One");
    EXPECT_EQ (idsOf (f.store.getMarkedIDs()), std::vector<int> ({ 1 }));
}

// Despite its name, dropTables() leaves the current library usable: a play can be added right
// after it without another createTables().
TEST (QLDatabaseOptions, DropTablesEmptiesBothListsAndKeepsTheTables)
{
    OptionsFixture f;
    f.store.createTables ("Effects");
    f.store.mark (1);
    f.store.addPlay (2);

    f.store.dropTables();

    EXPECT_FALSE (f.store.hasMarks());
    EXPECT_FALSE (f.store.hasAnyPlays());
    f.store.addPlay (4);
    EXPECT_TRUE (f.store.isPlayed (4));
}

TEST (QLDatabaseOptions, LaunchClearingDropsTheChosenTablesOfEveryLibrary)
{
    struct Case { bool plays, marks; int playTables, markTables; };
    // Two libraries have one table of each kind, so a chosen kind goes from 2 to 0 and the other
    // stays at 2. Here the tables themselves disappear, not just their rows.
    const Case cases[] = { { true, false, 0, 2 }, { false, true, 2, 0 }, { true, true, 0, 0 }, { false, false, 2, 2 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.plays) + "/" + juce::String ((int) c.marks));
        // Every case needs a new store, since the tables cleared by one would be missing from the
        // counts of the next.
        OptionsFixture f;
        for (auto* name : { "A lib", "B" })
        {
            f.store.createTables (name);
            f.store.mark (1);
            f.store.addPlay (1);
        }

        f.store.clearHistoriesOfAllLibraries (c.plays, c.marks);

        int plays = 0, marks = 0;
        for (auto& table : f.store.getTableNames())
        {
            plays += table.startsWith ("Play_") ? 1 : 0;
            marks += table.startsWith ("Mark_") ? 1 : 0;
        }
        EXPECT_EQ (plays, c.playTables);
        EXPECT_EQ (marks, c.markTables);
    }
}

TEST (QLDatabaseOptions, WithoutCurrentLibraryListOperationsDoNothing)
{
    OptionsFixture f;
    f.store.mark (3);
    f.store.addPlay (3);

    EXPECT_FALSE (f.store.isMarked (3));
    EXPECT_FALSE (f.store.isPlayed (3));
    EXPECT_EQ (f.store.getMarkCount(), 0);
    EXPECT_TRUE (idsOf (f.store.getMarkedIDs()).empty());
    // The calls above must not have created tables under an empty library name either.
    EXPECT_EQ (f.store.getTableNames(), juce::StringArray ("schema"));
}

TEST (QLDatabaseOptions, UnopenableStoreMakesEveryOperationANoOp)
{
    TempFolder folder;
    LogCapture log;
    QLDatabaseOptions store (unopenableStoreFile (folder, "dboptions.sqlite"));
    EXPECT_FALSE (store.isConnected());

    store.createTables ("Effects");
    store.mark (1);
    store.toggleMark (2);
    store.addPlay (1);
    store.dropTables();
    store.dropTable ("Mark_Effects");
    store.clearHistoriesOfAllLibraries (true, true);

    EXPECT_FALSE (store.isMarked (1));
    EXPECT_FALSE (store.isPlayed (1));
    EXPECT_EQ (store.getMarkCount(), 0);
    EXPECT_EQ (store.getPlayCount(), 0);
    // The list is empty but not null even when the store never opened, so the result can be used
    // without a check, as the next line does.
    EXPECT_NE (store.getMarkedIDs(), nullptr);
    EXPECT_TRUE (store.getPlayedIDs()->empty());
    EXPECT_TRUE (store.getTableNames().isEmpty());
}
