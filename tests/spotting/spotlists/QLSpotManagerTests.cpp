/*
 * Checks the spot manager against a real SQLite file: creating and upgrading the tables, mirroring
 * the value tree into rows, sorting, batching writes, copying, deleting and reading metadata. Most
 * tests change the tree or call the manager and then ask the database through the fixture's
 * helpers, since tree and rows must agree. Those helpers share the manager's connection and also
 * see writes that aren't committed, so the batch tests look at the file through a second
 * connection or the sqlite3 program. Some tests put rows, columns or whole files in place with
 * plain SQL to reach states the manager would not produce.
 */
#include "SpotListTestSupport.h"
#include "ExternalTool.h"
#include "QLFaultInjection.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <cerrno>
#include <optional>

namespace
{
using spottest::SpotListFixture;

// The order matters: upgradeColumnsIn gives its result in this order, and the tests compare whole
// lists.
const juce::StringArray upgradeColumns { "tracks.umid", "tracks.markers", "tracks.user_id", "folders.user_id",
                                         "assets.mdvers", "assets.picture", "tracks.superNote", "tracks.sync_point" };

juce::StringArray columnsOf (QLSQLite& db, const juce::String& table)
{
    juce::StringArray names;
    auto statement = db.prepare ("PRAGMA table_info(`" + table + "`)");
    if (statement != nullptr && statement->execute().isEmpty())
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            names.add (table + "." + sqliteRowGetString (row, 1));
    return names;
}

juce::StringArray upgradeColumnsIn (QLSQLite& db)
{
    juce::StringArray present;
    for (const auto& table : { "tracks", "folders", "assets" })
        present.addArray (columnsOf (db, table));

    // Walks the fixed list and not the columns found, so the result doesn't depend on the order in
    // which a file got its columns, and the base columns drop out.
    juce::StringArray found;
    for (const auto& column : upgradeColumns)
        if (present.contains (column))
            found.add (column);
    return found;
}

TEST_F (SpotListFixture, ANewFileGetsTheWholeFormatAtVersion7AndReopeningChangesNothing)
{
    const auto tables = column ("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    EXPECT_EQ (tables.joinIntoString (","), "assets,folders,playlist_track_pivot,playlistpivot,playlists,schema,supernotes,tracks,users");
    // SQLite makes the sqlite_autoindex entries itself for key and unique constraints; only
    // indexes created by name are counted.
    EXPECT_EQ (number ("SELECT count(*) FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_autoindex%'"), 9);
    EXPECT_EQ (column ("SELECT version FROM `schema`").joinIntoString (","), "7");
    EXPECT_EQ (upgradeColumnsIn (db()), upgradeColumns);

    // SQLite keeps the text of each CREATE statement and rewrites it when a column is added, so
    // equal text before and after means that no table was changed.
    const auto before = column ("SELECT sql FROM sqlite_master ORDER BY name");
    EXPECT_EQ (manager->openDatabaseFile (spotsFile()), "");
    EXPECT_EQ (column ("SELECT sql FROM sqlite_master ORDER BY name"), before);
    EXPECT_EQ (column ("SELECT version FROM `schema`").joinIntoString (","), "7");
}

TEST_F (SpotListFixture, OlderFilesGetExactlyTheirMissingStepsAndUnknownVersionsOnlyTheMark)
{
    struct Case { int version; juce::StringArray expected; };
    // A file at version 3 already holds the first three columns and gets the other five. Version 9
    // is above 7, so nothing is added: it keeps the one column it had and is only marked 7.
    // Version 0 stands for an empty schema table and gets all eight.
    const Case cases[] = {
        { 3, { "tracks.umid", "tracks.markers", "tracks.user_id", "folders.user_id", "assets.mdvers", "assets.picture",
               "tracks.superNote", "tracks.sync_point" } },
        { 9, { "tracks.umid" } },
        { 0, upgradeColumns },
    };

    for (const auto& c : cases)
    {
        // A file as an older program left it: the base tables and the columns of the steps
        // before its version (for 9, what this test put there).
        const auto file = support.child ("old" + juce::String (c.version) + ".sqlite");
        {
            // The block ends this connection before the manager opens the same file.
            QLSQLite old;
            old.open (file.getFullPathName(), false);
            old.execute ("CREATE TABLE `tracks` (`id` INTEGER PRIMARY KEY, `folder_id` INTEGER, `asset_id` INTEGER, `title` TEXT, "
                         "`ndx` INTEGER, `transferred` INTEGER, `region_in` REAL, `region_out` REAL, `pitch` REAL)");
            old.execute ("CREATE TABLE `folders` (`id` INTEGER PRIMARY KEY, `folder_id` INTEGER, `title` TEXT, `xfer_path` TEXT, "
                         "`ndx` INTEGER, `hidden` INTEGER, `supernote_id` INTEGER, `created_at` TEXT, `updated_at` TEXT)");
            old.execute ("CREATE TABLE `assets` (`id` INTEGER PRIMARY KEY, `db_id` TEXT, `orig_track_id` INTEGER, `title` TEXT, "
                         "`mduuid` TEXT, `url` TEXT, `umid` TEXT, `METADATA` BLOB)");
            if (c.version == 3 || c.version == 9)
            {
                old.execute ("ALTER table `tracks` ADD COLUMN `umid` TEXT");
                if (c.version == 3)
                {
                    old.execute ("ALTER table `tracks` ADD COLUMN `markers` TEXT");
                    old.execute ("ALTER table `tracks` ADD COLUMN `user_id` INTEGER DEFAULT 1");
                }
            }
            old.execute ("CREATE TABLE `schema` (`schema` TEXT NOT NULL default '', `version` INTEGER)");
            // For version 0 the table exists but stays without a row.
            if (c.version != 0)
                old.execute ("INSERT INTO `schema` VALUES ('old', " + juce::String (c.version) + ")");
        }

        EXPECT_EQ (manager->openDatabaseFile (file), "");
        EXPECT_EQ (upgradeColumnsIn (db()), c.expected) << "version " << c.version;
        EXPECT_EQ (column ("SELECT version FROM `schema`").joinIntoString (","), "7") << "version " << c.version;
    }
}

TEST_F (SpotListFixture, ANewFileGetsTheRootTheUserAndAnUntitledFolderAndASecondBuildReadsTheFile)
{
    auto rootNode = manager->buildSpottingRoot();
    ASSERT_NE (rootNode, nullptr);
    EXPECT_EQ (rootNode->getTitle(), "Spotting Root");

    const int rootId = rootNode->getRecId();
    EXPECT_GT (rootId, 0);
    // The root is the one folder with parent 0 and index -1. Ordinary folders point to a parent's
    // id and count from 0, as the untitled folder below shows.
    EXPECT_EQ (column ("SELECT title || '|' || folder_id || '|' || ndx FROM folders WHERE id=" + juce::String (rootId))[0],
               "Spotting Root|0|-1");
    EXPECT_EQ (column ("SELECT user || '|' || folder_id FROM users"), juce::StringArray ("Vorlan|" + juce::String (rootId)));
    EXPECT_EQ (column ("SELECT title || '|' || ndx FROM folders WHERE folder_id=" + juce::String (rootId)),
               juce::StringArray ("Untitled Folder|0"));

    // The second build must find the root through the user's row and not make another: the id
    // stays the same and the file still has two folders, the root and the untitled one.
    auto again = manager->buildSpottingRoot();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getRecId(), rootId);
    ASSERT_EQ (manager->getRootTree().getNumChildren(), 1);
    EXPECT_EQ (manager->getRootTree().getChild (0)["title"].toString(), "Untitled Folder");
    EXPECT_EQ (number ("SELECT count(*) FROM folders"), 2);
}

TEST_F (SpotListFixture, TheTreeIsMirroredAddingMovingReorderingAndReloadingWritesNothing)
{
    auto a = addFolder (root(), "A");
    auto b = addFolder (root(), "B");
    auto x = addItem (a, "x");
    const int xId = (int) x["recid"];
    ASSERT_GT (xId, 0);
    // The row must point at the ids held by the tree nodes, both for its folder and for its asset.
    EXPECT_EQ (value ("SELECT folder_id || '|' || asset_id FROM tracks WHERE id=" + juce::String (xId)),
               a["recid"].toString() + "|" + x["assetrecid"].toString());

    // A move changes only where the track lives and when.
    const auto before = value ("SELECT title || ndx || region_in || region_out || pitch || transferred FROM tracks WHERE id="
                               + juce::String (xId));
    // A move is a removal followed by an append. The row has to survive the moment in between,
    // when x has no parent, since its id is expected unchanged afterwards.
    a.removeChild (x, nullptr);
    b.appendChild (x, nullptr);
    EXPECT_EQ (number ("SELECT folder_id FROM tracks WHERE id=" + juce::String (xId)), (int) b["recid"]);
    EXPECT_EQ (value ("SELECT title || ndx || region_in || region_out || pitch || transferred FROM tracks WHERE id="
                      + juce::String (xId)), before);
    EXPECT_EQ ((int) x["recid"], xId);

    auto y = addItem (b, "y");
    auto c = addFolder (b, "C");
    // The children of b are x, y and C before the move. Folders and tracks share one numbering, so
    // moving C from 2 to 0 makes it C0, x1, y2 across two tables.
    b.moveChild (2, 0, nullptr);
    EXPECT_EQ (column ("SELECT title || ndx FROM folders WHERE folder_id=" + b["recid"].toString() + " UNION ALL "
                       "SELECT title || ndx FROM tracks WHERE folder_id=" + b["recid"].toString() + " ORDER BY 1"),
               juce::StringArray ({ "C0", "x1", "y2" }));
    juce::ignoreUnused (c, y);

    // The count of changes is taken just before the reload. An equal count afterwards shows that
    // rebuilding the children isn't mistaken for new insertions and written back.
    const int written = changes();
    manager->reloadFolder (b);
    EXPECT_EQ (changes(), written);
    ASSERT_EQ (b.getNumChildren(), 3);
    EXPECT_EQ (b.getChild (0)["title"].toString(), "C");
    EXPECT_EQ (b.getChild (2)["mduuid"].toString(), y["mduuid"].toString());
}

TEST_F (SpotListFixture, SortingOrdersFoldersThenTracksByTitleOrByTransferStateInOneTransaction)
{
    // Added as z, b, y, A, so neither sort finds its order already in place.
    auto folder = addFolder (root(), "F");
    addItem (folder, "z", false);
    addFolder (folder, "b");
    addItem (folder, "y", true);
    addFolder (folder, "A");

    // Joins both tables by ndx, which gives one order only because folders and tracks are numbered
    // together.
    const auto order = [&]
    {
        const auto id = folder["recid"].toString();
        return column ("SELECT title FROM (SELECT title, ndx FROM folders WHERE folder_id=" + id
                       + " UNION ALL SELECT title, ndx FROM tracks WHERE folder_id=" + id + ") ORDER BY ndx")
            .joinIntoString (",");
    };

    // Folders come first in both sorts and ignore case, with A before b. By title the tracks are
    // y, z; by transfer state z comes first, because it has not been transferred and y has.
    manager->sortFolder (folder, false);
    EXPECT_EQ (order(), "A,b,y,z");
    manager->sortFolder (folder, true);
    EXPECT_EQ (order(), "A,b,z,y");

    // The journal stays on and the file keeps a safe sync level.
    EXPECT_EQ (value ("PRAGMA journal_mode").toLowerCase(), "delete");
    // In SQLite 0 means off, where a power cut can damage the file; 1 and above wait for the disk
    // at critical moments.
    EXPECT_GE (number ("PRAGMA synchronous"), 1);
    EXPECT_FALSE (db().isInTransaction());
}

TEST_F (SpotListFixture, BatchedWritesReachTheFileWithinASecondAndWhenTheBatchEnds)
{
    auto folder = addFolder (root(), "F");
    auto first = addItem (folder, "one", false);
    auto second = addItem (folder, "two", false);

    // Another connection sees only what is committed to the file.
    QLSQLite other;
    ASSERT_TRUE (other.open (spotsFile().getFullPathName(), false).isEmpty());
    // Gives the number of transferred tracks in the folder as the file has it, or -1 if the query
    // fails.
    const auto flagsOnFile = [&]
    {
        auto statement = other.prepare ("SELECT sum(transferred) FROM tracks WHERE folder_id=" + folder["recid"].toString());
        const auto sum = statement != nullptr && statement->execute().isEmpty() ? sqliteRowGetInt (statement->fetchRow(), 0) : -1;
        // A statement left open would keep its read lock on the file, and the manager's next
        // commit could not go through.
        if (statement != nullptr)
            statement->reset();
        return sum;
    };

    {
        // Inside this scope writes are held in one open transaction. The sum read through the
        // manager's own connection is already 1 while that transaction is still open.
        QLSpotManager::BatchedWrites batch;
        first.setProperty ("flag", true, nullptr);
        manager->setTransferred (first);
        EXPECT_EQ (number ("SELECT sum(transferred) FROM tracks WHERE folder_id=" + folder["recid"].toString()), 1);
        EXPECT_TRUE (db().isInTransaction());

        // With no further write the batch is committed by its timer.
        EXPECT_TRUE (qltest::waitUntil ([&] { return flagsOnFile() == 1; }));
        EXPECT_FALSE (db().isInTransaction());

        second.setProperty ("flag", true, nullptr);
        manager->setTransferred (second);

        // A sort is its own transaction: what waits is committed before it.
        manager->sortFolder (folder, true);
        // Both flags are on the file: the first came with the timer's commit, the second with the
        // one ahead of the sort.
        EXPECT_EQ (flagsOnFile(), 2);

        first.setProperty ("flag", false, nullptr);
        manager->setTransferred (first);
    }
    // The end of the batch commits at once.
    EXPECT_FALSE (db().isInTransaction());
    EXPECT_EQ (flagsOnFile(), 1);

    // A lingering batch leaves its writes for the timer (or the next write outside a batch).
    {
        // Unlike the batch above, this one leaves its transaction open when the scope ends, so the
        // file gets the cleared flag only when the timer fires.
        QLSpotManager::BatchedWrites linger (QLSpotManager::BatchedWrites::End::linger);
        second.setProperty ("flag", false, nullptr);
        manager->setTransferred (second);
    }
    EXPECT_TRUE (db().isInTransaction());
    EXPECT_TRUE (qltest::waitUntil ([&] { return flagsOnFile() == 0; }));
    EXPECT_FALSE (db().isInTransaction());
}

// Inserts made in a batch are in the file only once it commits: a commit a full disk refused used
// to go unseen, and the folders and sounds added in the batch stayed in the list, to be gone at
// the next start.
TEST_F (SpotListFixture, ABatchWhoseCommitFailsTakesOutWhatItAddedAndTellsTheUserOnce)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter presenter (alerts);
    auto folder = addFolder (root(), "F");
    addItem (folder, "kept");
    // Asks the sqlite3 program, a separate process, so the answer holds only what is committed in
    // the file.
    const auto stored = [this] (const char* sql)
    {
        return qltest::runExternalTool ({ "sqlite3", spotsFile().getFullPathName(), sql }).output.trim();
    };
    const auto tracks = stored ("SELECT group_concat(title) FROM tracks;");
    const auto folders = stored ("SELECT count(*) FROM folders;");
    const auto spotting = spotsFile().getParentDirectory().getFullPathName().toStdString();

