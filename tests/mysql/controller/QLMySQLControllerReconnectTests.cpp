#include "../MySQLOwnServer.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <thread>

#include <unistd.h>

// A server that goes away in the middle of an import: a test starts a MariaDB of its own (as
// tests/common/mariadb-test-server.sh does for the run), so that it can stop, restart and kill
// it. What the server holds afterwards is counted by the mysql client.

namespace
{
/** The i-th record of the import: two facets and two tags, each derived from i (kept in
    Description), so that the client can tell every link is the record's own. */
QLDatabaseController::Record importedRecord (int i)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/import/folder" + juce::String (i % 50) + "/sound" + juce::String (i) + ".wav", "FilePath");
    record->setString ("sound" + juce::String (i) + ".wav", "Filename");
    record->setString ("/import/folder" + juce::String (i % 50), "Pathname");
    record->setString (juce::String (i), "Description");
    record->setString ("Library " + juce::String (i % 7), "Library");
    record->setString ("Category " + juce::String (i % 11), "Category");
    record->setString ("tag" + juce::String (i % 13) + "|group" + juce::String (i % 5), "_TagsCategory");
    return record;
}

struct MySQLReconnect : public ::testing::Test, public qltest::OwnServerLibrary
{
    static constexpr int recordCount = 10000;

    std::atomic<int> imported { 0 }, written { 0 };
    std::atomic<bool> importDone { false };
    std::unique_ptr<std::thread> importer;

    MySQLReconnect() : OwnServerLibrary ("reconnect", {}) {}

    ~MySQLReconnect() override
    {
        if (importer != nullptr)
            importer->join();
    }

    /** Imports the records on a thread of its own, as the scanner's adder does. */
    void startImport (int count)
    {
        importer = std::make_unique<std::thread> ([this, count]
        {
            for (int i = 0; i < count; ++i)
            {
                if (controller->addRecord (importedRecord (i), false, 0, false) > 0)
                    ++written;
                ++imported;
            }
            importDone = true;
        });
    }

    /** Records whose facet links or tag links are missing or not their own: none may be. */
    juce::String halfRecords()
    {
        return client ("use reconnect; select"
                       " (select count(*) from metadata m where m._LibraryLink = 0 or m._CategoryLink = 0),"
                       " (select count(*) from metadata m left join rdb_Library l on l.RecID = m._LibraryLink"
                       "   where l.Library is null or l.Library <> concat('Library ', cast(m.Description as unsigned) % 7)),"
                       " (select count(*) from metadata m left join rdb_Category c on c.RecID = m._CategoryLink"
                       "   where c.Category is null or c.Category <> concat('Category ', cast(m.Description as unsigned) % 11)),"
                       " (select count(*) from metadata m where (select count(*) from multitagshash h where h.ids = m.RecID) <> 2),"
                       " (select count(*) from metadata m join multitagshash h on h.ids = m.RecID join multitags t on t.RecID = h.id"
                       "   where t.tag_name not in (concat('tag', cast(m.Description as unsigned) % 13), concat('group', cast(m.Description as unsigned) % 5)))");
    }
};

TEST_F (MySQLReconnect, AServerRestartedDuringAnImportLeavesEveryRecordWholeWithStatementsOfTheNewSession)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    controller->setReconnectWindow (120000);

    startImport (recordCount);
    ASSERT_TRUE (qltest::waitUntil ([this] { return imported >= 3000; }, 120.0));
    ASSERT_TRUE (server.stop());
    ASSERT_TRUE (server.start());

    ASSERT_TRUE (qltest::waitUntil ([this] { return importDone.load(); }, 300.0));
    EXPECT_EQ (written.load(), recordCount);
    EXPECT_TRUE (log.contains ("new server session"));

    EXPECT_EQ (client ("select count(*) from reconnect.metadata"), juce::String (recordCount));
    EXPECT_EQ (halfRecords(), "0|0|0|0|0");

    // The program reads them again, through statements of the new session.
    int readable = 0;
    for (int id = 1; id <= recordCount + 10; ++id)
        if (auto record = controller->getMetadataForRecID (id, true, true))
            readable += record->getString ("FilePath").isNotEmpty() ? 1 : 0;
    EXPECT_EQ (readable, recordCount);
    EXPECT_TRUE (errorsShown.isEmpty()) << errorsShown.joinIntoString ("\n");
}

TEST_F (MySQLReconnect, AKilledServerEndsTheImportSoonWithTheErrorShownAndLeavesNoHalfRecord)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    qltest::LogCapture log;
    controller->setReconnectWindow (2000);

    startImport (recordCount);
    ASSERT_TRUE (qltest::waitUntil ([this] { return imported >= 3000; }, 120.0));
    server.kill();
    const auto killedAt = juce::Time::getMillisecondCounterHiRes();

    // Bounded: the window, then every further record refused without a word to the server.
    ASSERT_TRUE (qltest::waitUntil ([this] { return importDone.load(); }, 120.0));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - killedAt, 60000.0);
    EXPECT_LT (written.load(), recordCount);
    EXPECT_TRUE (controller->isServerUnreachable());
    ASSERT_TRUE (qltest::waitUntil ([this] { return ! errorsShown.isEmpty(); }));
    EXPECT_TRUE (errorsShown[0].startsWith ("Error Number:")) << errorsShown[0];
    EXPECT_EQ (errorsShown.size(), 1) << errorsShown.joinIntoString ("\n");
    EXPECT_LT (log.lines().size(), 500) << "a log line per refused record";

    // Back again: the next import finds the server, clears what the cut-off write left, and
    // writes.
    ASSERT_TRUE (server.start());
    ASSERT_TRUE (qltest::waitUntil ([this]
    {
        return controller->addRecord (importedRecord (recordCount), false, 0, false) > 0;
    })) << log.lines().joinIntoString ("\n").getLastCharacters (4000);
    EXPECT_FALSE (controller->isServerUnreachable());

    const auto stored = client ("select count(*) from reconnect.metadata").getIntValue();
    EXPECT_EQ (stored, written.load() + 1);
    EXPECT_EQ (halfRecords(), "0|0|0|0|0");
}
}
