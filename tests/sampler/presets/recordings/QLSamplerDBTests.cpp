/*
 * Checks the recordings store, which keeps an SQLite table and a ValueTree in step. Opening the
 * store creates the tables if needed and loads the newest rows into the tree; afterwards adding,
 * changing or removing a child of the tree changes the table at once. Each child carries its row's
 * id in "recid", which links the two sides and is also the key for a recording's settings. The
 * tests look at the file through a second connection or through the store's own database handle.
 */
#include "../../SamplerTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFDictionary.h"
#include "sampler/presets/recordings/QLSamplerDB.h"

#include <boost/make_shared.hpp>

#include <sqlite3.h>

namespace
{
// Gives the first column of the first row as a number. A statement that cannot be prepared gives
// -1, which no count(*) can equal, so bad SQL fails a test instead of passing as zero rows.
int samplerDBCount (QLSQLite& db, const juce::String& sql)
{
    auto statement = db.prepare (sql);
    return statement != nullptr ? sqliteRowGetInt (statement->executeAndFetchRow(), 0) : -1;
}

class SamplerDBTest : public ::testing::Test
{
protected:
    // Must be the name the store itself uses inside the folder it is given, since the tests open
    // or block the file by it.
    juce::File file() const  { return folder.child ("ferrite.sqlite"); }

    /** Another connection to the store's file, as a second program would have. */
    std::unique_ptr<QLSQLite> peer()
    {
        auto db = std::make_unique<QLSQLite>();
        // open() returns an error text; empty means that it worked.
        EXPECT_TRUE (db->open (file().getFullPathName(), false).isEmpty());
        return db;
    }

