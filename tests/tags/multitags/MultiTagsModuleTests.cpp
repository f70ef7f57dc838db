/*
 * Feeds tags through the multitags virtual table with plain SQL and checks the sets that come out.
 * The tests open a database in memory, register the module on its connection and create a table;
 * those that insert rows read the result only after DROP TABLE, by which time the rows have been
 * added and saved. When registration is given a store, the rows end up in it. With nullptr, the
 * table's own arguments name the folder and file instead.
 */
#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "tags/multitags/MultiTagsModule.h"
#include "tags/multitags/QLMultiTagsDB.h"

#include <sqlite3.h>

using namespace qltest;

namespace
{
/** The number of the process's threads named name (Linux keeps them in /proc). */
int threadsNamed (const juce::String& name)
{
    // The comm file ends in a newline, hence the trim. A thread that ends during the walk leaves
    // no file to read, which gives an empty text and is not counted.
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}

juce::String sqliteQuote (const juce::String& text)
{
    // SQL writes a quote inside a text as two, so it's becomes 'it''s'.
    return "'" + text.replace ("'", "''") + "'";
}

juce::String moduleIds (const juce::BigInteger& ids)
{
    juce::StringArray list;
    // findNextSetBit returns -1 when no bit is left, which ends the loop; an empty set gives an
    // empty text.
    for (int bit = ids.findNextSetBit (0); bit >= 0; bit = ids.findNextSetBit (bit + 1))
        list.add (juce::String (bit));
    return list.joinIntoString (",");
}
}

TEST (MultiTagsModule, ATableWithAFileArgumentWritesItsTagsThereOnDrop)
{
    TempFolder folder;
    QLSQLite db;
    db.openInMemory();
    ASSERT_EQ (registerMultiTagsModule (db.getHandle(), nullptr), SQLITE_OK);

    // Counted first so that the checks compare with a baseline and do not assume that no such
    // thread exists yet.
    const int before = threadsNamed ("multitags");
    EXPECT_EQ (db.execute ("CREATE VIRTUAL TABLE temp.t USING multitags(path=\"" + folder.get().getFullPathName() + "\", lib.sqlite)"), SQLITE_OK);
    // The thread names itself once it runs.
    EXPECT_TRUE (waitUntilHoldingMessages ([before] { return threadsNamed ("multitags") == before + 1; }));

    // Id 5 is inserted twice but a set holds it once, so "1,5" is expected below.
    db.execute ("INSERT INTO temp.t (tag_name, tag_type, ids) VALUES ('x', 'Mood', 1), ('x', 'Mood', 5), ('x', 'Mood', 5)");
    db.execute ("DROP TABLE temp.t");
    // There is no waiting here: the thread must already have ended when DROP TABLE returns.
    EXPECT_EQ (threadsNamed ("multitags"), before);

    QLMultiTagsDB written;
    ASSERT_TRUE (written.loadFile (folder.get(), "lib.sqlite").wasOk());
    ASSERT_EQ (written.getFamilies().size(), 1u);
    const auto& mood = *written.getFamilies().at ("Mood");
    ASSERT_EQ (mood.size(), 1u);
    EXPECT_EQ (moduleIds (*written.idsOf (*mood.at ("x"))), "1,5");
}

TEST (MultiTagsModule, EveryQueuedInsertIsAddedBeforeTheTablesAreSaved)
{
    QLMultiTagsDB store;
    store.openInMemory();
    QLSQLite db;
    db.openInMemory();
    ASSERT_EQ (registerMultiTagsModule (db.getHandle(), &store), SQLITE_OK);

    db.execute ("CREATE VIRTUAL TABLE t USING multitags");
    // The ids 0 to 99999 are spread over 3 families of 100 tags. Each id belongs to exactly one
    // tag, so the bits of all sets must add up to 100000, and a lost row would show as a smaller
    // sum.
    db.execute ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                "INSERT INTO t (tag_name, tag_type, ids) SELECT 'tag' || (i % 100), 'Family' || (i % 3), i FROM n");
    db.execute ("DROP TABLE t");

    int bits = 0;
    for (const auto& family : store.getFamilies())
        for (const auto& tag : *family.second)
        {
            bits += tag.second->ids->countNumberOfSetBits();
            EXPECT_GT (tag.second->id, 0) << "saved";
        }
    EXPECT_EQ (bits, 100000);
    EXPECT_EQ (store.getFamilies().size(), 3u);
}

