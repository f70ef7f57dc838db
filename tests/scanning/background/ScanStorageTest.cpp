/*
 * Checks a scan's on-disk record store through a fixture that gives each test a fresh store in a
 * temporary folder. Rows go in through static calls that write to whichever store `current` points
 * to, while reading back goes through the store object itself. A test that replaces its store must
 * therefore publish the new one before it adds rows. Destroying a store deletes its file and sets
 * `current` to null, which the teardown verifies.
 */
#include "QLScopedFileSizeLimit.h"
#include "QLScopedSmallFilesystem.h"
#include "QLTestSupport.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/background/QLScannerDBStorage.h"

#include <boost/make_shared.hpp>

#include <set>

namespace
{
struct ScanStorageTest : public ::testing::Test
{
    qltest::TempFolder folder;
    std::unique_ptr<QLScannerDBStorage> store;

    void SetUp() override
    {
        store = std::make_unique<QLScannerDBStorage> ("uuid-1", folder.child ("Monitor"));
        QLScannerDBStorage::current = store.get();
    }

    void TearDown() override
    {
        store.reset();
        EXPECT_EQ (QLScannerDBStorage::current, nullptr);
    }

    static boost::shared_ptr<juce::MemoryBlock> bsonWith (const juce::String& description)
    {
        // A one-field BSON document, enough for a test to recognise the row by its description
        // when it is read back.
        QLCFDictionary record;
        record.setString (description, "Description");
        // release() gives up the converter's ownership, so the shared pointer becomes the block's
        // only owner.
        return boost::shared_ptr<juce::MemoryBlock> (cfDictionaryToBson (record).release());
    }

    static void add (const juce::String& path, const juce::String& description = "x", juce::int64 recID = -1)
    {
        QLScannerDBStorage::addScanRecord (juce::File (path), bsonWith (description), {}, recID);
    }

    struct Delivery
    {
        float progress;
        juce::String description;
        int recID;
    };

    // Collects the rows in the order of delivery. The callback returns true to keep them coming;
    // false would end the reading early. A null record is noted as "<null>", which keeps it apart
    // from a record whose description is empty.
    std::vector<Delivery> readUnder (juce::StringArray prefixes)
    {
        std::vector<Delivery> got;
        store->getRecordsUnder (boost::make_shared<juce::StringArray> (prefixes),
                                [&] (float progress, boost::shared_ptr<QLCFDictionary> record, int recID)
                                {
                                    got.push_back ({ progress, record != nullptr ? record->getString ("Description") : "<null>", recID });
                                    return true;
                                });
        return got;
    }

    // Writes a tree as one string, each node's name followed by its children in parentheses: a
    // node A with children B and C gives "A(B,C)". Calls itself for the children, so one
    // comparison covers every level and the order of siblings.
    static juce::String describe (const juce::ValueTree& node)
    {
        juce::String text = node["name"].toString();
        if (node.getNumChildren() > 0)
        {
            juce::StringArray children;
            for (auto child : node)
                children.add (describe (child));
            text << "(" << children.joinIntoString (",") << ")";
        }
        return text;
    }
};

TEST_F (ScanStorageTest, AnExistingStoreFileStartsEmptyAndDestroyingTheStoreDeletesIt)
{
    add ("/a/one.wav");
    // Copied out now, because the store that knows the path is gone after the reset below.
    const auto file = store->getFile();
    EXPECT_EQ (file, folder.child ("Monitor/uuid-1.sqlite"));
    store.reset();
    EXPECT_FALSE (file.exists());

    // Leaves unreadable content at the path the next store will use, so opening it succeeds only
    // if the old file is discarded.
    file.replaceWithText ("not a database, left by an earlier run");
    // Not made current: the checks below only read through the object, and the teardown still
    // expects a null pointer.
    store = std::make_unique<QLScannerDBStorage> ("uuid-1", folder.child ("Monitor"));
    ASSERT_TRUE (store->hasDatabase());
    EXPECT_EQ (store->getFolderTree().getNumChildren(), 0);
    EXPECT_TRUE (readUnder ({ "/a" }).empty());
}

TEST_F (ScanStorageTest, FolderTreeHasOneNodePerFolderLevelComparedCaseSensitively)
{
    const auto empty = store->getFolderTree();
    ASSERT_TRUE (empty.isValid());
    EXPECT_EQ (empty.getType().toString(), "1");
    EXPECT_TRUE (empty.hasProperty ("name"));
    EXPECT_EQ (empty.getNumChildren(), 0);

    // Five files in four folders: the two in /A/B must share one node, and Foo and foo must stay
    // two. File names get no node.
    add ("/A/B/1.wav");
    add ("/A/C/2.wav");
    add ("/A/B/3.wav");
    add ("/x/Foo/4.wav");
    add ("/x/foo/5.wav");

    // The outermost node has an empty name too, hence the two opening parentheses in the expected
    // text.
    const auto tree = store->getFolderTree();
    // "/A/B" begins with the separator: the first level is the empty name of the file-system root.
    EXPECT_EQ (describe (tree), "((A(B,C),x(Foo,foo)))");
    EXPECT_EQ (tree.getChild (0).getChild (0).getType().toString(), "1");
}

TEST_F (ScanStorageTest, RecordsAreReadBackInPagesWithProgressEndingAtOne)
{
    auto bson = bsonWith ("r");
    // Ids run from 0 to 12000, one for each row, over three folders; i = 4 becomes /lib/1/f4.wav.
    // A repeated row would raise the call count but not the size of the id set.
    for (int i = 0; i < 12001; ++i)
        QLScannerDBStorage::addScanRecord (juce::File ("/lib/" + juce::String (i % 3) + "/f" + juce::String (i) + ".wav"),
                                           bson, {}, i);

    int calls = 0;
    float last = 0.0f;
    std::set<int> ids;
    store->getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "/lib" }),
                            [&] (float progress, boost::shared_ptr<QLCFDictionary> record, int recID)
                            {
                                ++calls;
                                last = progress;
                                ids.insert (recID);
                                EXPECT_NE (record, nullptr);
                                return true;
                            });
    EXPECT_EQ (calls, 12001);
    EXPECT_EQ (ids.size(), 12001u);   // the three pages neither repeat nor drop a row
    EXPECT_FLOAT_EQ (last, 1.0f);

    // The seventh call returns false, and no eighth may follow.
    calls = 0;
    store->getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "/lib" }),
                            [&] (float, boost::shared_ptr<QLCFDictionary>, int) { return ++calls < 7; });
    EXPECT_EQ (calls, 7);
}