    // The second round shows that a failed commit leaves the manager able to open a new batch and
    // to clean up after it as well.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE (attempt);
        {
            // Held in an optional so that reset() can end the batch while the write fault is still
            // armed. A plain local declared here would outlive the fault, which is declared after
            // it, and its commit would succeed.
            std::optional<QLSpotManager::BatchedWrites> batch;
            batch.emplace();
            auto sub = addFolder (folder, "new folder");
            addItem (sub, "in the new folder");
            // These items go in through addStoredItem with an asset added beforehand, a second way
            // of adding next to addFolder and addItem. The clean-up has to cover both.
            for (const char* title : { "a", "b", "c" })
            {
                juce::ValueTree item ("i");
                item.setProperty ("title", title, nullptr);
                auto metadata = boost::make_shared<QLCFDictionary>();
                metadata->setString (juce::String (title) + ".wav", "Filename");
                EXPECT_TRUE (manager->addStoredItem (folder, item, -1, manager->addAssetFromDictionary (item, metadata)));
            }
            // The kept item, the new folder and a, b, c: the nodes are in the tree before anything
            // is committed.
            EXPECT_EQ (folder.getNumChildren(), 5);
            ASSERT_TRUE (db().isInTransaction());

            // The disk fills before the batch ends.
            const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, spotting, 0, -1 });
            batch.reset();
            // Makes sure that the commit really met the fault; otherwise the checks below would
            // prove nothing.
            EXPECT_GT (qlfault::failures(), 0);
        }
        EXPECT_FALSE (db().isInTransaction());
        ASSERT_EQ (folder.getNumChildren(), 1);
        EXPECT_EQ (folder.getChild (0)["title"].toString(), "kept");
        EXPECT_EQ (stored ("SELECT group_concat(title) FROM tracks;"), tracks);
        EXPECT_EQ (stored ("SELECT count(*) FROM folders;"), folders);
        // The alerts aren't cleared between the rounds, so a count of 1 after the second means
        // that the repeated failure was not reported again.
        ASSERT_EQ (alerts.count(), 1);
        EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
        EXPECT_TRUE (alerts.alerts()[0].text.contains (spotsFile().getFullPathName())) << alerts.alerts()[0].text;
    }

    // Room again: what is added stays, on the file too.
    {
        // A batch that commits without the fault keeps its item, so the clean-up list of the
        // failed ones must not reach into it.
        QLSpotManager::BatchedWrites batch;
        addItem (folder, "later");
    }
    EXPECT_EQ (folder.getNumChildren(), 2);
    EXPECT_EQ (stored ("SELECT group_concat(title) FROM tracks;"), tracks + ",later");
}