TEST (MultiTagsModule, RowsInsertedThroughTheTableGiveTheSetsOfAddingEachRow)
{
    // Many batches of rows, tags coming back after others, a family given as NULL, texts that
    // differ only in case or by a trailing character, negative and repeated ids.
    juce::StringArray rows;
    QLMultiTagsDB expected;
    const char* names[] = { "a", "A", "a ", "Ambience>Room", "\xc3\xa9t\xc3\xa9" };
    for (int i = 0; i < 20000; ++i)
    {
        const juce::String name = juce::String::fromUTF8 (names[i % 5]) + juce::String (i % 7);
        // Every eleventh row has no family. It goes into the SQL as NULL but into the expected
        // store as an empty text, so both must be filed under the same family.
        const juce::String family = i % 11 == 0 ? juce::String() : "F" + juce::String (i % 3);
        // The ids run from 0 to 4999, with -1 for every thirteenth row: row 1 gives 37, row 13
        // gives -1.
        const int id = i % 13 == 0 ? -1 : (i * 37) % 5000;
        rows.add ("(" + sqliteQuote (name) + "," + (family.isEmpty() ? juce::String ("NULL") : sqliteQuote (family)) + ","
                  + juce::String (id) + ")");
        expected.addTag (family, name, id);
    }

    QLMultiTagsDB store;
    store.openInMemory();
    QLSQLite db;
    db.openInMemory();
    ASSERT_EQ (registerMultiTagsModule (db.getHandle(), &store), SQLITE_OK);
    db.execute ("CREATE VIRTUAL TABLE t USING multitags");
    EXPECT_EQ (db.execute ("INSERT INTO t (tag_name, tag_type, ids) VALUES " + rows.joinIntoString (",")), SQLITE_OK);
    db.execute ("DROP TABLE t");

    // The loop visits only the expected families, so this count is what catches a surplus one.
    ASSERT_EQ (store.getFamilies().size(), expected.getFamilies().size());
    for (const auto& [name, family] : expected.getFamilies())
    {
        ASSERT_EQ (store.getFamilies().count (name), 1u) << name;
        const auto& built = *store.getFamilies().at (name);
        ASSERT_EQ (built.size(), family->size()) << name;
        for (const auto& [key, entry] : *family)
        {
            ASSERT_EQ (built.count (key), 1u) << name << " " << key;
            EXPECT_EQ (moduleIds (*built.at (key)->ids), moduleIds (*entry->ids)) << name << " " << key;
        }
    }
}

TEST (MultiTagsModule, AFileNameOutsideTheTagFolderIsRefused)
{
    TempFolder folder;
    // Tag files live in the MultiTags subfolder, so the first two names below both resolve to this
    // file.
    auto outside = folder.child ("keep.sqlite");
    outside.replaceWithText ("precious");

    QLSQLite db;
    db.openInMemory();
    ASSERT_EQ (registerMultiTagsModule (db.getHandle(), nullptr), SQLITE_OK);

    for (auto* name : { "../keep.sqlite", "MultiTags/../../keep.sqlite", ".." })
    {
        // A new capture for every name, so that a message from an earlier refusal cannot satisfy
        // this check.
        LogCapture log;
        EXPECT_NE (db.execute ("CREATE VIRTUAL TABLE temp.t USING multitags(path=\"" + folder.get().getFullPathName() + "\", " + name + ")"),
                   SQLITE_OK) << name;
        EXPECT_TRUE (log.contains ("refused")) << name;
    }

    // Opening a store for writing empties its file, so unchanged content shows that the file was
    // never opened that way.
    EXPECT_EQ (outside.loadFileAsString(), "precious");
}
