#include "LibraryTestSupport.h"

#include <atomic>
#include <mutex>

using qltest::LibraryFixture;

namespace
{
/** What a background read handed back, and whether it has. */
struct BackgroundAnswer
{
    std::mutex lock;
    std::atomic<int> answers { 0 };
    boost::shared_ptr<juce::StringArray> values;
    int count = -1;

    std::function<void (boost::shared_ptr<juce::StringArray>)> valuesTaker()
    {
        return [this] (boost::shared_ptr<juce::StringArray> v)
        {
            const std::lock_guard<std::mutex> sl (lock);
            values = std::move (v);
            ++answers;
        };
    }

    std::function<void (int)> countTaker()
    {
        return [this] (int c)
        {
            const std::lock_guard<std::mutex> sl (lock);
            count = c;
            ++answers;
        };
    }

    bool arrived (int expected = 1) { return qltest::waitUntil ([&] { return answers.load() >= expected; }); }
};

struct LibraryBackgroundReads : LibraryFixture
{
    /** Records written straight into the table, several thousand at a time: the ids run from 1
        with a gap of 5,000 after the first half, Keywords holds one of `kinds` texts (none for
        every seventh record) and Pathname one of 40 folders. */
    void fill (int records, int kinds)
    {
        auto db = controller->getDatabase();
        ASSERT_NE (db, nullptr);
        db->beginTransaction();
        auto insert = db->prepare ("INSERT INTO Vorlanmetadata (recid, FilePath, Keywords) VALUES (?1, ?2, ?3)");
        ASSERT_NE (insert, nullptr);

        for (int i = 0; i < records; ++i)
        {
            const int id = i < records / 2 ? i + 1 : i + 5001;
            insert->bindInt (1, id);
            insert->bindString (2, "/Sounds/Folder" + juce::String (i % 40) + "/take" + juce::String (i) + ".wav");

            if (i % 7 == 0)
                insert->bind (3, SQLiteNull());
            else
                insert->bindString (3, "kind " + juce::String (i % kinds));

            ASSERT_TRUE (insert->run());
        }

        db->endTransaction();
    }
};

TEST_F (LibraryBackgroundReads, DistinctValuesAndTheCountMatchTheDirectReadsAcrossManySteps)
{
    create();
    fill (20000, 300);

    // Keywords has no facet table: its read walks the records in steps, across the id gap.
    for (const auto* field : { "Keywords", "keywords", "Category", "FilePath" })
    {
        BackgroundAnswer answer;
        controller->readDistinctValuesInBackground (field, answer.valuesTaker());
        ASSERT_TRUE (answer.arrived()) << field;
        const auto direct = controller->getDistinctValues (field, {}, {});

        if (direct == nullptr)
        {
            EXPECT_EQ (answer.values, nullptr) << field;
            continue;
        }

        ASSERT_NE (answer.values, nullptr) << field;
        EXPECT_EQ (*answer.values, *direct) << field;
    }

    BackgroundAnswer keywords;
    controller->readDistinctValuesInBackground ("Keywords", keywords.valuesTaker());
    ASSERT_TRUE (keywords.arrived());
    ASSERT_NE (keywords.values, nullptr);
    EXPECT_EQ (keywords.values->size(), 301);   // the missing value and the 300 texts
    EXPECT_EQ ((*keywords.values)[1], "kind 0");

    BackgroundAnswer unknown;
    controller->readDistinctValuesInBackground ("Nope` from Vorlanmetadata --", unknown.valuesTaker());
    ASSERT_TRUE (unknown.arrived());
    EXPECT_EQ (unknown.values, nullptr);

    BackgroundAnswer count;
    controller->readTotalRecordCountInBackground (count.countTaker());
    ASSERT_TRUE (count.arrived());
    EXPECT_EQ (count.count, 20000);
    EXPECT_EQ (count.count, controller->getTotalRecordCount());
}

TEST_F (LibraryBackgroundReads, WritesAndSchemaChangesRightAfterOpeningAreNotRefused)
{
    create();
    fill (20000, 5000);
    ASSERT_TRUE (controller->selectDatabase ("Effects").wasOk());

    // The reads are under way while the library's own connection adds columns, a facet table and
    // a record: none of it may find the file busy.
    BackgroundAnswer answer;
    controller->readDistinctValuesInBackground ("Keywords", answer.valuesTaker());
    controller->readTotalRecordCountInBackground (answer.countTaker());
    controller->addSpotColumns();
    const int added = add ("/Sounds/late.wav", { { "Keywords", "late" } });
    EXPECT_GT (added, 0);

    auto columns = controller->getColumnNames();
    ASSERT_NE (columns, nullptr);

    for (const auto* column : { "UUID", "spotUUID", "SuperNote", "SpottingFolderPath" })
        EXPECT_TRUE (columns->contains (column)) << column;

    EXPECT_TRUE (controller->getFacetTableNames()->contains ("SpottingFolderPath"));

    ASSERT_TRUE (answer.arrived (2));
    ASSERT_NE (answer.values, nullptr);
    EXPECT_TRUE (answer.count == 20000 || answer.count == 20001) << answer.count;

    // A read after the changes sees them.
    BackgroundAnswer after;
    controller->readDistinctValuesInBackground ("SuperNote", after.valuesTaker());
    controller->readTotalRecordCountInBackground (after.countTaker());
    ASSERT_TRUE (after.arrived (2));
    const auto direct = controller->getDistinctValues ("SuperNote", {}, {});
    ASSERT_NE (after.values, nullptr);
    ASSERT_NE (direct, nullptr);
    EXPECT_EQ (*after.values, *direct);
    EXPECT_EQ (after.count, 20001);
}

TEST_F (LibraryBackgroundReads, LibrariesAreOpenedCreatedAndWrittenWhileTheCheckAfterOpeningRuns)
{
    create();
    fill (20000, 5000);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        // Opening starts the check of the whole file on a connection of its own.
        ASSERT_TRUE (controller->selectDatabase ("Effects").wasOk());

        // Another controller of the program opens the same file and writes into it, and makes a
        // new library, while the check reads.
        QLSQLiteController other;
        ASSERT_TRUE (other.selectDatabase ("Effects").wasOk());
        auto otherRecord = record ({});
        otherRecord->setString ("/Sounds/other" + juce::String (round) + ".wav", "FilePath");
        EXPECT_GT (other.addRecord (otherRecord, true, 0, false), 0);
        const auto made = other.createDatabase ("Second" + juce::String (round), "min", false);
        EXPECT_TRUE (made.wasOk()) << made.getErrorMessage();
        EXPECT_GT (add ("/Sounds/late" + juce::String (round) + ".wav", { { "Keywords", "late" } }), 0);
    }
    EXPECT_EQ (controller->getTotalRecordCount(), 20006);
}

