#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/services/QLMetrics.h"
#include "network/services/QLUsageMetrics.h"
#include "network/services/QLUserPerms.h"

#include <boost/make_shared.hpp>

#include <thread>

namespace
{
juce::String scalarOf (const juce::File& file, const juce::String& sql)
{
    QLSQLite store;
    if (store.open (file.getFullPathName(), false).isNotEmpty())
        return "<closed>";

    auto statement = store.prepare (sql);
    if (statement == nullptr)
        return "<no statement>";

    statement->execute();
    auto row = statement->fetchRow();
    return row.empty() ? juce::String ("<no row>") : sqliteRowGetString (row, 0);
}
}

TEST (QLMetrics, TwoThreadsAskingAtOnceGetOneStoreMadeOnce)
{
    qltest::TempFolder folder;
    QLMetrics::deleteInstance();
    QLMetrics::setStoreFileOverride (folder.child ("metrics.sqlite"));
    const int before = QLMetrics::getConstructionCount();

    std::atomic<bool> go { false };
    QLMetrics* seen[2] = {};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread ([&, i] { while (! go) {} seen[i] = QLMetrics::getInstance(); });

    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (QLMetrics::getConstructionCount() - before, 1);
    EXPECT_TRUE (seen[0]->isOpen());

    QLMetrics::deleteInstance();
    QLMetrics::setStoreFileOverride ({});
}

TEST (QLMetrics, SearchesAreLoggedUnlessTheTextIsEmpty)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("metrics.sqlite");
    {
        QLMetrics store (file);
        store.logSearch ("door", 12, true);
        store.logSearch ("", 3, false);
        store.logTransfer ("/sounds/door.wav", "/xfer");
    }

    EXPECT_EQ (scalarOf (file, "SELECT search || ',' || total || ',' || locked FROM log_searches"), "door,12,1");
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM log_searches"), "1");
    EXPECT_EQ (scalarOf (file, "SELECT source FROM log_transfers"), "/sounds/door.wav");
}

TEST (QLMetrics, FileTransfersAreRowsAndOnlyMainStemsReachTheSignal)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("metrics.sqlite");
    juce::StringArray signalled;
    {
        QLMetrics store (file);
        auto connection = store.fileTransferred.connect (
            [&signalled] (const juce::String& umid, const juce::File& destination, const juce::String& name, bool,
                          boost::shared_ptr<QLCFDictionary>)
            { signalled.add (umid + " " + destination.getFileName() + " " + name); });

        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("Door Slam.L.wav", "Filename");
        record->setString ("db-1", "_XferDBUUID");
        record->setInt (42, "_XferRecID");
        store.logFileTransfer ("Door Slam.L.wav", "/xfer/Door Slam.L.wav", "u1", true, record);
        store.logFileTransfer ("Door Slam.R.wav", "/xfer/Door Slam.R.wav", "u1", false, {});
    }

    EXPECT_EQ (signalled, juce::StringArray ("u1 Door Slam.L.wav Door Slam.L.wav"));
    EXPECT_EQ (scalarOf (file, "SELECT group_concat (main_stem || mac_path || hidden || ifnull (dbuuid, '-') || dbrecid "
                               "|| (dest_metadata IS NULL), ',') FROM log_filetransfer ORDER BY log_id"),
               "100db-1420,000-01");
    EXPECT_TRUE (scalarOf (file, "SELECT dest_metadata FROM log_filetransfer WHERE main_stem = 1").startsWith ("<MAGIC"));
    EXPECT_EQ (scalarOf (file, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'log_filetransfer'"), "4");
}

TEST (QLUsageMetrics, EventsAreRowsUntilTheQueueCloses)
{
    qltest::TempFolder folder;
    QLUsageMetrics metrics (folder.get());
    metrics.logEvent ("x", 2);
    metrics.close();
    metrics.logEvent ({}, 3);

    EXPECT_EQ (scalarOf (metrics.getFile(), "SELECT group_concat (value || ':' || type) FROM analytics"), "x:2");

    QLUsageMetrics missing (folder.child ("nowhere"));
    EXPECT_FALSE (missing.isOpen());
    missing.logEvent ("dropped", 2);
}

TEST (QLUserPerms, PermissionsFollowFullAccessRestrictionAndTheTable)
{
    QLUserPerms::resetInstance();
    auto perms = QLUserPerms::getInstance();

    EXPECT_TRUE (perms->checkPermission ("editRecords"));
    EXPECT_FALSE (perms->checkPermission ("librarianAccess"));

    perms->restricted = true;
    EXPECT_FALSE (perms->checkPermission ("editRecords"));

    juce::NamedValueSet table;
    table.set ("editRecords", true);
    perms->setPermissionTable (table);
    EXPECT_TRUE (perms->checkPermission ("editRecords"));
    EXPECT_FALSE (perms->checkPermission ("deleteRecords"));
    EXPECT_FALSE (perms->isAdministrator());

    perms->librarianAccess = true;
    EXPECT_TRUE (perms->checkPermission ("deleteRecords"));
    EXPECT_TRUE (perms->checkPermission ("librarianAccess"));
    EXPECT_TRUE (perms->isAdministrator());

    QLUserPerms::resetInstance();
}