    qltest::TempFolder folder;
};

TEST_F (SamplerDBTest, ANewFileGetsItsTablesAndASchemaRowAtVersionZero)
{
    {
        // The inner scope closes the store before the second connection reads the file.
        QLSamplerDB store (folder.get());
        ASSERT_TRUE (store.isOpen());
        EXPECT_EQ (store.getDatabase()->getPageSize(), 65536);
    }

    auto db = peer();
    EXPECT_TRUE (db->hasTable ("transfers"));
    EXPECT_EQ (samplerDBCount (*db, "select count(*) from sqlite_master where type='index' and name='timestamp'"), 1);
    auto row = db->prepare ("select `schema`,`version` from `schema`")->executeAndFetchRow();
    EXPECT_EQ (sqliteRowGetString (row, 0), "Quillon Razi");
    EXPECT_EQ (sqliteRowGetInt (row, 1), 0);
    EXPECT_EQ (samplerDBCount (*db, "select count(*) from `schema`"), 1);

    // A schema row at another version is set back to 0, and no second row is added.
    db->execute ("UPDATE `schema` SET `version` = 2");
    // This connection is closed before the store opens the file again, and a new one reads the
    // result.
    db.reset();
    { QLSamplerDB store (folder.get()); }
    db = peer();
    EXPECT_EQ (samplerDBCount (*db, "select `version` from `schema`"), 0);
    EXPECT_EQ (samplerDBCount (*db, "select count(*) from `schema`"), 1);
}

TEST_F (SamplerDBTest, TheTreeListsTheHundredNewestRowsNewestFirst)
{
    { QLSamplerDB store (folder.get()); }
    const auto existing = folder.child ("take.wav");
    ASSERT_TRUE (qltest::writeSineWav (existing, 10));
    {
        auto db = peer();
        // One transaction around the inserts: without it SQLite would commit each of the 150 rows
        // separately, which is much slower.
        db->execute ("BEGIN");
        // Row i is dated 150 - i minutes back: i = 0 is the oldest, i = 149 one minute old. The
        // hundred newest are therefore i = 149 down to 50, and the newest is the one whose file is
        // on disk.
        for (int i = 0; i < 150; ++i)
            db->execute ("INSERT into `transfers` (`file_path`,`date_modified`) VALUES ('"
                         + (i == 149 ? existing.getFullPathName() : "/takes/" + juce::String (i) + ".wav")
                         + "', datetime('now', '-" + juce::String (150 - i) + " minutes'))");
        db->execute ("COMMIT");
    }

    QLSamplerDB store (folder.get());
    const auto tree = store.getRecordingsTree();
    EXPECT_TRUE (tree.hasType ("1"));
    EXPECT_EQ ((int) tree["recid"], 0);
    ASSERT_EQ (tree.getNumChildren(), 100);
    EXPECT_EQ (tree.getChild (0)["file_path"].toString(), existing.getFullPathName());
    EXPECT_EQ ((int) tree.getChild (0)["exists"], 1);
    // Ids count from 1 in the order of insertion, so i = 149 has id 150.
    EXPECT_EQ ((int) tree.getChild (0)["recid"], 150);
    EXPECT_EQ (tree.getChild (99)["file_path"].toString(), "/takes/50.wav");
    EXPECT_EQ ((int) tree.getChild (99)["exists"], 0);
    EXPECT_EQ ((int) tree.getChild (99)["dragged"], 0);
    EXPECT_TRUE (tree.getChild (99)["date"].toString().isNotEmpty());
    EXPECT_FALSE (tree.getChild (0).hasProperty ("metadata"));
    // The limit of a hundred applies to the tree; the older fifty rows stay in the table.
    EXPECT_EQ (samplerDBCount (*store.getDatabase(), "select count(*) from `transfers`"), 150);
}

TEST_F (SamplerDBTest, TheStoreFollowsTheTree)
{
    QLSamplerDB store (folder.get());
    auto tree = store.getRecordingsTree();
    auto& db = *store.getDatabase();
    auto count = [&db] { return samplerDBCount (db, "select count(*) from `transfers`"); };

    // The handles stay usable after the children are added: the store writes "recid" into the
    // shared node, and it is read here through a, b and c.
    juce::ValueTree a ("0"), b ("0"), c ("0");
    a.setProperty ("file_path", "/takes/a.wav", nullptr);
    b.setProperty ("file_path", "/takes/b.wav", nullptr);
    c.setProperty ("file_path", "/takes/c.wav", nullptr);
    tree.addChild (a, 0, nullptr);
    tree.addChild (b, 0, nullptr);
    tree.addChild (c, 0, nullptr);
    EXPECT_EQ (count(), 3);
    EXPECT_GT ((int) a["recid"], 0);
    EXPECT_NE ((int) a["recid"], (int) b["recid"]);

    // A child that is stored already inserts nothing.
    juce::ValueTree stored ("0");
    // The "recid" property is what marks a child as stored, whether or not such a row exists.
    stored.setProperty ("recid", 42, nullptr);
    tree.appendChild (stored, nullptr);
    EXPECT_EQ (count(), 3);
    tree.removeChild (stored, nullptr);   // an id that has no row: nothing changes

    // Changing the path updates the row with this child's id and no other; the change of "exists"
    // that follows must leave that row in place.
    b.setProperty ("file_path", "/takes/b2.wav", nullptr);
    b.setProperty ("exists", 0, nullptr);
    EXPECT_EQ (samplerDBCount (db, "select count(*) from `transfers` where `file_path` = '/takes/b2.wav' and `id` = "
                                       + b["recid"].toString()), 1);
    EXPECT_EQ (samplerDBCount (db, "select count(*) from `transfers` where `file_path` = '/takes/a.wav'"), 1);

    tree.removeChild (b, nullptr);
    EXPECT_EQ (count(), 2);
    EXPECT_EQ (samplerDBCount (db, "select count(*) from `transfers` where `id` = " + b["recid"].toString()), 0);

    // One DELETE empties the table; the tree empties without deletes of its own.
    store.clearRecordings();
    // sqlite3_changes() reports the rows touched by the latest INSERT, UPDATE or DELETE. The value
    // 2 stands for the rows of a and c going in one statement; a later delete for a single child
    // would have left 1 or 0 here.
    EXPECT_EQ (sqlite3_changes (db.getHandle()), 2);
    EXPECT_EQ (count(), 0);
    EXPECT_EQ (tree.getNumChildren(), 0);

    // It still follows the tree afterwards.
    juce::ValueTree d ("0");
    d.setProperty ("file_path", "/takes/d.wav", nullptr);
    tree.appendChild (d, nullptr);
    EXPECT_EQ (count(), 1);
}

TEST_F (SamplerDBTest, SettingsSurviveARestart)
{
    int id = 0;
    {
        QLSamplerDB store (folder.get());
        auto tree = store.getRecordingsTree();
        juce::ValueTree take ("0");
        take.setProperty ("file_path", "/takes/a.wav", nullptr);
        tree.appendChild (take, nullptr);
        // Kept outside the scope, because the settings are looked up by this id after the store
        // has been closed and opened again.
        id = (int) take["recid"];

        auto settings = boost::make_shared<QLCFDictionary>();
        settings->setString ("rain on a roof", "Description");
        settings->setInt (120, "Tempo");
        store.storeRecordingSettings (id, settings);
        EXPECT_EQ (store.loadRecordingSettings (id + 1), nullptr);
    }

    QLSamplerDB store (folder.get());
    const auto tree = store.getRecordingsTree();
    ASSERT_EQ (tree.getNumChildren(), 1);
    // The tree holds just a flag that settings exist; their content is fetched by id.
    EXPECT_TRUE ((bool) tree.getChild (0)["metadata"]);
    const auto settings = store.loadRecordingSettings (id);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getString ("Description"), "rain on a roof");
    EXPECT_EQ (settings->getInt ("Tempo"), 120);
}

TEST_F (SamplerDBTest, AFileThatCannotBeOpenedGivesAnEmptyStore)
{
    // The store's file name is taken by a folder.
    file().createDirectory();
    qltest::LogCapture log;
    QLSamplerDB store (folder.get());
    EXPECT_FALSE (store.isOpen());
    auto tree = store.getRecordingsTree();
    EXPECT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), 0);

    juce::ValueTree take ("0");
    take.setProperty ("file_path", "/takes/a.wav", nullptr);
    tree.appendChild (take, nullptr);
    // Without a database there is no row and so no id, but the child itself stays in the tree.
    EXPECT_FALSE (take.hasProperty ("recid"));
    EXPECT_EQ (store.addRecording (take), -1);
    EXPECT_EQ (store.loadRecordingSettings (1), nullptr);
    // With no database these calls have to return without effect. Even clearRecordings() leaves
    // the tree alone, so the one child is still there at the end.
    store.storeRecordingSettings (1, boost::make_shared<QLCFDictionary>());
    store.renameRecording (1, "/x.wav");
    store.deleteRecording (1);
    store.clearRecordings();
    EXPECT_EQ (tree.getNumChildren(), 1);
}
}
