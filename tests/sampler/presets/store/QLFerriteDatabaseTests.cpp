/*
 * Exercises the SQLite file that holds presets and their audio, using a fresh temporary folder for
 * each test. The store under test writes through its own connection, and a second connection on
 * the same file then looks at the raw rows, sets up older tables or plants a trigger that makes a
 * write fail. Preset rows are found by name and sample rows by reference, and a sample row carries
 * the id of the preset it was stored for. Audio goes in as FLAC bytes and comes back as a decoded
 * buffer, or as null when that cannot be done.
 */
#include "../PresetFileFixtures.h"

#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"
#include "sampler/engine/sound/QLSamplerSoundArchiver.h"

namespace
{
struct FerriteStoreFixture : ::testing::Test
{
    qltest::TempFolder folder;

    juce::File file() const  { return folder.child ("kit.ferrite"); }

    /** A second connection on the file, for looking at what the store wrote. */
    std::unique_ptr<QLSQLite> inspect() const
    {
        auto db = std::make_unique<QLSQLite>();
        EXPECT_EQ (db->open (file().getFullPathName(), false), "");
        return db;
    }

    static juce::StringArray column (QLSQLite& db, const juce::String& sql)  { return qlpresettest::column (db, sql); }

    static juce::StringArray presetColumns (QLSQLite& db)
    {
        juce::StringArray names;
        auto statement = db.prepare ("pragma table_info(`ferritepresets`)");
        statement->execute();
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            names.add (sqliteRowGetString (row, 1));
        return names;
    }

    static QLFerriteDatabase::Block flacOf (int channels, int frames, float value)
    {
        juce::AudioBuffer<float> audio (channels, frames);
        // Each channel gets a sine of its own: channel 0 advances 0.01 radians per frame and
        // channel 1 advances 0.02. A test can therefore tell the channels apart and work out any
        // sample.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, value * std::sin ((float) i * 0.01f * (float) (c + 1)));
        auto block = boost::make_shared<juce::MemoryBlock>();
        EXPECT_EQ (QLSamplerSoundArchiver::writeFlac (audio, 48000.0, *block), "");
        return block;
    }

    static QLFerriteDatabase::Block bytes (const char* text)
    {
        // The terminating zero is not stored, so the block holds exactly the characters of the
        // text.
        return boost::make_shared<juce::MemoryBlock> (text, std::strlen (text));
    }
};

// Notes the size of each write it is given, including one it refuses, and keeps none of the data.
struct CountingStream : juce::OutputStream
{
    std::vector<size_t> writes;
    bool fail = false;
    bool write (const void*, size_t n) override
    {
        writes.push_back (n);
        return ! fail;
    }
    juce::int64 getPosition() override  { return 0; }
    bool setPosition (juce::int64) override  { return true; }
    void flush() override {}
};

TEST_F (FerriteStoreFixture, ANewFileGetsTheTablesIndexesAndSchemaRowAtVersionOneAndOpeningAgainChangesNothing)
{
    {
        QLFerriteDatabase store (folder.get(), "kit.ferrite");
        ASSERT_TRUE (store.isOpen());
        EXPECT_EQ (store.getSchemaVersion(), 1);
    }
    auto db = inspect();
    // SQLite's own objects have names that begin with sqlite_ and are left out, so the list holds
    // just the store's tables and indexes, sorted by name.
    const auto objects = column (*db, "select name from sqlite_master where name not like 'sqlite_%' order by name");
    EXPECT_EQ (objects.joinIntoString (","), "checkindex,ferritedata,ferritepresets,presetindex,schema");
    EXPECT_EQ (column (*db, "select `schema` || '/' || `version` from `schema`").joinIntoString (","), getQLApplicationName() + "/1");
    EXPECT_TRUE (presetColumns (*db).contains ("tags"));
    // 65536 is the largest page size SQLite allows, and the same number is used as the chunk size
    // in the streaming test below.
    EXPECT_EQ (column (*db, "pragma page_size").joinIntoString (""), "65536");
    // The second connection is let go before the file is opened again, so it is not still held
    // while the store starts up.
    db.reset();

    {
        QLFerriteDatabase again (folder.get(), "kit.ferrite");
        EXPECT_EQ (again.getSchemaVersion(), 1);
    }
    db = inspect();
    EXPECT_EQ (column (*db, "select count(*) from `schema`").joinIntoString (""), "1");
    // Seven equals the six columns of the older table in the next test plus the tags column, so
    // opening again has not added a column.
    EXPECT_EQ (presetColumns (*db).size(), 7);
}

TEST_F (FerriteStoreFixture, OlderSchemaVersionsAreBroughtToOneAndOnlyVersionZeroGetsTheTagsColumn)
{
    struct Case { int version; bool getsTags; };
    for (const auto& c : { Case { 0, true }, Case { 2, false } })
    {
        // Both cases use the same path, so the file must go first or the second CREATE TABLE would
        // meet the tables of the first case.
        file().deleteFile();
        {
            // The inner scope ends this connection before the store opens the file, so the store
            // finds the old tables already complete.
            auto db = inspect();
            db->execute ("CREATE TABLE `ferritepresets` (`id` integer primary key autoincrement, `preset_name` TEXT, `data` BLOB, "
                         "`date_modified` DATETIME, `encrypted` INTEGER default 0, `security_hash` TEXT)");
            db->execute ("CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");
            db->execute ("INSERT INTO `schema` VALUES ('old', " + juce::String (c.version) + ")");
        }
        QLFerriteDatabase store (folder.get(), "kit.ferrite");
        EXPECT_EQ (store.getSchemaVersion(), 1) << c.version;
        // Both files now say version 1, but the one that came from version 2 still lacks the
        // column. The version number alone therefore does not tell whether tags exist.
        auto db = inspect();
        EXPECT_EQ (presetColumns (*db).contains ("tags"), c.getsTags) << c.version;
    }
}

TEST_F (FerriteStoreFixture, StoringAnExistingNameReplacesItsRowUnderANewIdAndSampleRowsKeepTheirPresetId)
{
    QLFerriteDatabase store (folder.get(), "kit.ferrite");
    const int first = store.storePreset ("Test Preset", bytes ("first"));
    ASSERT_GT (first, 0);
    ASSERT_TRUE (store.storeSampleData (first, "abc", bytes ("audio one")).wasOk());

    const int second = store.storePreset ("Test Preset", bytes ("second"));
    // The row is not updated in place: the name now belongs to a higher id and the first id no
    // longer exists in the presets table.
    EXPECT_GT (second, first);
    const auto loaded = store.loadPreset ("Test Preset");
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->toString(), "second");
    EXPECT_EQ (store.loadPreset ("Other"), nullptr);

