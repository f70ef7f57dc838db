#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/cache/QLSpectroDBase.h"
#include "database/sqlite/QLSQLite.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "waveform/pathhash/QLPathHash.h"

#include <memory>

namespace
{
juce::StringArray spectroRows (std::initializer_list<juce::String> rows)
{
    juce::StringArray result;
    for (const auto& row : rows)
        result.add (row);
    return result;
}

class QLSpectroDBaseTest : public ::testing::Test
{
protected:
    void SetUp() override    { QLApplication::setSupportFolderOverride (support.get()); }
    void TearDown() override { QLApplication::setSupportFolderOverride ({}); }

    juce::File caches() const { return support.child ("Caches"); }

    // Reads a file's statement results while no cache object has it open.
    juce::StringArray query (const char* file, const juce::String& sql)
    {
        QLSQLite db;
        EXPECT_TRUE (db.open (caches().getChildFile (file).getFullPathName(), false).isEmpty());
        juce::StringArray rows;
        auto statement = db.prepare (sql);
        if (statement == nullptr)
            return rows;
        for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
        {
            juce::StringArray cells;
            for (int c = 0; c < (int) row.size(); ++c)
                cells.add (sqliteRowGetString (row, c));
            rows.add (cells.joinIntoString ("|"));
        }
        return rows;
    }

    static QLSpectroDBase::Blocks someBlocks (char fill)
    {
        QLSpectroDBase::Blocks blocks;
        for (int c = 0; c < 2; ++c)
        {
            QLSpectroDBase::Block block (new juce::MemoryBlock (64));
            block->fillWith ((juce::uint8) (fill + c));
            blocks.add (block);
        }
        return blocks;
    }

    static juce::Image greyThumbnail (juce::uint8 level)
    {
        juce::Image image (juce::Image::SingleChannel, 173, 44, true);
        image.clear (image.getBounds(), juce::Colour (level, level, level, level));
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 173; ++x)
                *data.getPixelPointer (x, y) = level;
        return image;
    }

    qltest::TempFolder support;
};

