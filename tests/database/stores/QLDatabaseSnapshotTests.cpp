/*
 * Saves id sets with their search text under library ids, loads them back, and looks at the
 * resulting SQLite file through a second connection. That connection also plants states for the
 * store to meet: backdated rows, a version 0 schema and hand-made blobs. A load answers in two
 * ways, with a pointer that is null when there is no snapshot and with a text out-parameter, so
 * several tests check both. Tests that need an older schema, an unopenable path or the singletons
 * build their own setup instead of the shared fixture.
 */
#include "StoreTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/stores/QLDatabaseOptions.h"
#include "database/stores/QLDatabaseSnapshot.h"

using namespace qltest;

namespace
{
// Member order matters: file is made from folder and store from file, and C++ initialises members
// in declaration order. Destruction runs the other way, so the store goes before the folder that
// holds its file.
struct SnapshotFixture
{
    TempFolder folder;
    juce::File file { folder.child ("dbsnapshots.sqlite") };
    QLDatabaseSnapshot store { file };
};

juce::BigInteger bitsOf (std::initializer_list<int> ids)
{
    juce::BigInteger bits;
    for (int id : ids)
        bits.setBit (id);
    return bits;
}

// A request object with one plain property and one array named vec. The returned var shares
// ownership of the reference-counted object, so copies of the var refer to the same properties.
juce::var requestWithVec()
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("terms", "door");
    juce::Array<juce::var> vec { 1, 2, 3 };
    object->setProperty ("vec", vec);
    return juce::var (object);
}
}

TEST (QLDatabaseSnapshot, SavedIdsAndTextLoadBack)
{
    SnapshotFixture f;
    // Bit 200000 sits in byte 25,000 of the set, so the round trip covers a long, sparse set as
    // well as low ids.
    const auto ids = bitsOf ({ 1, 9, 200000 });

    f.store.saveSnapshot ("uuid-a", "door slam", ids, juce::var());

    juce::String text;
    auto loaded = f.store.loadSnapshot ("uuid-a", text);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (*loaded, ids);
    EXPECT_EQ (text, "door slam");

    // The bit set is stored as one zlib stream (0x78 header byte).
    StoreReader reader (f.file);
    EXPECT_EQ (reader.scalar ("select hex(substr(ids,1,1)) from snapshots"), "78");
}

TEST (QLDatabaseSnapshot, SecondSaveReplacesTheFirst)
{
    SnapshotFixture f;
    f.store.saveSnapshot ("uuid-a", "first", bitsOf ({ 1 }), juce::var());
    f.store.saveSnapshot ("uuid-a", "second", bitsOf ({ 2, 3 }), juce::var());

    // The row count shows that the second save took the place of the first row; loading alone
    // could not tell that from a newer row being preferred.
    StoreReader reader (f.file);
    EXPECT_EQ (reader.number ("select count(*) from snapshots"), 1);

    juce::String text;
    auto loaded = f.store.loadSnapshot ("uuid-a", text);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (*loaded, bitsOf ({ 2, 3 }));
    EXPECT_EQ (text, "second");
}

TEST (QLDatabaseSnapshot, EmptyOrNullIdVectorStoresNothingAndKeepsTheOldSnapshot)
{
    SnapshotFixture f;
    f.store.saveSnapshot ("uuid-a", "old", bitsOf ({ 4 }), juce::var());

    // An empty vector and a null pointer both mean that there is nothing to store. Neither may
    // erase the snapshot already held, nor change its text from "old" to "new".
    const std::vector<int> empty;
    f.store.saveSnapshot ("uuid-a", "new", &empty, juce::var());
    f.store.saveSnapshot ("uuid-a", "new", static_cast<const std::vector<int>*> (nullptr), juce::var());

    juce::String text;
    auto loaded = f.store.loadSnapshot ("uuid-a", text);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (*loaded, bitsOf ({ 4 }));
    EXPECT_EQ (text, "old");

    // The ids are out of order on purpose: a set has no order, so { 8, 5 } loads as bits 5 and 8.
    const std::vector<int> some { 8, 5 };
    f.store.saveSnapshot ("uuid-a", "new", &some, juce::var());
    EXPECT_EQ (*f.store.loadSnapshot ("uuid-a", text), bitsOf ({ 5, 8 }));
}