    auto db = inspect();
    EXPECT_EQ (column (*db, "select count(*) from `ferritepresets`").joinIntoString (""), "1");
    // The sample row still names the first preset id, although that row is gone. Storing a preset
    // by itself leaves the sample table as it was.
    EXPECT_EQ (column (*db, "select `preset_id` from `ferritedata`").joinIntoString (","), juce::String (first));

    // The same reference again replaces its row with the new id and data; a new one is added
    // and nothing is ever deleted.
    db.reset();
    ASSERT_TRUE (store.storeSampleData (second, "abc", bytes ("audio two")).wasOk());
    ASSERT_TRUE (store.storeSampleData (second, "def", bytes ("audio three")).wasOk());
    db = inspect();
    EXPECT_EQ (column (*db, "select `reference` || '/' || `preset_id` || '/' || cast(`data` as text) from `ferritedata` order by `reference`")
                   .joinIntoString (","),
               "abc/" + juce::String (second) + "/audio two,def/" + juce::String (second) + "/audio three");
    // Expected are encrypted at its default 0, a modification date that was filled in, and a
    // security hash left null.
    EXPECT_EQ (column (*db, "select `encrypted` || '/' || (`date_modified` is not null) || '/' || (`security_hash` is null) from `ferritepresets`")
                   .joinIntoString (""), "0/1/1");
}

