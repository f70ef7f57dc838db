/*
 * Stores presets and their sample streams in one SQLite file, as rows of two tables joined by the
 * preset's id. The constructor decides whether the file may be used and leaves the database
 * pointer null if not, which the store and load methods test before they work. Those methods take
 * the lock and, for writing, pass to variants that expect it to be held. This lets savePreset put
 * a preset and all its samples into one transaction under a single lock.
 */
#include "sampler/presets/store/QLFerriteDatabase.h"

#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/audio/QLMPEGAudioFormat.h"
#include "sampler/engine/slot/QLSlotAudioFile.h"

#include <boost/make_shared.hpp>

const char* const QLFerriteDatabase::presetRowName = "Test Preset";

namespace
{
/** Runs a statement, turning the wrapper's thrown errors into an error text. */
juce::String ferriteRun (SQLiteStatement& statement)
{
    // Callers need only test whether the text is empty, however the statement failed.
    try
    {
        return statement.execute();
    }
    catch (...)
    {
        return "sqlite error";
    }
}

SQLiteRow ferriteFetch (SQLiteStatement& statement)
{
    // A fetch that throws gives an empty row, which callers cannot tell from a query without
    // results.
    try
    {
        return statement.fetchRow();
    }
    catch (...)
    {
        return {};
    }
}
}

QLFerriteDatabase::QLFerriteDatabase (const juce::File& folder, const juce::String& fileName, Opening opening)
{
    const auto file = folder.getChildFile (fileName);

    if (opening != Opening::createIfMissing)
    {
        // SQLite would take an empty or missing file for a new database and the schema would be
        // written into it.
        if (! file.existsAsFile())
            refusal = file.getFullPathName() + " does not exist";
        else if (file.getSize() == 0)
            refusal = file.getFullPathName() + " is empty: it is no preset file";
        else if (! QLSQLite::hasDatabaseHeader (file))
            refusal = file.getFullPathName() + " is no preset file (not an SQLite database)";

        // Returns before SQLite has opened the file, so a refused file is not changed.
        if (refusal.isNotEmpty())
        {
            juce::Logger::writeToLog ("Preset file refused: " + refusal);
            return;
        }
    }

    try
    {
        database = std::make_unique<QLSQLite>();
        const auto opened = database->open (file.getFullPathName(), false);

        if (opened.isNotEmpty())
        {
            // Without a connection nothing below could run; the store is left without a database.
            jassertfalse;
            database.reset();
            return;
        }

        if (opening != Opening::createIfMissing)
        {
            // The header test only shows that this is some SQLite database; this one looks for the
            // preset table. It must run before createSchema, which would create that table and
            // make the answer meaningless.
            refusal = checkExistingPresetFile (file);
            if (refusal.isNotEmpty())
            {
                juce::Logger::writeToLog ("Preset file refused: " + refusal);
                database.reset();
                return;
            }
        }

        // A preset file opened for reading keeps its tables and schema version as they are.
        if (opening != Opening::readingPresetFile)
            createSchema();
    }
    catch (...)
    {
        jassertfalse;
        database.reset();
    }
}

QLFerriteDatabase::~QLFerriteDatabase() = default;

juce::String QLFerriteDatabase::checkExistingPresetFile (const juce::File& file)
{
    juce::String damage;
    // Only the first message is kept, as the one nearest to the cause. The handler refers to a
    // local variable, so it has to be removed again before this method returns.
    database->setDamageHandler ([&damage] (const juce::String& message) { if (damage.isEmpty()) damage = message; });
    bool hasPresets = false;

    if (auto select = database->prepare ("SELECT count(*) FROM sqlite_master WHERE `type` = 'table' AND `name` = 'ferritepresets'"))
        if (ferriteRun (*select).isEmpty())
        {
            const auto row = ferriteFetch (*select);
            hasPresets = ! row.empty() && sqliteRowGetInt (row, 0) > 0;
        }

    database->setDamageHandler (nullptr);

    // Tested before the table, because a damaged file may also fail the query, and damage is the
    // more exact reason.
    if (damage.isNotEmpty())
        return file.getFullPathName() + " is damaged (SQLite: " + damage + ")";
    if (! hasPresets)
        return file.getFullPathName() + " is an SQLite database but no preset file: it has no preset table";
    return {};
}