TEST_F (LibraryBackgroundReads, TheBackgroundConnectionDoesNotMapTheLibraryASecondTime)
{
    create();
    fill (2000, 500);
    ASSERT_TRUE (controller->selectDatabase ("Effects").wasOk());
    BackgroundAnswer count;
    controller->readTotalRecordCountInBackground (count.countTaker());
    ASSERT_TRUE (count.arrived());
    EXPECT_EQ (count.count, controller->getTotalRecordCount());

    juce::StringArray maps;
    maps.addLines (juce::File ("/proc/self/maps").loadFileAsString());
    int mappings = 0;
    for (const auto& line : maps)
        mappings += line.endsWith (libraryFile ("Effects").getFullPathName()) ? 1 : 0;
    EXPECT_EQ (mappings, 1);
}

TEST_F (LibraryBackgroundReads, ReadsOfALibraryLeftOrClosedAreDroppedAndALibraryInMemoryAnswersAtOnce)
{
    create();
    fill (20000, 5000);

    BackgroundAnswer dropped;

    for (int i = 0; i < 20; ++i)
        controller->readDistinctValuesInBackground ("Keywords", dropped.valuesTaker());

    // Opening another library ends the reads of this one: none answers once it is open, not even
    // after a read of the new library has.
    create ("Other");
    const int answeredBefore = dropped.answers.load();
    EXPECT_LT (answeredBefore, 20);

    BackgroundAnswer other;
    controller->readTotalRecordCountInBackground (other.countTaker());
    ASSERT_TRUE (other.arrived());
    EXPECT_EQ (other.count, 0);
    EXPECT_EQ (dropped.answers.load(), answeredBefore);

    // Nor once the controller has gone.
    for (int i = 0; i < 20; ++i)
        controller->readDistinctValuesInBackground ("Keywords", dropped.valuesTaker());
    controller.reset();
    const int answeredAtClose = dropped.answers.load();
    controller = std::make_unique<QLSQLiteController>();
    ASSERT_TRUE (controller->selectDatabase ("Other").wasOk());
    BackgroundAnswer reopened;
    controller->readTotalRecordCountInBackground (reopened.countTaker());
    ASSERT_TRUE (reopened.arrived());
    EXPECT_EQ (dropped.answers.load(), answeredAtClose);

    ASSERT_TRUE (controller->createDatabase ("Scratch", "", true).wasOk());
    add ("/Sounds/a.wav", { { "Keywords", "one" } });
    BackgroundAnswer inMemory;
    controller->readDistinctValuesInBackground ("Keywords", inMemory.valuesTaker());
    EXPECT_EQ (inMemory.answers.load(), 1);
    ASSERT_NE (inMemory.values, nullptr);
    EXPECT_EQ (*inMemory.values, juce::StringArray ("one"));
}
}
