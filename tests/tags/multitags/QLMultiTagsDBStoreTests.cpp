/*
 * Checks how tag sets are kept in SQLite: the packed form of a set, the tables and indexes made by
 * saving, and what loading does with missing or damaged values. Tests save through a store and
 * then read the tables with SQL, or change them with SQL and load them again, so each side is
 * checked without relying on the other. Row ids are set by saving, and until then a tag has none.
 * Opening for writing discards the existing file, whereas loading and a store made on an existing
 * connection keep what is there.
 */
#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "tags/multitags/QLMultiTagsDB.h"

#include <boost/make_shared.hpp>

using namespace qltest;

namespace
{
juce::String storedIds (const juce::BigInteger* ids)
{
    if (ids == nullptr)
        return "<none>";
    juce::StringArray list;
    for (int bit = ids->findNextSetBit (0); bit >= 0; bit = ids->findNextSetBit (bit + 1))
        list.add (juce::String (bit));
    return list.joinIntoString (",");
}

/** The rows of a family table as "key|rootkey|ids" lines, in key order. */
juce::StringArray rowsOf (QLSQLite& db, const juce::String& table)
{
    juce::StringArray rows;
    // A backtick inside a quoted name is doubled, so the family "Odd`Name" is selected as
    // `Odd``Name`.
    auto select = db.prepare ("SELECT `key`, `rootkey`, `value` FROM `" + table.replace ("`", "``") + "` ORDER BY `key`");
    // execute returns an error text that is empty on success. A failure gives no rows, which the
    // callers' comparisons then report.
    if (select == nullptr || select->execute().isNotEmpty())
        return rows;
    // An empty row marks the end of the results.
    for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
    {
        auto blob = sqliteRowGetBlob (row, 2);
        auto ids = blob != nullptr ? QLMultiTagsDB::decodeIds (*blob) : nullptr;
        rows.add (sqliteRowGetString (row, 0) + "|" + sqliteRowGetString (row, 1) + "|" + storedIds (ids.get()));
    }
    return rows;
}
}

TEST (MultiTagsStore, IdSetsAreStoredAsZlibStreamsOfTheirLittleEndianBytes)
{
    juce::BigInteger ids;
    ids.setBit (0);
    // Bit 9 is bit 1 of the second byte, so the set {0,9} becomes the bytes 0x01 0x02, checked
    // below.
    ids.setBit (9);
    auto packed = QLMultiTagsDB::encodeIds (ids);
    ASSERT_NE (packed, nullptr);
    ASSERT_GE (packed->getSize(), 2u);
    // 0x78 is the usual first byte of a zlib stream: deflate with a 32 KB window.
    EXPECT_EQ ((juce::uint8) (*packed)[0], 0x78);

    auto inflated = zlibDecompressBytes (packed->getData(), packed->getSize());
    ASSERT_NE (inflated, nullptr);
    ASSERT_EQ (inflated->getSize(), 2u);
    EXPECT_EQ ((juce::uint8) (*inflated)[0], 0x01);
    EXPECT_EQ ((juce::uint8) (*inflated)[1], 0x02);
    EXPECT_EQ (storedIds (QLMultiTagsDB::decodeIds (*packed).get()), "0,9");

    // An empty set still has a stream (header and trailer) that inflates to nothing.
    auto empty = QLMultiTagsDB::encodeIds ({});
    ASSERT_NE (empty, nullptr);
    EXPECT_GT (empty->getSize(), 0u);
    // Inflating to nothing gives null, the same as a failure, so null alone does not show that a
    // stream was damaged.
    EXPECT_EQ (zlibDecompressBytes (empty->getData(), empty->getSize()), nullptr);

    // Nothing stored, or bytes that are no stream: no set.
    EXPECT_EQ (QLMultiTagsDB::decodeIds (juce::MemoryBlock()), nullptr);
    // The length of 7 leaves out the text's terminating zero.
    EXPECT_EQ (QLMultiTagsDB::decodeIds (juce::MemoryBlock ("garbage", 7)), nullptr);
}