TEST (QLDatabaseSnapshot, SnapshotOlderThanFourteenDaysIsGoneAfterTheNextSave)
{
    SnapshotFixture f;
    f.store.saveSnapshot ("old-lib", "", bitsOf ({ 1 }), juce::var());
    f.store.saveSnapshot ("recent-lib", "", bitsOf ({ 1 }), juce::var());
    {
        // Backdates the two rows to either side of the fourteen-day limit, 15 days and 13 days.
        // The block ends the reader's life before the store writes again.
        StoreReader reader (f.file);
        reader.db->execute ("UPDATE snapshots SET updated_at = datetime('now','-15 days') WHERE db_id='old-lib'");
        reader.db->execute ("UPDATE snapshots SET updated_at = datetime('now','-13 days') WHERE db_id='recent-lib'");
    }

    // This save is under a third id, so the removal of old-lib comes from its age and not from
    // being replaced.
    f.store.saveSnapshot ("other-lib", "", bitsOf ({ 2 }), juce::var());

    juce::String text;
    EXPECT_EQ (f.store.loadSnapshot ("old-lib", text), nullptr);
    EXPECT_NE (f.store.loadSnapshot ("recent-lib", text), nullptr);
}

TEST (QLDatabaseSnapshot, LoadOfMissingIdGivesNullAndEmptyText)
{
    SnapshotFixture f;
    f.store.saveSnapshot ("uuid-a", "text", bitsOf ({ 1 }), juce::var());

    for (auto* id : { "uuid-b", "" })
    {
        // The text starts non-empty so that the check proves a failed load clears it, for an
        // unknown id and for the empty id alike.
        juce::String text ("left over");
        EXPECT_EQ (f.store.loadSnapshot (id, text), nullptr);
        EXPECT_EQ (text, "");
    }
}

TEST (QLDatabaseSnapshot, RequestIsStoredWithoutVecAndTheCallersRequestKeepsIt)
{
    SnapshotFixture f;
    const auto request = requestWithVec();

    f.store.saveSnapshot ("uuid-a", "", bitsOf ({ 1 }), request);

    // The var shares its object with the caller, so removing vec from it directly would show up
    // here. The stored text has to come from something other than a change to the caller's object.
    EXPECT_TRUE (request.hasProperty ("vec"));
    StoreReader reader (f.file);
    const auto stored = juce::JSON::parse (reader.scalar ("select facets from snapshots"));
    EXPECT_EQ (stored["terms"], juce::var ("door"));
    EXPECT_FALSE (stored.hasProperty ("vec"));

    // A request that is no object has no vec to leave out and is written as its plain JSON text.
    EXPECT_EQ (QLDatabaseSnapshot::requestToStoredText (juce::var (3)), "3");
}

TEST (QLDatabaseSnapshot, VersionZeroStoreGainsFacetsOnceAndBecomesVersionOne)
{
    TempFolder folder;
    const auto file = folder.child ("dbsnapshots.sqlite");
    {
        // Lays down a version 0 store by hand: snapshots has no facets column and the schema row
        // says 0. The block drops this connection before the store opens the file.
        StoreReader old (file);
        old.db->execute ("CREATE TABLE `snapshots` (`id` INTEGER PRIMARY KEY, `db_id` TEXT, `search_field` TEXT, `updated_at` DATETIME, `ids` BLOB)");
        old.db->execute ("CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");
        old.db->execute ("INSERT INTO `schema` VALUES ('Quillon Razi', 0)");
    }

    LogCapture log;
    // The first opening has to add the column and raise the version to 1; the second finds version
    // 1 and must not add it again. Saving in both rounds exercises the upgraded table.
    for (int opening = 0; opening < 2; ++opening)
    {
        QLDatabaseSnapshot store (file);
        store.saveSnapshot ("uuid-a", "", bitsOf ({ 1 }), juce::var());
    }

    StoreReader reader (file);
    EXPECT_EQ (reader.number ("select count(*) from pragma_table_info('snapshots') where name='facets'"), 1);
    EXPECT_EQ (reader.number ("select version from `schema`"), 1);
    EXPECT_EQ (reader.number ("select count(*) from `schema`"), 1);
    // SQLite answers the adding of an existing column with a "duplicate column" error, so its
    // absence from the log shows that the second opening did not try.
    EXPECT_FALSE (log.contains ("duplicate column"));
}

