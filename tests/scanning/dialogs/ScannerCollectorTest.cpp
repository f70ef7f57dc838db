#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/dialogs/QLScannerCollector.h"

#include <boost/make_shared.hpp>

#include <random>

// A folder's records leave its collector in natural order as soon as the files before them are
// read, whatever order the pool threads finish in, so a scan holds only the records of the files
// being read rather than those of the whole folder.
TEST (ScannerCollector, RecordsOfExpectedPathsLeaveInNaturalOrderPartByPartAsTheirTurnComes)
{
    std::vector<juce::String> parts;   // the paths of each part, joined
    std::vector<juce::String> released;
    size_t largestHeld = 0;
    {
        QLScannerCollector::Handle collector;
        collector = QLScannerCollector::makeShared (
            [&released] (QLScannerCollector::RecordMap&& records)
            {
                for (auto& entry : records)
                    released.push_back (entry.first);
            },
            [&parts] (QLScannerCollector::RecordMap&& part)
            {
                juce::StringArray paths;
                for (auto& entry : part)
                    paths.add (entry.first);
                parts.push_back (paths.joinIntoString (","));
            });

        // 1,000 files in natural order (take2 before take10); every 7th gives no record.
        std::vector<juce::String> paths;
        for (int i = 1; i <= 1000; ++i)
            paths.push_back ("/sounds/take" + juce::String (i) + ".wav");
        for (auto& path : paths)
            collector->expect (path);

        // Finished out of order, as by a pool of threads: each within a few places of its turn.
        std::vector<size_t> order (paths.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::mt19937 random (7);
        for (size_t i = 0; i + 8 < order.size(); i += 8)
            std::shuffle (order.begin() + (long) i, order.begin() + (long) i + 8, random);

        for (auto i : order)
        {
            if (i % 7 == 0)
                collector->settle (paths[i]);
            else
                collector->add (paths[i], boost::make_shared<QLCFDictionary>(), "");
            largestHeld = std::max (largestHeld, (size_t) collector->count());
        }
    }

    // Full parts of 64 in natural order while the folder was read; the rest at the end.
    ASSERT_GE (parts.size(), 12u);
    juce::StringArray written;
    for (auto& part : parts)
        written.addTokens (part, ",", {});
    for (auto& path : released)
        written.add (path);
    ASSERT_EQ (written.size(), 1000 - 143);
    for (int i = 1; i < written.size(); ++i)
        EXPECT_LT (naturalCompare (written[i - 1], written[i]), 0) << written[i - 1] << " before " << written[i];
    EXPECT_LT (largestHeld, 2 * QLScannerCollector::partSize) << "the collector held the folder's records";
}

TEST (ScannerCollector, RecordsOfPathsNotExpectedAndOfAPathAddedAgainLeaveAtTheEnd)
{
    QLScannerCollector::RecordMap released;
    int partsSeen = 0;
    {
        auto collector = QLScannerCollector::makeShared ([&released] (QLScannerCollector::RecordMap&& records) { released = records; },
                                                         [&partsSeen] (QLScannerCollector::RecordMap&&) { ++partsSeen; });
        collector->expect ("/a/one.wav");
        collector->add ("/a/chosen.wav", boost::make_shared<QLCFDictionary>(), "/Volumes/A/chosen.wav");
        auto first = boost::make_shared<QLCFDictionary>(), second = boost::make_shared<QLCFDictionary>();
        first->setString ("first", "Description");
        second->setString ("second", "Description");
        collector->add ("/a/one.wav", first, "");
        collector->add ("/a/one.wav", second, "");
        collector->settle ("/a/never expected.wav");
    }
    EXPECT_EQ (partsSeen, 0);
    ASSERT_EQ (released.size(), 2u);
    EXPECT_EQ (released["/a/chosen.wav"].libraryPath, "/Volumes/A/chosen.wav");
    EXPECT_EQ (released["/a/one.wav"].record->getString ("Description"), "second");
}
