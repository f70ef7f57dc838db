/*
 * Exercises the SQLite store for rack presets and folders, from a new file and its schema to
 * import, recall and failure. The tree it hands out is live: adding a node, renaming it or setting
 * a marker property writes to the database, while moves and the new order wait for a posted
 * message. The tests therefore change the tree, deliver messages where needed and read the tables
 * back with plain SQL. The fixture builds each database in a temporary folder and closes it before
 * the application is released.
 */
#include "QLTestSupport.h"

#include "ExternalTool.h"
#include "QLScopedFileSizeLimit.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/state/QLVSTPresetDB.h"

#include <boost/make_shared.hpp>

#include <sqlite3.h>

namespace
{
struct PresetDatabase : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;
    std::unique_ptr<QLVSTPresetDB> db;

    PresetDatabase()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        db = std::make_unique<QLVSTPresetDB> (support.get());
    }

    ~PresetDatabase() override
    {
        // The database is closed first, while the application and the support folder it was opened
        // with are still in place.
        db = nullptr;
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Returns the result as one text, with cells joined by "|" and rows by ";", so two rows of two
    // cells read "1|0;2|6". No rows gives an empty text, and so does a statement that cannot be
    // prepared.
    juce::String query (const juce::String& sql)
    {
        juce::StringArray lines;
        if (auto statement = db->getConnection()->prepare (sql))
        {
            // The first row comes with the execution and the others are fetched one by one; an
            // empty row marks the end.
            for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
            {
                juce::StringArray cells;
                for (int c = 0; c < (int) row.size(); ++c)
                    cells.add (sqliteRowGetString (row, c));
                lines.add (cells.joinIntoString ("|"));
            }
            statement->reset();
        }
        return lines.joinIntoString (";");
    }

    // A failed ASSERT leaves this helper and not the test that called it, so the test runs on
    // after the failure is recorded.
    void execute (const juce::String& sql)  { ASSERT_EQ (db->getConnection()->execute (sql), 0) << sql; }

    static boost::shared_ptr<QLCFArray> rackNamed (const juce::String& name)
    {
        auto state = boost::make_shared<QLCFArray>();
        QLCFDictionary slot;
        slot.setString (name, "ProductName");
        slot.setInt (2, "slotnumber");
        state->append (slot);
        return state;
    }

    // A null or empty state becomes a visible text, so that a failed load shows up as a mismatch
    // instead of a crash.
    static juce::String firstName (const boost::shared_ptr<QLCFArray>& state)
    {
        if (state == nullptr || state->count() == 0)
            return "<none>";
        return QLCFDictionary ((CFDictionaryRef) CFRetain (state->getValueAt (0))).getString ("ProductName");
    }

    // The node carries no "recid", which is what marks it as not yet stored.
    static juce::ValueTree presetNode (const juce::String& name)
    {
        return juce::ValueTree (QLVSTPresetDB::presetType, { { "name", name }, { "type", 0 } });
    }

    // Compares as integers, whatever type the property is held in. A node without the property
    // converts to 0, so 0 is no useful number to look for.
    static juce::ValueTree childWithRecid (const juce::ValueTree& parent, int recid)
    {
        for (const auto& child : parent)
            if ((int) child.getProperty ("recid") == recid)
                return child;
        return {};
    }
};

// SQLite calls this at each commit. Zero lets the commit go on; any other value would turn it into
// a rollback.
int countCommits (void* counter)
{
    ++*static_cast<int*> (counter);
    return 0;
}

TEST_F (PresetDatabase, AFreshFileGetsEveryTableAndIsBroughtToTheCurrentVersion)
{
    EXPECT_TRUE (support.child ("pluginpresets.sqlite").existsAsFile());
    EXPECT_EQ (query ("select `version` from `schema`"), "4");
    EXPECT_EQ (query ("select name from sqlite_master where type='table' and name in ('pluginpresets','autoload','schema','folders') order by name"),
               "autoload;folders;pluginpresets;schema");
    // The last step's columns are there, so every step ran.
    EXPECT_EQ (query ("select count(*) from pragma_table_info('pluginpresets') where name in ('folder_id','ndx','deleted','date_deleted')"), "4");
    EXPECT_EQ (query ("select count(*) from pragma_table_info('folders') where name='date_deleted'"), "1");

    // Opening again leaves the schema as it is.
    db = std::make_unique<QLVSTPresetDB> (support.get());
    // The second object is built before the assignment destroys the first, so both have the file
    // open for a moment. A single row shows that the version was not inserted again.
    EXPECT_EQ (query ("select count(*) from `schema`"), "1");
}

