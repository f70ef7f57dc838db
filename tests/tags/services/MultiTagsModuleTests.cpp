#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "tags/services/MultiTagsModule.h"
#include "tags/services/QLMultiTagsDB.h"

#include <sqlite3.h>

using namespace qltest;

namespace
{
/** The number of the process's threads named name (Linux keeps them in /proc). */
int threadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}

juce::String moduleIds (const juce::BigInteger& ids)
{
    juce::StringArray list;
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

    const int before = threadsNamed ("multitags");
    EXPECT_EQ (db.execute ("CREATE VIRTUAL TABLE temp.t USING multitags(path=\"" + folder.get().getFullPathName() + "\", lib.sqlite)"), SQLITE_OK);
    // The thread names itself once it runs.
    EXPECT_TRUE (waitUntilHoldingMessages ([before] { return threadsNamed ("multitags") == before + 1; }));

    db.execute ("INSERT INTO temp.t (tag_name, tag_type, ids) VALUES ('x', 'Mood', 1), ('x', 'Mood', 5), ('x', 'Mood', 5)");
    db.execute ("DROP TABLE temp.t");
    EXPECT_EQ (threadsNamed ("multitags"), before);

    QLMultiTagsDB written;
    ASSERT_TRUE (written.loadFile (folder.get(), "lib.sqlite").wasOk());
    ASSERT_EQ (written.getFamilies().size(), 1u);
    const auto& mood = *written.getFamilies().at ("Mood");
    ASSERT_EQ (mood.size(), 1u);
    EXPECT_EQ (moduleIds (*mood.at ("x")->ids), "1,5");
}

TEST (MultiTagsModule, EveryQueuedInsertIsAddedBeforeTheTablesAreSaved)
{
    QLMultiTagsDB store;
    store.openInMemory();
    QLSQLite db;
    db.openInMemory();
    ASSERT_EQ (registerMultiTagsModule (db.getHandle(), &store), SQLITE_OK);

    db.execute ("CREATE VIRTUAL TABLE t USING multitags");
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

TEST (MultiTagsModule, AFileNameOutsideTheTagFolderIsRefused)
{
    TempFolder folder;
    auto outside = folder.child ("keep.sqlite");
    outside.replaceWithText ("precious");

    QLSQLite db;
    db.openInMemory();
    ASSERT_EQ (registerMultiTagsModule (db.getHandle(), nullptr), SQLITE_OK);

    for (auto* name : { "../keep.sqlite", "MultiTags/../../keep.sqlite", ".." })
    {
        LogCapture log;
        EXPECT_NE (db.execute ("CREATE VIRTUAL TABLE temp.t USING multitags(path=\"" + folder.get().getFullPathName() + "\", " + name + ")"),
                   SQLITE_OK) << name;
        EXPECT_TRUE (log.contains ("refused")) << name;
    }

    EXPECT_EQ (outside.loadFileAsString(), "precious");
}