TEST (MultiTagsStore, SavedFamiliesHaveTheirTableIndexesRootkeysAndRowIds)
{
    TempFolder folder;
    QLMultiTagsDB store;
    store.open (folder.get(), "lib.sqlite");
    store.addTag ("Mood", "dark", 3);
    // This key and the next differ only in blanks. They remain separate rows but share the root
    // "A", because the part before ">" is trimmed.
    store.addTag ("Category", "A>B", 1);
    store.addTag ("Category", " A > B", 2);
    store.addTag ("Category", ">x", 4);
    store.addTag ("Odd`Name", "k", 5);

    // -1 is the answer for a tag not saved yet, for an unknown tag and for an unknown family
    // alike, so it does not tell them apart.
    EXPECT_EQ (store.findTagId ("Mood", "dark"), -1);
    EXPECT_EQ (store.findTagId ("Mood", "light"), -1);
    EXPECT_EQ (store.findTagId ("Colour", "dark"), -1);

    // Tables the preset index keeps in the same file stay; a stale family goes.
    auto db = store.getConnection();
    // Four of these names are spared when saving. "Usage" is taken for a family that the store no
    // longer has, and its table is dropped.
    for (auto* table : { "presets", "tags", "tagshash", "_x", "Usage" })
        db->execute (juce::String ("CREATE TABLE `") + table + "` (a)");

    store.saveTables();

    EXPECT_EQ (db->getTableNames(), juce::StringArray ({ "Category", "Mood", "Odd`Name", "_x", "presets", "tags", "tagshash" }));
    // A key that starts with ">" has an empty root. The rows come in byte order: blank, then ">",
    // then "A".
    EXPECT_EQ (rowsOf (*db, "Category"), juce::StringArray ({ " A > B|A|2", ">x||4", "A>B|A|1" }));
    // A key without ">" is its own root.
    EXPECT_EQ (rowsOf (*db, "Odd`Name"), juce::StringArray ({ "k|k|5" }));

    auto indexes = db->prepare ("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='Mood' ORDER BY name");
    ASSERT_TRUE (indexes->execute().isEmpty());
    juce::StringArray names;
    for (auto row = indexes->fetchRow(); ! row.empty(); row = indexes->fetchRow())
        names.add (sqliteRowGetString (row, 0));
    EXPECT_EQ (names, juce::StringArray ({ "Moodkeyindex", "Moodrootindex" }));

    auto columns = db->prepare ("SELECT name FROM pragma_table_info('Mood')");
    ASSERT_TRUE (columns->execute().isEmpty());
    // The list is used a second time and still holds the index names.
    names.clear();
    for (auto row = columns->fetchRow(); ! row.empty(); row = columns->fetchRow())
        names.add (sqliteRowGetString (row, 0));
    EXPECT_EQ (names, juce::StringArray ({ "id", "key", "rootkey", "value" }));

    const int moodId = store.findTagId ("Mood", "dark");
    EXPECT_GT (moodId, 0);
    auto row = db->prepare ("SELECT `id` FROM `Mood` WHERE `key`='dark'")->executeAndFetchRow();
    ASSERT_FALSE (row.empty());
    // The id that saving put into the store must be the one in the table, since fetchIds later
    // finds a row by it.
    EXPECT_EQ (sqliteRowGetInt (row, 0), moodId);
}

TEST (MultiTagsStore, OpeningDeletesTheFileAndLoadingReportsProgressToTheEnd)
{
    TempFolder folder;
    {
        QLMultiTagsDB writer;
        writer.open (folder.get(), "lib.sqlite");
        for (int i = 0; i < 10; ++i)
            writer.addTag (i < 6 ? "Category" : "Mood", "tag" + juce::String (i), i);
        writer.saveTables();
    }

    QLMultiTagsDB reader;
    std::vector<double> progress;
    // Connected before loading, because the signal is sent while the rows are read: one call for
    // each, from 1/10 to 10/10.
    reader.loadProgress.connect ([&progress] (double p) { progress.push_back (p); });
    ASSERT_TRUE (reader.loadFile (folder.get(), "lib.sqlite").wasOk());
    EXPECT_EQ (reader.countRows(), 10);
    ASSERT_EQ (progress.size(), 10u);
    EXPECT_DOUBLE_EQ (progress.front(), 0.1);
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);

    // A corrupt value loads as no set; adding to that tag starts it empty.
    reader.getConnection()->execute ("UPDATE `Mood` SET `value`=x'00112233' WHERE `key`='tag7'");
    reader.loadAll();
    // This is a shared pointer to the store's own entry, so the addTag below is visible through
    // it.
    const auto entry = reader.getFamilies().at ("Mood")->at ("tag7");
    EXPECT_EQ (reader.idsOf (*entry), nullptr);
    EXPECT_GT (entry->id, 0);
    reader.addTag ("Mood", "tag7", 42);
    // Only 42 is there: the earlier id 7 was lost with the damaged value and does not come back.
    EXPECT_EQ (storedIds (entry->ids.get()), "42");

    QLMultiTagsDB rebuild;
    rebuild.open (folder.get(), "lib.sqlite");
    // The file had two family tables, so an empty list shows that open started from nothing,
    // before any save.
    EXPECT_TRUE (rebuild.getConnection()->getTableNames().isEmpty());
    rebuild.saveTables();
    QLMultiTagsDB after;
    EXPECT_EQ (after.loadFile (folder.get(), "lib.sqlite").getErrorMessage(), "no entries");
}