TEST_F (PresetDatabase, ANewNodeIsInsertedUnderItsFolderAndMovesAreWrittenInOneTransactionAfterTheEvent)
{
    execute ("INSERT INTO folders (id,title,folder_id) VALUES (7,'Reverbs',0)");
    for (auto* name : { "A", "B", "C" })
        execute (juce::String ("INSERT INTO pluginpresets (preset_name,folder_id) VALUES ('") + name + "',0)");
    // C is in the folder before the tree is read, which makes it the first child there.
    execute ("UPDATE pluginpresets SET folder_id=7 where preset_name='C'");

    auto root = db->getPresetTree();
    auto folder = childWithRecid (root, 7);
    ASSERT_TRUE (folder.isValid());
    EXPECT_TRUE (folder.hasType (QLVSTPresetDB::folderType));
    EXPECT_EQ (folder["name"].toString(), "Reverbs");
    ASSERT_EQ (folder.getNumChildren(), 1);

    // A new node (no "recid") becomes a row of its folder at once.
    auto fresh = presetNode ("Hall");
    folder.appendChild (fresh, nullptr);
    // The node is a handle on shared data, so the row number that the database sets on the tree's
    // node can be read here.
    const int newId = fresh["recid"];
    EXPECT_GT (newId, 0);
    EXPECT_EQ (query ("select preset_name, folder_id from pluginpresets where id=" + juce::String (newId)), "Hall|7");
    // Delivers what the insertion has left pending, so that it cannot add to the commits counted
    // below.
    qltest::deliverPostedMessages();

    // Two presets dragged into the folder in one event: nothing is written until the update,
    // which writes both moves and the folder's new order in one commit.
    for (auto* name : { "A", "B" })
    {
        auto node = root.getChildWithProperty ("name", name);
        ASSERT_TRUE (node.isValid());
        // A node can have one parent at a time, so it has to leave the root before the folder
        // takes it.
        root.removeChild (node, nullptr);
        folder.appendChild (node, nullptr);
    }
    // These two are C and Hall. A and B have moved in the tree alone so far.
    EXPECT_EQ (query ("select count(*) from pluginpresets where folder_id=7"), "2");
    int commits = 0;
    sqlite3_commit_hook (db->getConnection()->getHandle(), countCommits, &commits);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // The hook holds the address of a local counter and must be taken off before that goes out of
    // scope.
    sqlite3_commit_hook (db->getConnection()->getHandle(), nullptr, nullptr);

    EXPECT_EQ (commits, 1);
    // The stored index is the position among the folder's children: C was loaded, Hall was
    // appended next, then A and B.
    EXPECT_EQ (query ("select preset_name, ndx from pluginpresets where folder_id=7 order by ndx"), "C|0;Hall|1;A|2;B|3");

    // A removal from the tree deletes nothing.
    folder.removeAllChildren (nullptr);
    // A, B, C and Hall all keep their rows, though the folder node is now empty.
    EXPECT_EQ (query ("select count(*) from pluginpresets"), "4");
}