TEST_F (SpotListFixture, TransferStatesCombineDownTheTreeAndTheDuplicateTestNeedsAUmid)
{
    auto folder = addFolder (root(), "F");
    auto sub = addFolder (folder, "S");
    auto empty = addFolder (root(), "E");
    addFolder (empty, "EE");
    addItem (folder, "a", true);
    addItem (folder, "b", true);

    // The states are 1 when all tracks below are transferred, 0 when none is, -1 when they are
    // mixed and -2 when there are no tracks. Here the subfolder is still empty and doesn't turn
    // the result into a mixed one.
    EXPECT_EQ (manager->getFolderTransferState ((int) folder["recid"]), 1);
    addItem (sub, "c", false);
    EXPECT_EQ (manager->getFolderTransferState ((int) folder["recid"]), -1);
    EXPECT_EQ (manager->getFolderTransferState ((int) sub["recid"]), 0);
    // Folders alone don't count: E has a subfolder but no track at any depth.
    EXPECT_EQ (manager->getFolderTransferState ((int) empty["recid"]), -2);

    auto item = folder.getChild (1);
    // a sits after the subfolder.
    EXPECT_EQ (manager->findDuplicateTrack ((int) folder["recid"], "U-a", 0.0, 1.0, 1.0), 1);
    // The UMID alone isn't enough. One number that differs, 0.5 for 0.0, makes it no match, which
    // is reported as -1.
    EXPECT_EQ (manager->findDuplicateTrack ((int) folder["recid"], "U-a", 0.5, 1.0, 1.0), -1);

    qltest::LogCapture log;
    // An empty UMID matches nothing and is an ordinary case, so it must not write to the log
    // either.
    EXPECT_EQ (manager->findDuplicateTrack ((int) folder["recid"], "", 0.0, 1.0, 1.0), -1);
    EXPECT_EQ (log.lines().size(), 0);
    juce::ignoreUnused (item);
}