TEST (MultiTagsStore, FileNamesThatLeaveTheTagFolderAreRefused)
{
    TempFolder folder;
    auto outside = folder.child ("keep.sqlite");
    outside.replaceWithText ("precious");

    // "sub/x.sqlite" would stay below the tag folder and is refused as well: only a plain file
    // name is accepted, and neither kind of slash may occur in it.
    for (auto* name : { "../keep.sqlite", "sub/x.sqlite", "..", "", "a\\b" })
    {
        LogCapture log;
        QLMultiTagsDB store;
        store.open (folder.get(), name);
        EXPECT_EQ (store.getConnection(), nullptr) << name;
        EXPECT_TRUE (log.contains ("refused")) << name;
        // A store without a connection still takes tags in memory, so callers need not check for a
        // refused name before adding.
        store.addTag ("Mood", "dark", 1);
        store.saveTables();   // without a connection: nothing
    }

    EXPECT_EQ (outside.loadFileAsString(), "precious");
}

TEST (MultiTagsStore, StoredTagsAreReplacedAndFetchedWithoutBeingKept)
{
    auto db = boost::make_shared<QLSQLite>();
    db->openInMemory();
    // Takes the connection as it is: without a call to open, nothing is deleted.
    QLMultiTagsDB store (db);

    auto entry = boost::make_shared<QLMultiTagsDB::TagEntry>();
    entry->ids = boost::make_shared<juce::BigInteger>();
    entry->ids->setBit (3);
    // Stores the entry at once, without saveTables, and writes the new row's id back into it.
    store.storeTag ("Mood", "dark", entry);
    const int first = entry->id;
    EXPECT_GT (first, 0);

    entry->ids->setBit (8);
    store.storeTag ("Mood", "dark", entry);
    // The old row is replaced by a new one with another id, so an id remembered from before no
    // longer leads to the tag. The next check shows that only one row is left.
    EXPECT_NE (entry->id, first);
    EXPECT_EQ (rowsOf (*db, "Mood"), juce::StringArray ({ "dark|dark|3,8" }));

    // An entry that holds no set reads the stored one, which is handed back, not kept.
    QLMultiTagsDB::TagEntry bare;
    bare.id = entry->id;
    auto fetched = store.fetchIds (bare, "Mood");
    EXPECT_EQ (storedIds (fetched.get()), "3,8");
    // The entry stays without a set, so every further fetch for it reads the database again.
    EXPECT_EQ (bare.ids, nullptr);

    // A held non-empty set is shared as it is.
    EXPECT_EQ (store.fetchIds (*entry, "Mood"), entry->ids);

    QLMultiTagsDB::TagEntry missing;
    missing.id = 999;
    // No row has this id, so the result is null and not an empty set.
    EXPECT_EQ (store.fetchIds (missing, "Mood"), nullptr);
}