TEST_F (PresetDatabase, RenamesAndTheAutoloadMarkAreWrittenWithTheirValuesBound)
{
    execute ("INSERT INTO folders (id,title,folder_id) VALUES (3,'Old',0)");
    execute ("INSERT INTO pluginpresets (id,preset_name,folder_id) VALUES (1,'A',0)");
    execute ("INSERT INTO pluginpresets (id,preset_name,folder_id) VALUES (2,'B',0)");
    auto root = db->getPresetTree();
    auto a = childWithRecid (root, 1), b = root.getChildWithProperty ("name", "B"), folder = childWithRecid (root, 3);

    a.setProperty ("name", "Vocal chain", nullptr);
    folder.setProperty ("name", "Voices", nullptr);
    EXPECT_EQ (query ("select preset_name from pluginpresets where id=1"), "Vocal chain");
    EXPECT_EQ (query ("select title from folders where id=3"), "Voices");

    a.setProperty ("fave", 1, nullptr);
    EXPECT_EQ (query ("select preset_id, state from autoload"), "1|0");
    // Marking B replaces the mark on A: the table holds one autoload preset at a time, and its
    // state starts at 0 again.
    b.setProperty ("fave", 1, nullptr);
    EXPECT_EQ (query ("select preset_id, state from autoload"), "2|0");
    b.setProperty ("favestate", 1, nullptr);
    EXPECT_EQ (query ("select preset_id, state from autoload"), "2|1");

    // Tree values are values, never SQL.
    b.setProperty ("favestate", "0; DELETE FROM `pluginpresets`", nullptr);
    b.setProperty ("name", "x' where 1=1; --", nullptr);
    // Pasted into the statement, the first text would have emptied the table and the second would
    // have renamed every preset. Two rows and an unchanged name for preset 1 show that neither
    // happened.
    EXPECT_EQ (query ("select count(*) from pluginpresets"), "2");
    EXPECT_EQ (query ("select preset_name from pluginpresets where id=1"), "Vocal chain");

    b.removeProperty ("fave", nullptr);
    EXPECT_EQ (query ("select count(*) from autoload"), "0");

    // The autoload preset comes back marked.
    b.setProperty ("fave", 1, nullptr);
    // A tree read anew shows what was stored, not what the nodes changed above still hold.
    auto again = db->getPresetTree();
    EXPECT_EQ ((int) childWithRecid (again, 2)["fave"], 1);
    EXPECT_FALSE (childWithRecid (again, 1).hasProperty ("fave"));
}

TEST_F (PresetDatabase, PresetsLoadFromTheirReadableFormOnlyWhenAskedAndFallBackToBson)
{
    const int id = db->addPreset (presetNode ("Saved"), 0);
    ASSERT_GT (id, 0);
    db->savePresetData (id, rackNamed ("EQ"));

    EXPECT_EQ (firstName (db->loadPresetByName ("Saved")), "EQ");
    EXPECT_EQ (firstName (db->loadPresetArrayById (id)), "EQ");
    const auto record = db->loadPresetById (id);
    EXPECT_EQ (record["name"].toString(), "Saved");
    // The single record carries the state as property-list text, unlike the two array loaders
    // above.
    EXPECT_TRUE (record["data"].toString().contains ("<string>EQ</string>"));

    // The readable form wins when use_human is set; broken, it falls back to data except by id.
    execute ("UPDATE pluginpresets SET use_human=1, human_data='not a plist' where id=" + juce::String (id));
    EXPECT_EQ (firstName (db->loadPresetByName ("Saved")), "EQ");
    EXPECT_EQ (firstName (db->loadPresetArrayById (id)), "EQ");
    // Loading the record by id does not fall back: with a broken readable form it gives a void
    // value.
    EXPECT_TRUE (db->loadPresetById (id).isVoid());

    const int other = db->addPreset (presetNode ("Readable"), 0);
    db->savePresetData (other, rackNamed ("Comp"));
    // With data gone, the readable form is the one source left. It was never written by the test,
    // so saving must have stored both forms.
    execute ("UPDATE pluginpresets SET use_human=1, data=NULL where id=" + juce::String (other));
    EXPECT_EQ (firstName (db->loadPresetArrayById (other)), "Comp");

    EXPECT_EQ (db->loadPresetByName ("missing"), nullptr);
    EXPECT_TRUE (db->loadPresetById (999).isVoid());
}