TEST_F (ScanStorageTest, PrefixesMatchWholeFoldersExactlyAndNestedPrefixesDeliverTwice)
{
    add ("/lib/Rain/1.wav", "rain", 1);
    add ("/lib/Rain/Heavy/2.wav", "heavy", 2);
    add ("/lib/Rainforest/3.wav", "forest", 3);
    add ("/lib/rain/4.wav", "lower", 4);
    add ("/lib/R_in/5.wav", "underscore", 5);
    add ("/lib/R%n/6.wav", "percent", 6);

    struct Case { juce::StringArray prefixes; juce::StringArray expected; };
    // Rainforest shares only leading letters with Rain, and rain differs in case. "_" and "%" are
    // wildcards in an SQL LIKE, where R_in would match Rain as well; here they must count as plain
    // characters, so "/lib/R%" names no folder and finds nothing.
    const Case cases[] = {
        { { "/lib/Rain" },               { "rain", "heavy" } },
        { { "/lib/R_in" },               { "underscore" } },
        { { "/lib/R%" },                 {} },
        { { "/lib/Rain/Heavy" },         { "heavy" } },
        { { "/lib/Rain", "/lib/Rain/Heavy" }, { "rain", "heavy", "heavy" } },
    };

    for (auto& c : cases)
    {
        juce::StringArray got;
        for (auto& d : readUnder (c.prefixes))
            got.add (d.description);
        // Both lists are sorted, so the order of delivery plays no part in this check.
        got.sort (false);
        auto expected = c.expected;
        expected.sort (false);
        EXPECT_EQ (got, expected) << c.prefixes.joinIntoString ("+");
    }

    // Row 2 lies under both prefixes, so there are three deliveries, with progress 1/3, 2/3 and 1.
    const auto twice = readUnder ({ "/lib/Rain", "/lib/Rain/Heavy" });
    ASSERT_EQ (twice.size(), 3u);
    EXPECT_FLOAT_EQ (twice.back().progress, 1.0f);   // the total counts the shared row twice
    EXPECT_FLOAT_EQ (twice.front().progress, 1.0f / 3.0f);
}

TEST_F (ScanStorageTest, NullMetadataGivesAnEmptyRecordAndTheFirstRowOfAFileStays)
{
    QLScannerDBStorage::addScanRecord (juce::File ("/n/empty.wav"), nullptr, {}, 9);
    add ("/n/twice.wav", "first", 1);
    add ("/n/twice.wav", "second", 2);

    auto got = readUnder ({ "/n" });
    ASSERT_EQ (got.size(), 2u);
    // Highest id first puts the null record (9) before the duplicate path, whose surviving id
    // tells which of its two rows was kept.
    std::sort (got.begin(), got.end(), [] (auto& a, auto& b) { return a.recID > b.recID; });
    EXPECT_EQ (got[0].description, "<null>");
    EXPECT_EQ (got[0].recID, 9);
    EXPECT_EQ (got[1].description, "first");
    EXPECT_EQ (got[1].recID, 1);
}