TEST (MultiTagsStore, LookupsAndEveryElementAndAFirstThatMatchesNothingEmptiesTheResult)
{
    TempFolder folder;
    QLMultiTagsDB store;
    store.open (folder.get(), "lib.sqlite");
    store.addTag ("Category", "Ambience", 1);
    store.addTag ("Category", "AMBIENCE>Room", 2);
    store.addTag ("Category", "ambience > Hall", 3);
    store.addTag ("Category", "Doors", 4);
    store.addTag ("Category", "Doors", 2);
    store.addTag ("Mood", "dark", 2);
    store.addTag ("Mood", "dark", 3);
    store.saveTables();

    // Case is ignored. With a trailing "*" the sub-tags count too, so "amBience*" gives {1} with
    // {2} and {3}; without it only the tag itself matches. All elements must hold: ambience*
    // {1,2,3} and dark {2,3} leave {2,3}.
    const struct { const char* query; const char* ids; } cases[] = {
        { R"([{"key":"Category","value":"amBience*"}])",                                       "1,2,3" },
        { R"([{"key":"Category","value":"AMBIENCE"}])",                                        "1" },
        { R"([{"key":"Category","value":"ambience*"},{"key":"Mood","value":"DARK"}])",         "2,3" },
        { R"([{"key":"Category","value":"doors"},{"key":"Mood","value":"dark"}])",             "2" },
        // A and B disjoint, then C: the result stays empty.
        { R"([{"key":"Category","value":"Ambience"},{"key":"Category","value":"Doors"},{"key":"Mood","value":"dark"}])", "<none>" },
        { R"([{"key":"Category","value":"bells"},{"key":"Mood","value":"dark"}])",             "<none>" },
        // A family that is no table changes nothing.
        { R"([{"key":"Colour","value":"red"},{"key":"Mood","value":"dark"}])",                 "2,3" },
        { R"([])",                                                                             "<none>" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (storedIds (store.lookupTags (juce::JSON::parse (c.query)).get()), c.ids) << c.query;
}

TEST (MultiTagsStore, ALargeFamilyLoadsEveryRowAsSavedWithItsIdAndProgressInOrder)
{
    // More rows than are decoded at a time, with values that are missing, empty and corrupt.
    TempFolder folder;
    std::map<juce::String, juce::String> saved;
    {
        QLMultiTagsDB writer;
        writer.open (folder.get(), "lib.sqlite");
        for (int i = 0; i < 2500; ++i)
        {
            const auto key = "tag" + juce::String (i);
            // Tag 5 gets 200, 206 and 99995. The high third id makes each unpacked set more than
            // 12 KB long although it holds only a few records.
            for (int id : { i * 40, i * 40 + 1 + i % 7, 100000 - i })
                writer.addTag ("Category", key, id);
        }
        writer.saveTables();
        // Recorded before the three values are damaged, and with the row id, so that a set
        // attached to the wrong row would be noticed.
        for (const auto& [key, entry] : *writer.getFamilies().at ("Category"))
            saved[key] = juce::String (entry->id) + ":" + storedIds (entry->ids.get());

        // A NULL value makes loading skip the row. The empty and the damaged value that follow
        // keep their tags, but without a set.
        writer.getConnection()->execute ("UPDATE `Category` SET `value`=NULL WHERE `key`='tag5'");
        writer.getConnection()->execute ("UPDATE `Category` SET `value`=x'' WHERE `key`='tag1500'");
        writer.getConnection()->execute ("UPDATE `Category` SET `value`=x'00112233' WHERE `key`='tag2100'");
    }

    QLMultiTagsDB reader;
    std::vector<double> progress;
    reader.loadProgress.connect ([&progress] (double p) { progress.push_back (p); });
    ASSERT_TRUE (reader.loadFile (folder.get(), "lib.sqlite").wasOk());

    ASSERT_EQ (progress.size(), 2500u);
    // Progress counts rows and not tags, so the skipped row is included and all 2500 steps come in
    // order, even though rows are decoded in groups.
    for (size_t i = 0; i < progress.size(); ++i)
        ASSERT_DOUBLE_EQ (progress[i], (double) (i + 1) / 2500.0);

    const auto& loaded = *reader.getFamilies().at ("Category");
    EXPECT_EQ (loaded.size(), 2499u) << "the row without a value is skipped";
    EXPECT_EQ (loaded.count ("tag5"), 0u);
    for (const auto& [key, entry] : loaded)
    {
        // These two tags are present in the family but idsOf gives null for them, so a caller
        // cannot assume that a listed tag has a set.
        if (key == "tag1500" || key == "tag2100")
            EXPECT_EQ (reader.idsOf (*entry), nullptr) << key;
        else
            EXPECT_EQ (juce::String (entry->id) + ":" + storedIds (reader.idsOf (*entry).get()), saved[key]) << key;
    }
}