TEST_F (PresetDatabase, ASaveThatFailsSaysSoAndTheStoredStateStays)
{
    const int id = db->addPreset (presetNode ("Kept"), 0);
    ASSERT_GT (id, 0);
    ASSERT_TRUE (db->savePresetData (id, rackNamed ("EQ")).wasOk());
    const auto file = QLVSTPresetDB::getDatabaseFile (support.get());

    // A preset that is not there (deleted meanwhile): no row changed is no save.
    const auto missing = db->savePresetData (id + 100, rackNamed ("Comp"));
    EXPECT_TRUE (missing.failed());
    EXPECT_TRUE (missing.getErrorMessage().contains (file.getFullPathName())) << missing.getErrorMessage();

    // A full disk: the state needs more room than the file may grow by.
    {
        // The file may grow by 4096 bytes, while the name alone has 400000 * 3 = 1,200,000
        // characters. The limit ends with this block, so the reads after it are not affected.
        qltest::ScopedFileSizeLimit limit (file.getSize() + 4096);
        ASSERT_TRUE (limit.isSet());
        const auto full = db->savePresetData (id, rackNamed (juce::String::repeatedString ("big", 400000)));
        EXPECT_TRUE (full.failed());
        EXPECT_TRUE (full.getErrorMessage().contains ("preset " + juce::String (id))) << full.getErrorMessage();
    }
    EXPECT_EQ (firstName (db->loadPresetArrayById (id)), "EQ");
    // Closes the connection, so that the external check sees a file nobody is working on.
    db = nullptr;
    const auto check = qltest::runExternalTool ({ "sqlite3", file.getFullPathName(), "PRAGMA integrity_check" });
    EXPECT_EQ (check.output.trim(), "ok");
}

TEST_F (PresetDatabase, TheRecentListIsLatestFirstAndNullWhenThereIsNoPreset)
{
    // An empty table answers null and not an empty list, so callers have to test for it.
    EXPECT_EQ (db->listRecentPresets(), nullptr);

    execute ("INSERT INTO pluginpresets (preset_name,date_modified) VALUES ('older','2020-01-01 10:00:00')");
    execute ("INSERT INTO pluginpresets (preset_name,date_modified) VALUES ('newer','2024-01-01 10:00:00')");
    auto names = db->listRecentPresets();
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (names->joinIntoString (","), "newer,older");
}

TEST_F (PresetDatabase, DeletingAFolderMovesItsPresetsAndItsFoldersToTheRoot)
{
    execute ("INSERT INTO folders (id,title,folder_id) VALUES (5,'Outer',0)");
    execute ("INSERT INTO folders (id,title,folder_id) VALUES (6,'Inner',5)");
    execute ("INSERT INTO pluginpresets (id,preset_name,folder_id) VALUES (1,'In outer',5)");
    execute ("INSERT INTO pluginpresets (id,preset_name,folder_id) VALUES (2,'In inner',6)");

    db->deleteFolder (5);
    // Deleting folder 5 lifts its direct contents by one step: folder 6 and preset 1 go to the
    // root, and preset 2 stays in folder 6.
    EXPECT_EQ (query ("select id, folder_id from folders"), "6|0");
    EXPECT_EQ (query ("select id, folder_id from pluginpresets order by id"), "1|0;2|6");

    auto root = db->getPresetTree();
    EXPECT_TRUE (childWithRecid (root, 6).isValid());
    EXPECT_EQ (childWithRecid (root, 6).getNumChildren(), 1);

    db->deletePreset (1);
    EXPECT_EQ (query ("select id from pluginpresets"), "2");
}