// Runs at each opening that is not for reading only, so the tables and indexes are created only
// where they do not exist.
void QLFerriteDatabase::createSchema()
{
    database->execute ("CREATE TABLE IF NOT EXISTS `ferritepresets` (`id` integer primary key autoincrement, `preset_name` TEXT, "
                       "`data` BLOB, `date_modified` DATETIME, `encrypted` INTEGER default 0, `security_hash` TEXT)");
    // This index makes REPLACE overwrite a preset of the same name; without it each save would add
    // another row.
    database->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `presetindex` on `ferritepresets` (`preset_name`)");
    database->execute ("CREATE TABLE IF NOT EXISTS `ferritedata` (`id` integer primary key autoincrement, `reference` TEXT, "
                       "`data` BLOB default NULL, `date_modified` DATETIME, `preset_id` INTEGER NOT NULL)");
    // References are unique in the whole file and not per preset: storing one again under another
    // preset takes over the existing row.
    database->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `checkindex` on `ferritedata` (`reference`)");
    database->execute ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");

    auto select = database->prepare ("select `version` from `schema`");
    if (select == nullptr || ferriteRun (*select).isNotEmpty())
        return;

    // A new file has no version row: the version stays 0, a row with 0 is inserted, the column is
    // added and the last statement sets 1. At the next opening 1 is read and the method returns
    // before ALTER TABLE, which SQLite rejects for a column that is already there.
    int version = 0;
    const auto row = ferriteFetch (*select);
    // Finishes the read before the statements below change the schema.
    select.reset();

    if (! row.empty())
    {
        version = sqliteRowGetInt (row, 0);
    }
    else if (auto insert = database->prepare ("INSERT into `schema` (`schema`,`version`) VALUES (?,0)"))
    {
        // The name is bound, not spliced into the text.
        insert->bindString (1, getQLApplicationName());
        ferriteRun (*insert);
    }

    if (version == 1)
        return;

    // Only a file at version 0 lacks the column; any other version is set to 1 as it is.
    if (version == 0)
        database->execute ("ALTER TABLE `ferritepresets` ADD COLUMN `tags` TEXT default null");

    database->execute ("UPDATE `schema` SET `version` =1");
}

// Gives -1 without a database, when the query fails and when the table has no row, so 0 always
// means a stored version.
int QLFerriteDatabase::getSchemaVersion()
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return -1;

    auto select = database->prepare ("select `version` from `schema`");
    if (select == nullptr || ferriteRun (*select).isNotEmpty())
        return -1;

    const auto row = ferriteFetch (*select);
    return row.empty() ? -1 : sqliteRowGetInt (row, 0);
}

int QLFerriteDatabase::storePreset (const juce::String& presetName, const Block& data)
{
    if (database == nullptr)
        return -1;

    const juce::ScopedLock sl (lock);
    return storePresetLocked (presetName, data);
}

// The caller holds the lock. The returned row id is the one that sample rows must carry as their
// preset_id.
int QLFerriteDatabase::storePresetLocked (const juce::String& presetName, const Block& data)
{
    // REPLACE deletes the row of the same name and inserts a new one. The preset therefore gets a
    // new id with each save, an id kept from earlier no longer names a row, and columns not listed
    // here return to their defaults.
    auto replace = database->prepare ("REPLACE into `ferritepresets` (`preset_name`,`data`,`encrypted`,`date_modified`) "
                                      "VALUES (?,?,?,datetime('now'))");
    if (replace == nullptr)
    {
        jassertfalse;
        return -1;
    }

    replace->bindString (1, presetName);
    // A null block is stored as an empty one.
    replace->bindMemoryBlock (2, data != nullptr ? data : boost::make_shared<juce::MemoryBlock>());
    replace->bind (3, false);

    if (ferriteRun (*replace).isNotEmpty())
        return -1;

    return (int) database->getLastInsertRowId();
}

// Null means no database, a failed query or no preset of that name.
QLFerriteDatabase::Block QLFerriteDatabase::loadPreset (const juce::String& presetName)
{
    if (database == nullptr)
        return {};

    const juce::ScopedLock sl (lock);

    auto select = database->prepare ("SELECT `data` from `ferritepresets`  where `preset_name`=?");
    if (select == nullptr)
    {
        jassertfalse;
        return {};
    }

    select->bindString (1, presetName);
    if (ferriteRun (*select).isNotEmpty())
        return {};

    const auto row = ferriteFetch (*select);
    if (row.empty())
        return {};

    return sqliteRowGetBlob (row, 0);
}

// Returns the number of writes, or -1 as soon as one fails, with the earlier chunks already
// written. 10000 bytes in chunks of 4096 go out as 4096, 4096 and 1808, giving 3. A chunk size of
// 0 or less writes everything at once, and a size of 0 writes nothing and returns 0.
int QLFerriteDatabase::writeInChunks (juce::OutputStream& stream, const void* data, size_t size, int chunkSize)
{
    const size_t step = chunkSize > 0 ? (size_t) chunkSize : juce::jmax ((size_t) 1, size);
    int writes = 0;

    for (size_t done = 0; done < size;)
    {
        const auto count = juce::jmin (step, size - done);
        if (! stream.write (static_cast<const char*> (data) + done, count))
            return -1;

        done += count;
        ++writes;
    }

    return writes;
}