TEST_F (QLSpectroDBaseTest, CreatesTheSchemaExactlyAndBindsTheApplicationName)
{
    std::make_unique<QLSpectroDBase>().reset();

    auto stored = [] (juce::String text) { return text.replace (" IF NOT EXISTS", ""); };
    EXPECT_EQ (query ("waveforms.sqlite", "select sql from sqlite_master order by name"),
               spectroRows ({
                   stored ("CREATE UNIQUE INDEX IF NOT EXISTS `fphash` ON `overviews` (`filepathhash`)"),
                   stored ("CREATE TABLE IF NOT EXISTS `overviews` (`id` INTEGER PRIMARY KEY, `filepath` TEXT, `filepathhash` TEXT, `timestamp` date, `overviews` BLOB)"),
                   stored ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)") }));
    EXPECT_EQ (query ("dupes.sqlite", "select sql from sqlite_master order by name"),
               spectroRows ({
                   stored ("CREATE TABLE IF NOT EXISTS `dupes` (`id` integer primary key,`hash` BLOB , `filepath` TEXT, `oversize` INTEGER,`recid` integer)"),
                   stored ("CREATE INDEX IF NOT EXISTS `hashindex` ON `dupes` (`hash`)") }));
    EXPECT_EQ (query ("spectrallogtemp.sqlite", "select sql from sqlite_master order by name"),
               spectroRows ({
                   stored ("CREATE UNIQUE INDEX IF NOT EXISTS `hashindex` ON `spectral` (`hash`)"),
                   stored ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)"),
                   stored ("CREATE UNIQUE INDEX IF NOT EXISTS `specfphash` ON `spectrum` (`filepathhash`)"),
                   stored ("CREATE TABLE IF NOT EXISTS `spectral` (`id` INTEGER PRIMARY KEY, `file_path` TEXT DEFAULT NULL, `hash` TEXT DEFAULT NULL, `spectraldata` BLOB, `mean` REAL DEFAULT 0.0, `std_dev` REAL DEFAULT 0.0)"),
                   stored ("CREATE TABLE IF NOT EXISTS `spectrum` (`id` INTEGER PRIMARY KEY, `filepath` TEXT, `filepathhash` TEXT, `timestamp` date,`data` BLOB)") }));

    // No application object: the overview rows say "qlserver"; the name is a bound value.
    EXPECT_EQ (query ("waveforms.sqlite", "select `schema`, `version` from `schema`"), spectroRows ({ "qlserver|0" }));
    EXPECT_EQ (query ("spectrallogtemp.sqlite", "select count(*), max(`version`) from `schema`"), spectroRows ({ "1|0" }));
}

TEST_F (QLSpectroDBaseTest, SecondStartKeepsRowsEmptiesDupesDeletesOldFilesAndResetsVersions)
{
    {
        QLSpectroDBase db;
        db.storeOverviews (someBlocks (3), "/sounds/a.wav");
        db.storeSpectrogram ("/sounds/a.wav", sha1OfString ("/sounds/a.wav"), greyThumbnail (40));
    }
    {
        QLSQLite dupes;
        ASSERT_TRUE (dupes.open (caches().getChildFile ("dupes.sqlite").getFullPathName(), false).isEmpty());
        dupes.execute ("insert into `dupes` (`filepath`) values ('x')");
        QLSQLite waves;
        ASSERT_TRUE (waves.open (caches().getChildFile ("waveforms.sqlite").getFullPathName(), false).isEmpty());
        waves.execute ("update `schema` set `version` = 3");
    }
    caches().getChildFile ("spectral.sqlite").replaceWithText ("old");
    caches().getChildFile ("spectraltemp.sqlite").replaceWithText ("old");

    {
        QLSpectroDBase db;
        EXPECT_EQ (db.loadOverviews ("/sounds/a.wav").size(), 2);
        const auto thumbnail = db.loadSpectrogram (sha1OfString ("/sounds/a.wav"));
        ASSERT_TRUE (thumbnail.isValid());
        EXPECT_EQ (thumbnail.getWidth(), 173);
        EXPECT_EQ (thumbnail.getPixelAt (5, 5).getAlpha(), 40);
    }
    EXPECT_FALSE (caches().getChildFile ("spectral.sqlite").exists());
    EXPECT_FALSE (caches().getChildFile ("spectraltemp.sqlite").exists());
    EXPECT_EQ (query ("dupes.sqlite", "select count(*) from `dupes`"), spectroRows ({ "0" }));
    EXPECT_EQ (query ("waveforms.sqlite", "select `version` from `schema`"), spectroRows ({ "0" }));
}

TEST_F (QLSpectroDBaseTest, OverviewsReplaceByPathAndThumbnailsKeepTheFirst)
{
    QLSpectroDBase db;
    const juce::String path ("/sounds/Thunder.wav");
    db.storeOverviews (someBlocks (1), path);
    db.storeOverviews (someBlocks (9), path);
    db.storeOverviews ({}, "/sounds/none.wav");

    const auto loaded = db.loadOverviews (path);
    ASSERT_EQ (loaded.size(), 2);
    EXPECT_EQ (static_cast<const char*> (loaded[1]->getData())[0], 10);
    EXPECT_TRUE (db.loadOverviews ("").isEmpty());
    EXPECT_TRUE (db.loadOverviews ("/sounds/none.wav").isEmpty());

    const auto hash = sha1OfString (path);
    db.storeSpectrogram (path, hash, greyThumbnail (10));
    db.storeSpectrogram (path, hash, greyThumbnail (200));
    db.storeSpectrogram (path, "other", juce::Image());
    EXPECT_EQ (db.loadSpectrogram (hash).getPixelAt (0, 0).getAlpha(), 10);
    EXPECT_FALSE (db.loadSpectrogram ("other").isValid());

    db.deleteOverviews (path);
    EXPECT_TRUE (db.loadOverviews (path).isEmpty());
    EXPECT_EQ (query ("waveforms.sqlite", "select count(*) from `overviews`"), spectroRows ({ "0" }));
}

// A store from before the bitmap width was fixed holds sheared thumbnails: its first opening
// drops them (the list makes them anew), later openings keep what is stored.
TEST_F (QLSpectroDBaseTest, AStoreOfShearedThumbnailsIsEmptiedOnceAndThenKept)
{
    const juce::String path ("/sounds/rain.wav");
    const auto hash = sha1OfString (path);
    {
        QLSpectroDBase db;
        db.storeSpectrogram (path, hash, greyThumbnail (30));
    }
    {
        // What the earlier program left: the same row, user version 0.
        QLSQLite spectra;
        ASSERT_TRUE (spectra.open (caches().getChildFile ("spectrallogtemp.sqlite").getFullPathName(), false).isEmpty());
        spectra.execute ("PRAGMA user_version = 0");
    }
    {
        QLSpectroDBase db;
        EXPECT_FALSE (db.loadSpectrogram (hash).isValid());
        db.storeSpectrogram (path, hash, greyThumbnail (60));
    }
    EXPECT_EQ (query ("spectrallogtemp.sqlite", "PRAGMA user_version"), spectroRows ({ "1" }));
    QLSpectroDBase db;
    EXPECT_EQ (db.loadSpectrogram (hash).getPixelAt (0, 0).getAlpha(), 60);
}

TEST_F (QLSpectroDBaseTest, UnparsableBlobLoadsNothing)
{
    QLSpectroDBase db;
    {
        QLSQLite waves;
        ASSERT_TRUE (waves.open (caches().getChildFile ("waveforms.sqlite").getFullPathName(), false).isEmpty());
        auto insert = waves.prepare ("insert into `overviews` (`filepathhash`, `overviews`) values (?, x'ffff0102')");
        insert->bindString (1, sha1OfString ("/bad.wav"));
        ASSERT_TRUE (insert->run());
    }
    EXPECT_TRUE (db.loadOverviews ("/bad.wav").isEmpty());
}

TEST_F (QLSpectroDBaseTest, WithoutSupportFolderThereAreNoDatabases)
{
    // A folder below a plain file can never be made.
    support.child ("plain").replaceWithText ("x");
    QLApplication::setSupportFolderOverride (support.child ("plain/support"));
    // The program refuses to start without its folder, and waits for the user to read why.
    QLRecordingAlertPresenter recorder;
    QLScopedAlertPresenter scoped (recorder);
    QLSpectroDBase db;
    db.storeOverviews (someBlocks (1), "/a.wav");
    EXPECT_TRUE (db.loadOverviews ("/a.wav").isEmpty());
    EXPECT_FALSE (db.hasOverviewDatabase());
    EXPECT_FALSE (support.child ("plain/support").exists());
    ASSERT_GE (recorder.count(), 1);
    EXPECT_EQ (recorder.alerts()[0].title, "Support Folder Error");
}

TEST_F (QLSpectroDBaseTest, CorruptOverviewDatabaseShowsTheMessageOnTheMessageThread)
{
    caches().createDirectory();
    caches().getChildFile ("waveforms.sqlite").replaceWithText (juce::String::repeatedString ("not a database ", 400));

    QLRecordingAlertPresenter recorder;
    QLScopedAlertPresenter scoped (recorder);
    QLSpectroDBase db;
    ASSERT_EQ (recorder.count(), 1);
    EXPECT_EQ (recorder.alerts()[0].title, "Waveform Database Corrupted");
    EXPECT_EQ (recorder.alerts()[0].text,
               "The waveform database is corrupted... This is stored in the Application Support folder under \"Caches\".  "
               "This folder should be archived/deleted and the application relaunched");
    EXPECT_TRUE (db.loadOverviews ("/a.wav").isEmpty());
    db.storeOverviews (someBlocks (1), "/a.wav");
}
}