TEST_F (PresetDatabase, AnImportPutsEveryPresetOfTheOtherFileFlatIntoANewFolder)
{
    qltest::TempFolder other;
    {
        // This database lives in a block of its own, so it is closed before its file is copied and
        // imported.
        QLVSTPresetDB old (other.get());
        old.getConnection()->execute ("INSERT INTO folders (id,title,folder_id) VALUES (9,'Theirs',0)");
        old.getConnection()->execute ("INSERT INTO pluginpresets (preset_name,folder_id,use_human) VALUES ('One',9,1)");
        old.getConnection()->execute ("INSERT INTO pluginpresets (preset_name,folder_id) VALUES ('Two',0)");
    }
    const auto file = other.child ("pluginpresets.sqlite");

    // Only a file of that exact name is imported.
    const auto renamed = other.child ("presets.sqlite");
    ASSERT_TRUE (file.copyFileTo (renamed));
    // The copy has the same content under another name, so the name is what gets it refused. No
    // empty folder may be left behind either.
    db->importPresetDatabase (renamed);
    EXPECT_EQ (query ("select count(*) from pluginpresets"), "0");
    EXPECT_EQ (query ("select count(*) from folders"), "0");

    db->importPresetDatabase (file);
    // The three columns are run together: id 1, the title, and parent 0 for the root.
    EXPECT_EQ (query ("select id || title || folder_id from folders"), "1Imported Presets0");
    // One came from folder 9 and Two from the root, yet both land in the new folder 1. The
    // use_human flag travels with each preset.
    EXPECT_EQ (query ("select preset_name, folder_id, use_human from pluginpresets order by preset_name"), "One|1|1;Two|1|0");
    // An entry of this name would mean that the imported file was still attached to the
    // connection.
    EXPECT_EQ (query ("select count(*) from pragma_database_list where name='oldpresets'"), "0");
}

TEST_F (PresetDatabase, APresetFileDroppedOnAPresetIsStoredInIt)
{
    const int id = db->addPreset (presetNode ("Dropped"), 0);
    auto root = db->getPresetTree();
    auto node = childWithRecid (root, id);

    const auto file = support.child ("rack.dsppreset");
    {
        auto bytes = rackNamed ("Delay");
        // The caller owns data that comes from a Core Foundation "Create" function, hence the
        // release once the file is written.
        auto data = CFPropertyListCreateXMLData (nullptr, bytes->getArrayRef());
        file.replaceWithData (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
        CFRelease (data);
    }
    // Setting this property works as a command: the file at that path is read and its array is
    // stored in the preset's row.
    node.setProperty ("presetfile", file.getFullPathName(), nullptr);
    EXPECT_EQ (firstName (db->loadPresetArrayById (id)), "Delay");

    // A file that is no property-list array is ignored.
    file.replaceWithText ("<plist><dict></dict></plist>");
    // A tree reports a property change when the value differs. The path is the same as before, so
    // a variant with a trailing space goes first to make the next line count as a change.
    node.setProperty ("presetfile", file.getFullPathName() + " ", nullptr);
    node.setProperty ("presetfile", file.getFullPathName(), nullptr);
    EXPECT_EQ (firstName (db->loadPresetArrayById (id)), "Delay");
}

TEST (PresetDatabaseFailure, ADatabaseThatCannotBeOpenedIsDroppedAndAnswersEmpty)
{
    // The two cases fail at different points. A folder cannot be opened as a file, whereas SQLite
    // opens the text file and refuses it on first reading the header.
    for (const bool asFolder : { true, false })
    {
        qltest::TempFolder support;
        const auto file = QLVSTPresetDB::getDatabaseFile (support.get());
        if (asFolder)
            ASSERT_TRUE (file.createDirectory());
        else
            ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("not a database ", 400)));

        QLVSTPresetDB db (support.get());
        EXPECT_FALSE (db.isOpen());
        // -1 stands for a preset that was not added; stored ones have ids above 0.
        EXPECT_EQ (db.addPreset (juce::ValueTree (QLVSTPresetDB::presetType, { { "name", "x" } }), 0), -1);
        EXPECT_EQ (db.listRecentPresets(), nullptr);
        EXPECT_EQ (db.loadPresetByName ("x"), nullptr);
        EXPECT_TRUE (db.loadPresetById (1).isVoid());
        auto root = db.getPresetTree();
        EXPECT_EQ (root.getNumChildren(), 0);
        // From here on nothing is compared: these calls must simply return when there is no
        // database behind the tree.
        root.appendChild (juce::ValueTree (QLVSTPresetDB::presetType), nullptr);
        db.setAutoload (1);
        db.deleteFolder (1);
        db.importOldPresets (file);
    }
}
}