TEST_F (FerriteStoreFixture, SampleDataIsStreamedInPageSizedChunksAndDecodesBack)
{
    struct Case { size_t size; std::vector<size_t> writes; };
    // An exact multiple of the chunk size ends without an extra empty write, one byte over adds a
    // write of size 1, and empty data gives no write at all. The return value is the number of
    // writes.
    for (const auto& c : { Case { 131072, { 65536, 65536 } }, Case { 65537, { 65536, 1 } }, Case { 0, {} } })
    {
        juce::MemoryBlock data (c.size, true);
        CountingStream stream;
        EXPECT_EQ (QLFerriteDatabase::writeInChunks (stream, data.getData(), data.getSize(), 65536), (int) c.writes.size());
        EXPECT_EQ (stream.writes, c.writes) << c.size;
    }
    CountingStream failing;
    failing.fail = true;
    juce::MemoryBlock data (10, true);
    // Ten bytes in chunks of four would take writes of 4, 4 and 2. The first refusal ends the loop
    // with -1, so just one write is recorded.
    EXPECT_EQ (QLFerriteDatabase::writeInChunks (failing, data.getData(), data.getSize(), 4), -1);
    EXPECT_EQ (failing.writes.size(), 1u);

    QLFerriteDatabase store (folder.get(), "kit.ferrite");
    const int id = store.storePreset ("Test Preset", bytes ("preset"));

    // Exactly two pages of bytes arrive whole.
    auto pages = boost::make_shared<juce::MemoryBlock> (131072);
    // The pattern runs through all 256 byte values, zero among them, so a copy that treated the
    // data as text would stop early and fail the comparison.
    for (size_t i = 0; i < pages->getSize(); ++i)
        (*pages)[i] = (char) (i * 7);
    ASSERT_TRUE (store.storeSampleData (id, "pages", pages).wasOk());
    {
        auto db = inspect();
        // These bytes are not FLAC, so they are read straight from the column and not through the
        // loading method, which decodes.
        auto select = db->prepare ("select `data` from `ferritedata` where `reference`='pages'");
        select->execute();
        const auto stored = sqliteRowGetBlob (select->fetchRow(), 0);
        ASSERT_NE (stored, nullptr);
        EXPECT_TRUE (*stored == *pages);
    }

    const auto flac = flacOf (2, 48000, 0.5f);
    ASSERT_TRUE (store.storeSampleData (id, "sound", flac).wasOk());
    const auto audio = store.loadSampleData ("sound");
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getNumChannels(), 2);
    EXPECT_EQ (audio->getNumSamples(), 48000);
    // Channel 1 at frame 1000 is 0.5 times the sine of 20. FLAC holds integer samples, so the
    // value comes back rounded and is compared with a small tolerance.
    EXPECT_NEAR (audio->getSample (1, 1000), 0.5f * std::sin (1000 * 0.02f), 1.0e-5f);
}

TEST_F (FerriteStoreFixture, MissingNullAndUndecodableAudioLoadAsNull)
{
    QLFerriteDatabase store (folder.get(), "kit.ferrite");
    const int id = store.storePreset ("Test Preset", bytes ("preset"));
    ASSERT_TRUE (store.storeSampleData (id, "junk", bytes ("not a flac stream")).wasOk());
    // Valid audio is stored first and then set to NULL, so the null result comes from the empty
    // column and not from bytes that fail to decode.
    ASSERT_TRUE (store.storeSampleData (id, "nulled", flacOf (1, 100, 0.1f)).wasOk());
    inspect()->execute ("UPDATE `ferritedata` SET `data` = NULL WHERE `reference` = 'nulled'");

    for (const char* reference : { "junk", "nulled", "absent" })
        EXPECT_EQ (store.loadSampleData (reference), nullptr) << reference;
}

TEST_F (FerriteStoreFixture, AStreamClaimingMoreFramesThanItsBytesCanHoldLoadsAsNull)
{
    QLFerriteDatabase store (folder.get(), "kit.ferrite");
    const int id = store.storePreset ("Test Preset", bytes ("preset"));
    const auto whole = flacOf (1, 4096, 0.25f);
    ASSERT_TRUE (store.storeSampleData (id, "whole", whole).wasOk());
    // Keeps the premise of the test true: the whole stream is small, so the larger frame counts
    // claimed below cannot be backed by its bytes.
    ASSERT_LT (whole->getSize(), (size_t) 14000);

    // STREAMINFO's channel count (less one, 3 bits at bit 41) and total sample count (36 bits)
    // in the eight bytes at 18: claims that these few thousand bytes could never hold, one
    // within the sampler's bound of samples and one of 64 GB of floats; and a claim they can.
    const auto claiming = [&] (int channels, juce::uint64 frames)
    {
        // Works on a copy, since the untouched stream is already stored and each claim must start
        // from it.
        auto block = boost::make_shared<juce::MemoryBlock> (*whole);
        auto* b = static_cast<juce::uint8*> (block->getData());
        EXPECT_EQ (std::memcmp (b, "fLaC", 4), 0);
        juce::uint64 field = 0;
        // The eight bytes are big-endian, so they are gathered with the first byte as the highest.
        for (int i = 0; i < 8; ++i)
            field = (field << 8) | b[18 + i];
        // The mask clears just the channel bits and the low 36 bits and leaves the sample rate and
        // bit depth as they were. Eight channels are stored as 7, shifted up by 41.
        field = (field & ~(((juce::uint64) 7 << 41) | (((juce::uint64) 1 << 36) - 1))) | ((juce::uint64) (channels - 1) << 41) | frames;
        // Written back from the last byte to the first, as the lowest eight bits belong at the
        // end.
        for (int i = 7; i >= 0; --i, field >>= 8)
            b[18 + i] = (juce::uint8) field;
        return block;
    };
    ASSERT_TRUE (store.storeSampleData (id, "claims", claiming (1, 60'000'000)).wasOk());
    // 0x7fffffff is the largest signed 32-bit value, so the frame count still fits an int; with
    // eight channels of four bytes each it comes to about 64 GB.
    ASSERT_TRUE (store.storeSampleData (id, "gigabytes", claiming (8, 0x7fffffff)).wasOk());
    // Puts the true values in again, which shows that rewriting the header does not by itself make
    // a stream unreadable.
    ASSERT_TRUE (store.storeSampleData (id, "modest", claiming (1, 4096)).wasOk());

    for (const char* reference : { "claims", "gigabytes" })
        EXPECT_EQ (store.loadSampleData (reference), nullptr) << reference;
    for (const char* reference : { "whole", "modest" })
    {
        const auto audio = store.loadSampleData (reference);
        ASSERT_NE (audio, nullptr) << reference;
        EXPECT_EQ (audio->getNumSamples(), 4096) << reference;
    }
}

