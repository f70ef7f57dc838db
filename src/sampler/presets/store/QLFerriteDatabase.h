#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <utility>
#include <vector>

class QLSQLite;

/**
    A ".ferrite" preset file: an SQLite database holding one serialised SamplerPreset (table
    `ferritepresets`, unique on `preset_name`) and the FLAC audio of every distinct sound it plays
    (table `ferritedata`, unique on `reference`, the sound's checksum text), so that the file
    restores the sampler without the library the sounds came from.

    An instance lives for one save, load or tag operation and closes the file when deleted.
    Construction creates a missing file (65536-byte pages) and brings its schema to version 1.
    Failures are returned, never thrown: -1 from storePreset, null from the loads, a failed result
    from storeSampleData and savePreset. Any thread; each operation holds the instance's lock from
    its first statement to its last read or write.
*/
class QLFerriteDatabase
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Buffer = boost::shared_ptr<juce::AudioBuffer<float>>;
    /** A sound's checksum text and its FLAC stream. */
    using SampleData = std::pair<juce::String, Block>;

    /** How a store is opened: as the sampler's preset writer does, making a missing file; or
        only as a preset file that is there already, as the tag utilities read and write one. The
        second refuses a file that is empty, no SQLite database, damaged or no preset store
        (no `ferritepresets` table), and writes nothing into it. The third refuses the same and,
        for a file it takes, still writes nothing: opening a preset to load it leaves the file as it was. */
    enum class Opening { createIfMissing, existingPresetFile, readingPresetFile };

    QLFerriteDatabase (const juce::File& folder, const juce::String& fileName, Opening opening = Opening::createIfMissing);
    virtual ~QLFerriteDatabase();

    /** False when the file could not be opened or set up; every operation then fails. */
    bool isOpen() const noexcept  { return database != nullptr; }
    /** Why an existing file was refused; empty when it was not. */
    const juce::String& getRefusal() const noexcept  { return refusal; }

    /** Replaces (or adds) the row of that name; the new row's id, or -1. The id changes on every
        store: sample rows keep the id they were stored with. */
    int storePreset (const juce::String& presetName, const Block& data);
    /** The `data` of the row of that name; null when there is none. */
    Block loadPreset (const juce::String& presetName);

    /** Replaces (or adds) the audio stored under the reference. The FLAC bytes are never bound to
        the statement: a zero-filled blob of their size is inserted and filled page by page.
        Fails with "no db", "unable to create blob writer" or "failed to write blob". */
    juce::Result storeSampleData (int presetId, const juce::String& reference, const Block& data);
    /** The decoded audio stored under the reference; null when there is no such row, its data is
        NULL, or it does not decode. */
    Buffer loadSampleData (const juce::String& reference);

    /** One whole save: the preset row and every sample row in one transaction, so that a failure
        part-way leaves the file as it was (the previous preset and its samples). The first failure
        is returned; "unable to store preset" when the preset row could not be written. */
    juce::Result savePreset (const juce::String& presetName, const Block& data, const std::vector<SampleData>& samples);

    /** The schema row's version after construction (-1 without a database). */
    int getSchemaVersion();

    /** Writes the bytes into the stream from its current position in chunks of at most
        chunkSize bytes; the number of writes made, or -1 when one failed. A chunk size that is
        not positive writes everything at once. */
    static int writeInChunks (juce::OutputStream& stream, const void* data, size_t size, int chunkSize);

    /** The name every preset file of the sampler keeps its single preset under. */
    static const char* const presetRowName;

private:
    void createSchema();
    /** Why the open connection is no preset store to use; empty when it is one. */
    juce::String checkExistingPresetFile (const juce::File& file);

    juce::String refusal;
    juce::Result storeSampleDataLocked (int presetId, const juce::String& reference, const Block& data);
    int storePresetLocked (const juce::String& presetName, const Block& data);

    juce::CriticalSection lock;
    std::unique_ptr<QLSQLite> database;

    JUCE_DECLARE_NON_COPYABLE (QLFerriteDatabase)
};