TEST_F (ScanStorageTest, WithoutCurrentStoreOrCallbackNothingHappens)
{
    QLScannerDBStorage::current = nullptr;
    add ("/q/1.wav");
    QLScannerDBStorage::addDeletedFile ("/q/2.wav", 2);
    QLScannerDBStorage::current = store.get();
    EXPECT_TRUE (readUnder ({ "/q" }).empty());

    // Opened before the call so that it catches the assertion the empty callback raises.
    qltest::LogCapture log;
    store->getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "/q" }), {});
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST_F (ScanStorageTest, DeletesAndOrphanFoldersAreKeptInTheirTables)
{
    // The same path twice keeps the first id, 7. Each entry reads as path, parent folder and id,
    // joined by "|".
    QLScannerDBStorage::addDeletedFile ("/Volumes/V/a/gone.wav", 7);
    QLScannerDBStorage::addDeletedFile ("/Volumes/V/a/gone.wav", 8);
    EXPECT_EQ (store->getDeletedFiles(), juce::StringArray { "/Volumes/V/a/gone.wav|/Volumes/V/a|7" });

    store->storeOrphanFolders (boost::make_shared<juce::StringArray> (juce::StringArray { "/Volumes/V/old", "/Volumes/V/older" }));
    EXPECT_EQ (store->getStoredOrphanFolders(), (juce::StringArray { "/Volumes/V/old", "/Volumes/V/older" }));
    // Storing replaces the whole list: the shorter one drops "older", and an empty one clears the
    // table.
    store->storeOrphanFolders (boost::make_shared<juce::StringArray> (juce::StringArray { "/Volumes/V/old" }));
    EXPECT_EQ (store->getStoredOrphanFolders(), juce::StringArray { "/Volumes/V/old" });
    store->storeOrphanFolders (boost::make_shared<juce::StringArray>());
    EXPECT_TRUE (store->getStoredOrphanFolders().isEmpty());
}

} // namespace

TEST_F (ScanStorageTest, AStoreThatTakesNoMoreRowsSaysSoOnceAndTheScanIsToldToStop)
{
    // A path stored twice is no failure: the first row stays.
    EXPECT_TRUE (QLScannerDBStorage::addScanRecord (juce::File ("/Vol/a.wav"), bsonWith ("first"), {}, -1));
    EXPECT_TRUE (QLScannerDBStorage::addScanRecord (juce::File ("/Vol/a.wav"), bsonWith ("second"), {}, -1));
    EXPECT_FALSE (store->hasFailed());

    // The store on a disk with room for a few rows (a file-size limit where mounting is refused).
    store.reset();
    const juce::int64 room = 1024 * 1024;
    qltest::ScopedSmallFilesystem disk (room);
    // Declared out here so that a limit, if one is needed, lasts until the end of the test and not
    // just the block that sets it.
    std::unique_ptr<qltest::ScopedFileSizeLimit> limit;
    if (! disk.isMounted())
    {
        limit = std::make_unique<qltest::ScopedFileSizeLimit> (room);
        if (! limit->isSet())
            GTEST_SKIP() << disk.whyNot() << ", and no file-size limit could be set";
    }
    store = std::make_unique<QLScannerDBStorage> ("uuid-full", disk.isMounted() ? disk.getFolder() : folder.child ("Limited"));
    ASSERT_TRUE (store->hasDatabase());
    QLScannerDBStorage::current = store.get();

    qltest::LogCapture log;
    // 8 characters times 4000 is 32,000 bytes a row, so 1 MiB is full after some thirty rows. The
    // bound of 1000 only ends the loop should the limit not work.
    const auto big = bsonWith (juce::String::repeatedString ("thunder ", 4000));
    int stored = 0;
    // The counter in the name makes each path new; a repeated path would return true without using
    // any room.
    while (stored < 1000 && QLScannerDBStorage::addScanRecord (juce::File ("/Vol/f" + juce::String (stored) + ".wav"), big, {}, -1))
        ++stored;
    EXPECT_LT (stored, 1000) << "the disk never filled";
    EXPECT_TRUE (store->hasFailed());
    // After the first failure both kinds of row are refused, so a scan learns of it from whichever
    // call it makes next.
    EXPECT_FALSE (QLScannerDBStorage::addScanRecord (juce::File ("/Vol/later.wav"), big, {}, -1));
    EXPECT_FALSE (QLScannerDBStorage::addDeletedFile ("/Vol/gone.wav", 7));

    // At least three calls were refused by now, yet only one line may name this store's file.
    int said = 0;
    for (auto& line : log.lines())
        said += line.contains ("takes no more rows") && line.contains (store->getFile().getFullPathName()) ? 1 : 0;
    EXPECT_EQ (said, 1) << log.lines().joinIntoString ("\n");
    // Closes the store while the small disk or the limit still stands. Both are locals, gone
    // before the teardown would destroy the store.
    store.reset();
}
