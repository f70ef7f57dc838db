#include "MySQLRecordTestSupport.h"

namespace
{
struct MySQLImports : public qltest::MySQLRecordsFixture
{
    int added = 0, existingAdded = 0, lastExisting = 0;
    boost::signals2::scoped_connection addedSlot, existingSlot;

    MySQLImports()
    {
        if (problem.isNotEmpty())
            return;
        controller->changeLoggingEnabled = true;
        addedSlot = controller->recordAdded.connect ([this] (int, QLDatabaseController::Record) { ++added; });
        existingSlot = controller->existingRecordAdded.connect ([this] (int id, QLDatabaseController::Record)
        {
            ++existingAdded;
            lastExisting = id;
        });
    }
};

TEST_F (MySQLImports, ModesLeaveCompleteOrAddToTheRecordOfAPath)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    auto first = fileRecord ("/lib/rain.wav", { { "Description", "old" }, { "CreationDate", "2021-03-04 10:20:30" } });
    first->removeValue ("_FilePathHash");
    const auto recID = controller->addRecord (first, true, 0, false);
    ASSERT_GT (recID, 0);
    EXPECT_EQ (added, 1);
    EXPECT_EQ (first->getString ("_FilePathHash"), sha1OfString ("/lib/rain.wav"));
    EXPECT_EQ (first->getString ("ReleaseDate"), "2021-03-04");
    EXPECT_EQ (column (recID, "ReleaseDate"), "2021-03-04");

    // Mode 0: the stored record's id, and nothing written.
    sent.clear();
    EXPECT_EQ (controller->addRecord (fileRecord ("/lib/rain.wav", { { "Description", "new" } }), true, 0, false), recID);
    EXPECT_EQ (countSent ("INSERT"), 0);
    EXPECT_EQ (countSent ("UPDATE"), 0);
    EXPECT_EQ (column (recID, "Description"), "old");

    // Mode 1: an update in which every text column the record lacks becomes empty.
    auto again = fileRecord ("/lib/rain.wav", { { "Library", "Nature" } });
    EXPECT_EQ (controller->addRecord (again, true, 1, false), recID);
    EXPECT_EQ (count ("metadata"), 1);
    EXPECT_EQ (column (recID, "Description"), "");
    EXPECT_EQ (column (recID, "Library"), "Nature");
    EXPECT_TRUE (again->hasKey ("Notes"));
    EXPECT_FALSE (again->hasKey ("ReleaseDate"));
    EXPECT_EQ (existingAdded, 1);
    EXPECT_EQ (lastExisting, recID);
    EXPECT_EQ (added, 1);

    // Mode 2: an update with the fields given.
    EXPECT_EQ (controller->addRecord (fileRecord ("/lib/rain.wav", { { "Description", "two" } }), true, 2, false), recID);
    EXPECT_EQ (column (recID, "Library"), "Nature");
    EXPECT_EQ (column (recID, "Description"), "two");
    EXPECT_EQ (existingAdded, 1);

    // Mode 3 adds a row for the same path without a path hash; the unique hash then lets one
    // such row in, and ignores the next.
    auto copy = fileRecord ("/lib/rain.wav");
    copy->removeValue ("_FilePathHash");
    const auto copyID = controller->addRecord (copy, true, 3, false);
    EXPECT_GT (copyID, recID);
    EXPECT_FALSE (copy->hasKey ("_FilePathHash"));
    EXPECT_EQ (column (copyID, "_FilePathHash"), "");
    auto second = fileRecord ("/lib/rain.wav");
    second->removeValue ("_FilePathHash");
    EXPECT_EQ (controller->addRecord (second, true, 3, false), 0);
    auto hashed = fileRecord ("/lib/other.wav");
    hashed->setString (sha1OfString ("/lib/rain.wav"), "_FilePathHash");
    EXPECT_EQ (controller->addRecord (hashed, true, 3, false), 0);
    EXPECT_EQ (count ("metadata"), 2);
    EXPECT_EQ (added, 2);

    // A record that has a release date keeps it; with the switch off no overview is asked for.
    auto dated = fileRecord ("/lib/dated.wav", { { "ReleaseDate", "2001-02-03" }, { "CreationDate", "2021-03-04 10:20:30" } });
    EXPECT_GT (controller->addRecord (dated, true, 0, false), 0);
    EXPECT_EQ (dated->getString ("ReleaseDate"), "2001-02-03");
    EXPECT_EQ (countSent ("waveform"), 0);
    EXPECT_EQ (countSent ("_WaveformLink"), 0);
}
}