juce::Result QLFerriteDatabase::storeSampleData (int presetId, const juce::String& reference, const Block& data)
{
    jassert (presetId > 0);
    jassert (reference.isNotEmpty());
    jassert (data != nullptr);

    if (database == nullptr)
        return juce::Result::fail ("no db");

    const juce::ScopedLock sl (lock);
    return storeSampleDataLocked (presetId, reference, data);
}

// Works in two steps with the lock held: a row is inserted that carries only the blob's size, then
// the bytes are streamed into it. If the second step fails the row already exists, and within
// savePreset the rollback removes it.
juce::Result QLFerriteDatabase::storeSampleDataLocked (int presetId, const juce::String& reference, const Block& data)
{
    // A missing stream is stored as an empty one, which loads as no audio.
    const auto bytes = data != nullptr ? data : boost::make_shared<juce::MemoryBlock>();

    auto replace = database->prepare ("REPLACE into `ferritedata` (`reference`,`preset_id`,`data`,`date_modified`) "
                                      "VALUES (?,?,?,datetime('now'))");
    if (replace == nullptr)
    {
        jassertfalse;
        return juce::Result::fail ("no db");
    }

    replace->bindString (1, reference);
    replace->bindInt (2, presetId);
    // The full size has to be given now, because SQLite's incremental blob writing can fill a blob
    // but not make it longer.
    replace->bind (3, SQLiteBlobHolder { (juce::int32) bytes->getSize() });

    if (ferriteRun (*replace).isNotEmpty())
        return juce::Result::fail ("no db");

    // The insert is finished before the blob of the same row is opened.
    replace.reset();
    const auto rowId = database->getLastInsertRowId();

    if (rowId <= 0)
    {
        jassertfalse;
        return juce::Result::fail ("no db");
    }

    std::unique_ptr<SQLiteWriteBlob> writer (database->openWriteBlob ("ferritedata", "data", rowId, "main"));
    if (writer == nullptr)
        return juce::Result::fail ("unable to create blob writer");

    // Writes one database page's worth of bytes at a time.
    if (writeInChunks (*writer, bytes->getData(), bytes->getSize(), database->getPageSize()) < 0)
    {
        jassertfalse;
        return juce::Result::fail ("failed to write blob");
    }

    return juce::Result::ok();
}

// Decodes the stored stream into a float buffer. Null covers every way of having no audio: no row,
// an empty blob, an unknown format, a length that does not fit the bytes or a failed read.
QLFerriteDatabase::Buffer QLFerriteDatabase::loadSampleData (const juce::String& reference)
{
    if (database == nullptr)
        return {};

    const juce::ScopedLock sl (lock);

    auto select = database->prepare ("SELECT `data` from `ferritedata`  where `reference`=?");
    if (select == nullptr)
    {
        jassertfalse;
        return {};
    }

    select->bindString (1, reference);
    if (ferriteRun (*select).isNotEmpty())
        return {};

    const auto row = ferriteFetch (*select);
    if (row.empty())
        return {};

    const auto bytes = sqliteRowGetBlob (row, 0);
    if (bytes == nullptr || bytes->getSize() == 0)
        return {};

    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);

    // The input stream reads the block in place without copying it, so bytes must outlive the
    // reader; being declared earlier, it is destroyed later.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (*bytes, false)));
    // The stream's header claims the length: bounded by what the blob's bytes can hold, as a
    // samples folder's file is, before anything that size is allocated and decoded.
    if (reader == nullptr || ! QLSlotAudioFile::claimFits (*reader, (juce::int64) bytes->getSize()))
        return {};

    auto buffer = boost::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    // After a failed read the buffer is dropped, so a partly decoded sound is not returned.
    if (! reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true))
        return {};

    return buffer;
}

juce::Result QLFerriteDatabase::savePreset (const juce::String& presetName, const Block& data, const std::vector<SampleData>& samples)
{
    if (database == nullptr)
        return juce::Result::fail ("no db");

    // Held from BEGIN to COMMIT or ROLLBACK, so that calls from other threads that take this lock
    // cannot slip into the transaction.
    const juce::ScopedLock sl (lock);

    if (database->execute ("BEGIN TRANSACTION") != 0)
        return juce::Result::fail ("no db");

    auto outcome = juce::Result::ok();
    // Stored first, because the samples need the id that this save gives the preset.
    const int presetId = storePresetLocked (presetName, data);

    if (presetId <= 0)
        outcome = juce::Result::fail ("unable to store preset");

    // The first failing sample ends the loop, and its error is the one returned.
    for (size_t i = 0; outcome.wasOk() && i < samples.size(); ++i)
        outcome = storeSampleDataLocked (presetId, samples[i].first, samples[i].second);

    // A failed commit counts as a failed save as well and leads to the rollback below.
    if (outcome.wasOk() && database->execute ("COMMIT TRANSACTION") != 0)
        outcome = juce::Result::fail ("no db");

    // Nothing of a failed save stays: the file keeps its previous preset and samples.
    if (outcome.failed())
        database->execute ("ROLLBACK TRANSACTION");

    return outcome;
}