TEST_F (SpotListFixture, CopyingGivesNewAssetsAndTracksAndDeletingAFolderTakesEveryRowBelowIt)
{
    auto metadata = boost::make_shared<QLCFDictionary>();
    metadata->setString ("Door slam", "Description");
    juce::MemoryBlock picture ("PNGDATA", 7);
    metadata->setData (picture, "Picture");

    auto source = addFolder (root(), "Source");
    auto x = addItem (source, "x", false, metadata);
    auto target = addFolder (root(), "Target");
    const int assets = number ("SELECT count(*) FROM assets");
    const auto sourceRow = value ("SELECT title || folder_id FROM tracks WHERE id=" + x["recid"].toString());

    // The copy is made from a detached duplicate that still carries the old ids. Were these taken
    // over, the new node would share its rows with x, so the new mduuid, asset and track below are
    // what keeps the two apart.
    manager->copyTree (x.createCopy(), target, 0);
    ASSERT_EQ (target.getNumChildren(), 1);
    auto copy = target.getChild (0);
    const auto uuid = copy["mduuid"].toString();
    EXPECT_NE (uuid, x["mduuid"].toString());
    // The new id is 32 lower-case hex digits without dashes.
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (number ("SELECT count(*) FROM assets"), assets + 1);
    EXPECT_GT ((int) copy["recid"], (int) x["recid"]);
    EXPECT_EQ (value ("SELECT title || folder_id FROM tracks WHERE id=" + x["recid"].toString()), sourceRow);

    auto copied = manager->getAssetMetadata (uuid);
    ASSERT_NE (copied, nullptr);
    EXPECT_EQ (copied->getString ("Description"), "Door slam");
    // The binary picture has to come through the copy along with the text fields.
    ASSERT_NE (copied->getData ("Picture"), nullptr);
    EXPECT_EQ (*copied->getData ("Picture"), picture);

    auto inner = addFolder (target, "Inner");
    addItem (inner, "y");
    const int rootId = (int) root()["recid"];
    manager->deleteTree (target);
    // Deleting clears the rows, but the node in hand keeps its two children, the copy and Inner.
    EXPECT_EQ (target.getNumChildren(), 2);
    EXPECT_EQ (column ("SELECT title FROM folders WHERE folder_id=" + juce::String (rootId) + " ORDER BY title"),
               juce::StringArray ({ "Source", "Untitled Folder" }));
    // Only x in Source is left. The copy and y, one level further down, are gone together with
    // their assets, so no asset stays behind without a track.
    EXPECT_EQ (number ("SELECT count(*) FROM tracks"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM assets"), 1);
}

TEST_F (SpotListFixture, MetadataReadsTheSameFromZlibAndPlainRowsAndBadBlobsGiveNothing)
{
    QLCFDictionary record;
    record.setString ("Rain on tin", "Description");
    record.setInt (48000, "SampleRate");
    const auto plain = encodeSpotMetadata (record);
    // The same bytes once packed and once plain, so any difference after reading can come only
    // from the way they were stored.
    const auto packed = zlibCompressBytes (plain.getData(), plain.getSize());
    ASSERT_NE (packed, nullptr);

    // Writes the row directly, which lets a test pair any blob with any mdvers. That number
    // decides how the blob is read: 0 as zlib data, 1 as plain XML.
    auto insert = [this] (const juce::String& uuid, const juce::MemoryBlock& blob, int mdvers)
    {
        auto statement = db().prepare ("INSERT INTO assets (mduuid, METADATA, mdvers) VALUES (?1, ?2, ?3)");
        statement->bind (1, uuid);
        statement->bind (2, blob);
        statement->bind (3, mdvers);
        statement->run();
    };
    insert ("zipped", *packed, 0);
    insert ("plain", plain, 1);
    insert ("garbage", juce::MemoryBlock ("not zlib", 8), 0);
    insert ("notxml", juce::MemoryBlock ("<<<", 4), 1);

    auto zipped = manager->getAssetMetadata ("zipped");
    auto flat = manager->getAssetMetadata ("plain");
    ASSERT_NE (zipped, nullptr);
    ASSERT_NE (flat, nullptr);
    EXPECT_EQ (zipped->toText(), flat->toText());
    EXPECT_EQ (flat->getString ("Description"), "Rain on tin");
    EXPECT_EQ (flat->getInt ("SampleRate"), 48000);

    // Failed unpacking, failed parsing and an absent row all give the same null, so a caller can't
    // tell them apart.
    EXPECT_EQ (manager->getAssetMetadata ("garbage"), nullptr);
    EXPECT_EQ (manager->getAssetMetadata ("notxml"), nullptr);
    EXPECT_EQ (manager->getAssetMetadata ("missing"), nullptr);
    EXPECT_EQ (decodeSpotMetadata ({}, 1), nullptr);

    // Found by fuzzing: blob bytes that are not UTF-8 became text unchecked and were read past
    // their end; they read as replacement characters now, and a blob cut inside a character is
    // still refused as XML rather than read beyond.
    QLCFDictionary marked;
    // The two # signs hold the place for bytes that no text can contain. They are found in the
    // encoded blob and overwritten, which keeps its length and the XML around them intact.
    marked.setString ("Rain ##", "Description");
    auto plainBlob = encodeSpotMetadata (marked);
    auto* bytes = static_cast<char*> (plainBlob.getData());
    auto* mark = std::search (bytes, bytes + plainBlob.getSize(), "##", "##" + 2);
    ASSERT_NE (mark, bytes + plainBlob.getSize());
    mark[0] = '\xff';
    mark[1] = '\xfe';
    auto replaced = decodeSpotMetadata (plainBlob, 1);
    ASSERT_NE (replaced, nullptr);
    // Each of the two bytes becomes one replacement character, and the text before them is
    // unharmed.
    EXPECT_EQ (replaced->getString ("Description"), "Rain " + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd));
    const unsigned char cut[] = { ';', '<', 'a', '>', '&', 0xe0, 0xc3, 'y', 0xff, 0xfe, 0xff, 0x7f, 'a', '>', '&', '#', '9', ';', '#', '>', '&', '#' };
    EXPECT_EQ (decodeSpotMetadata (juce::MemoryBlock (cut, sizeof (cut)), 1), nullptr);
}

TEST_F (SpotListFixture, QuotesAndColumnNamesInTitlesAreStoredAsTheyAre)
{
    auto folder = addFolder (root(), "F");
    auto item = addItem (folder, "x");

    // Three titles that go wrong when pasted into a statement: both kinds of quotes, the name of a
    // real column, which could be read as that column, and text that closes the string and adds a
    // DELETE.
    for (const juce::String title : { "Bob's \"Doors\"", "xfer_path", "a'); DELETE FROM tracks; --" })
    {
        // The property is set first, because rename takes only the node and writes the title it
        // finds there.
        folder.setProperty ("title", title, nullptr);
        manager->rename (folder);
        EXPECT_EQ (value ("SELECT title FROM folders WHERE id=" + folder["recid"].toString()), title);

        folder.setProperty ("xferpath", title, nullptr);
        manager->updateFolder (folder);
        EXPECT_EQ (value ("SELECT title || '|' || xfer_path FROM folders WHERE id=" + folder["recid"].toString()), title + "|" + title);

        item.setProperty ("title", title, nullptr);
        manager->rename (item);
        EXPECT_EQ (value ("SELECT title FROM tracks WHERE id=" + item["recid"].toString()), title);
    }

    // The track is still there, so the DELETE inside the third title was stored as text and never
    // run.
    EXPECT_EQ (number ("SELECT count(*) FROM tracks"), 1);
    item.setProperty ("flag", true, nullptr);
    manager->setTransferred (item);
    EXPECT_EQ (number ("SELECT transferred FROM tracks WHERE id=" + item["recid"].toString()), 1);
    EXPECT_EQ (column ("SELECT user FROM users"), juce::StringArray ("Vorlan"));
}

TEST_F (SpotListFixture, HiddenFoldersNeverShowAndAFailedInsertLeavesTheNodeWithoutAnId)
{
    auto shown = addFolder (root(), "Shown");
    auto hidden = addFolder (root(), "Hidden");
    addItem (hidden, "inside");
    // The flag is set in the file behind the manager's back, so only a tree built anew from the
    // rows can show its effect.
    db().execute ("UPDATE folders SET hidden = 1 WHERE id=" + hidden["recid"].toString());

    const auto tree = manager->buildTree (nullptr);
    juce::StringArray titles;
    for (const auto& child : tree)
        titles.add (child["title"].toString());
    EXPECT_FALSE (titles.contains ("Hidden"));
    EXPECT_TRUE (titles.contains ("Shown"));
    EXPECT_EQ (manager->buildFolderView().getChildWithProperty ("title", "Hidden").isValid(), false);

    // With its table gone, the insert for the next track has to fail.
    db().execute ("DROP TABLE tracks");
    qltest::LogCapture log;
    juce::ValueTree item ("i");
    item.setProperty ("title", "lost", nullptr);
    shown.appendChild (item, nullptr);
    EXPECT_FALSE (item.hasProperty ("recid"));
    // A node without a recid has no row to address. Renaming and deleting it must therefore write
    // nothing at all, as a statement without a proper id could touch other rows.
    const int written = changes();
    item.setProperty ("title", "renamed", nullptr);
    manager->deleteTree (item);
    EXPECT_EQ (changes(), written);
}

TEST_F (SpotListFixture, AnUnpreparableRootLookupGivesNoTreeAndSaysWhy)
{
    const auto broken = support.child ("broken.sqlite");
    {
        QLSQLite old;
        old.open (broken.getFullPathName(), false);
        // This table has a name column where a proper file has user, so the lookup of the user's
        // root can't even be prepared.
        old.execute ("CREATE TABLE `users` (`id` INTEGER PRIMARY KEY, `name` TEXT)");
    }
    manager->openDatabaseFile (broken);

    qltest::LogCapture log;
    // The failure ends in a null root and two log entries, not in an exception that reaches the
    // caller.
    EXPECT_EQ (manager->buildSpottingRoot(), nullptr);
    EXPECT_TRUE (log.contains ("corrupted database"));
    EXPECT_TRUE (log.contains ("createRootFolder exception"));
}

TEST_F (SpotListFixture, TheSyncPointSurvivesAStoreAndReload)
{
    auto folder = addFolder (root(), "F");
    auto item = addItem (folder, "x");
    // No save call follows: setting the property must store the value by itself, or the reload
    // would bring back what the row held before. 0.25 is exact in binary, so the comparison needs
    // no tolerance.
    item.setProperty ("syncpoint", 0.25, nullptr);
    manager->reloadFolder (folder);
    EXPECT_DOUBLE_EQ ((double) folder.getChild (0)["syncpoint"], 0.25);
}
}