TEST_F (FerriteStoreFixture, FailuresAreReturnedWithTheirTexts)
{
    // A folder that does not exist: no database at all.
    QLFerriteDatabase nowhere (folder.child ("missing/deeper"), "kit.ferrite");
    EXPECT_FALSE (nowhere.isOpen());
    // Without a database each call still returns: -1 in place of an id, null for a load and a
    // failed result with its text for a store.
    EXPECT_EQ (nowhere.storePreset ("Test Preset", bytes ("x")), -1);
    EXPECT_EQ (nowhere.loadPreset ("Test Preset"), nullptr);
    EXPECT_EQ (nowhere.storeSampleData (1, "abc", bytes ("x")).getErrorMessage(), "no db");
    EXPECT_EQ (nowhere.loadSampleData ("abc"), nullptr);
    EXPECT_EQ (nowhere.savePreset ("Test Preset", bytes ("x"), {}).getErrorMessage(), "no db");

    // A row that is gone by the time its blob is opened.
    QLFerriteDatabase store (folder.get(), "kit.ferrite");
    // The trigger removes the new row within the insert itself, so the insert succeeds but there
    // is no row left to open a blob on. Other references are not affected.
    inspect()->execute ("CREATE TRIGGER `vanish` AFTER INSERT ON `ferritedata` WHEN new.`reference` = 'bad' "
                        "BEGIN DELETE FROM `ferritedata` WHERE `id` = new.`id`; END");
    const int id = store.storePreset ("Test Preset", bytes ("x"));
    EXPECT_EQ (store.storeSampleData (id, "bad", bytes ("audio")).getErrorMessage(), "unable to create blob writer");
}

TEST_F (FerriteStoreFixture, ASaveThatFailsPartWayLeavesThePreviousPresetAndSamples)
{
    QLFerriteDatabase store (folder.get(), "kit.ferrite");
    // This preset and its one sample are the state that must still be there after the failing
    // save.
    ASSERT_TRUE (store.savePreset ("Test Preset", bytes ("old preset"), { { "aaa", bytes ("old audio") } }).wasOk());
    inspect()->execute ("CREATE TRIGGER `vanish` AFTER INSERT ON `ferritedata` WHEN new.`reference` = 'bad' "
                        "BEGIN DELETE FROM `ferritedata` WHERE `id` = new.`id`; END");

    // The list has a sample that replaces an existing one, one that is new and one that fails, so
    // both kinds of change have to be undone.
    const auto result = store.savePreset ("Test Preset", bytes ("new preset"),
                                          { { "aaa", bytes ("new audio") }, { "bbb", bytes ("more") }, { "bad", bytes ("fails") } });
    EXPECT_EQ (result.getErrorMessage(), "unable to create blob writer");

    EXPECT_EQ (store.loadPreset ("Test Preset")->toString(), "old preset");
    auto db = inspect();
    // One row with the old audio means that the replacement of aaa was taken back and that bbb did
    // not stay behind.
    EXPECT_EQ (column (*db, "select `reference` || '=' || cast(`data` as text) from `ferritedata` order by `reference`").joinIntoString (","),
               "aaa=old audio");
}
}