TEST (QLDatabaseSnapshot, UnopenableStoreStoresAndFindsNothing)
{
    TempFolder folder;
    LogCapture log;
    QLDatabaseSnapshot store (unopenableStoreFile (folder, "dbsnapshots.sqlite"));
    EXPECT_FALSE (store.isConnected());

    // With no connection a save is quietly dropped, and a load still keeps its contract of a null
    // pointer and cleared text.
    store.saveSnapshot ("uuid-a", "text", bitsOf ({ 1 }), juce::var());
    juce::String text ("x");
    EXPECT_EQ (store.loadSnapshot ("uuid-a", text), nullptr);
    EXPECT_EQ (text, "");
}

TEST (QLDatabaseSnapshot, SingletonStoresLiveInTheSupportFolder)
{
    TempFolder folder;
    // The override has to be set before the first getInstance call, since the stores are expected
    // in this folder.
    QLApplication::setSupportFolderOverride (folder.get());
    {
        auto app = QLApplication::getInstance();

        QLDatabaseSnapshot::getInstance()->saveSnapshot ("uuid-a", "", bitsOf ({ 1 }), juce::var());
        EXPECT_EQ (QLDatabaseSnapshot::getInstance(), QLDatabaseSnapshot::getInstance());
        QLDatabaseOptions::getInstance()->createTables ("Effects");

        EXPECT_TRUE (folder.child ("dbsnapshots.sqlite").existsAsFile());
        EXPECT_TRUE (folder.child ("dboptions.sqlite").existsAsFile());

        // Both singletons are deleted while app is still alive and before the override is lifted,
        // so that later tests do not inherit stores bound to this temporary folder.
        QLDatabaseSnapshot::deleteInstance();
        QLDatabaseOptions::deleteInstance();
    }
    QLApplication::setSupportFolderOverride ({});
}

TEST (QLDatabaseSnapshot, AStoredSetThatInflatesPastItsBoundIsNoSnapshot)
{
    SnapshotFixture f;
    f.store.saveSnapshot ("uuid-a", "text", bitsOf ({ 1 }), juce::var());

    // A few tens of kilobytes that claim 65 MB of zeros (64 MB is the most a set holds).
    auto zlibOfZeros = [] (size_t megabytes)
    {
        juce::MemoryOutputStream out;
        {
            // The inner block matters: the compressor's destructor writes the end of the stream
            // into out, which must happen before out is turned into hex.
            juce::GZIPCompressorOutputStream zip (out, 9);
            const juce::HeapBlock<char> zeros (1024 * 1024, true);
            for (size_t i = 0; i < megabytes; ++i)
                zip.write (zeros.get(), 1024 * 1024);
            // The closing 1 byte sets the lowest bit after the zeros, giving a known highest bit:
            // for 2 MB it is 2 * 1024 * 1024 * 8 = 16,777,216.
            zip.write ("\x01", 1);
        }
        // Group size 0 leaves out spaces, which an SQL X'...' literal does not accept.
        return juce::String::toHexString (out.getData(), (int) out.getDataSize(), 0);
    };

    struct Case { size_t megabytes; bool loads; };
    // The 2 MB case is the control: the same kind of hand-made blob loads when it is small enough,
    // so the null for 65 MB is due to its size and not its form.
    for (const auto& c : { Case { 65, false }, Case { 2, true } })
    {
        {
            StoreReader reader (f.file);
            reader.db->execute ("UPDATE snapshots SET ids = X'" + zlibOfZeros (c.megabytes) + "' WHERE db_id='uuid-a'");
        }
        juce::String text;
        const auto loaded = f.store.loadSnapshot ("uuid-a", text);
        EXPECT_EQ (loaded != nullptr, c.loads) << c.megabytes;
        if (loaded != nullptr)
            EXPECT_EQ (loaded->getHighestBit(), (int) (c.megabytes * 1024 * 1024 * 8)) << c.megabytes;
    }
}
