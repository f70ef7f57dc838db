#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <FLAC/metadata.h>

#include <string>
#include <utility>
#include <vector>

class KeyedMemoryBlock;
class QLCFDictionary;

/** The metadata block list of one FLAC file, held in memory through libFLAC's chain interface,
    with the edits the program makes to it: its own APPLICATION blocks, the Vorbis comments and
    the chapter comments. Every edit writes the whole chain back (using padding where it can),
    unless writes are held, and returns an empty text or what went wrong. A chain that no longer
    fits is written into a copy beside the file, which replaces the file once it is complete, so
    a failed write leaves the file as it was. A file that is read-only, or whose blocks libFLAC's
    stream decoder cannot read, is never written. Owned by its FlacMetadata; one thread at a time. */
class FlacChain
{
public:
    FlacChain();
    ~FlacChain();

    /** Reads the file's blocks; empty on success, else "Chain Status:" and libFLAC's status. */
    juce::String read (const juce::String& path);
    /** Puts the blocks the parser understands into the store (APPLICATION blocks only with
        readApplications) and copies the stream's properties. */
    void readBlocks (bool readApplications, KeyedMemoryBlock& store);

    /** Replaces every APPLICATION block of that id with one holding the body (none when empty). */
    juce::String setApplicationBlock (const juce::String& id, const juce::MemoryBlock& body);
    /** The program's own container (total length, "qlgz", size, body) as the APPLICATION "QLED". */
    juce::String writeOwnBlock (const juce::MemoryBlock& body);
    /** The record's mapped fields merged into the existing comments, as one comment block; every
        entry the record does not change stays as it was (repeated names too). */
    juce::String writeVorbisComments (boost::shared_ptr<QLCFDictionary> record);
    /** The record's markers as chapter comments ahead of the other comments. */
    juce::String writeChapters (boost::shared_ptr<QLCFDictionary> record);

    /** Until releaseWrites, the edits change only the chain in memory, so that several of them
        reach the file in one write: all of them, or (when that write fails) none. */
    void holdWrites() noexcept  { writesHeld = true; }
    /** Writes the held edits, when there are any; empty or "Write failed:" and libFLAC's status. */
    juce::String releaseWrites();

    /** The own container that writeOwnBlock stores for a body. */
    static juce::MemoryBlock makeOwnContainer (const juce::MemoryBlock& body);

    /** How many of the samples its header claims the file at path holds: all of them when the
        decoder reaches the last one (a seek, cheap), else as many as its whole frames decode to
        (a file cut short). */
    static juce::int64 samplesHeld (const juce::String& path, juce::int64 claimed);

    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 totalSamples = 0;
    int channels = 0;

private:
    /** The Vorbis comments of the chain in their order, each with its name upper-cased and its
        entry as the file holds it, and the vendor text of the first block. */
    struct Comments
    {
        std::string vendor;
        std::vector<std::pair<juce::String, std::string>> entries;

        /** Nothing changes when an entry of the name already holds the value; otherwise the
            first entry of the name gets it, the others of that name go, and a name not there
            yet is added at the end. */
        void set (const juce::String& name, const juce::String& value);
        /** A new comment block with the vendor text. */
        FLAC__StreamMetadata* makeBlock() const;
        static bool appendTo (FLAC__StreamMetadata* block, const std::string& entry);
    };

    /** Removes every Vorbis comment block, returning their entries. */
    Comments takeVorbisComments();
    void deleteApplicationBlocks (const char* id);
    void appendBlock (FLAC__StreamMetadata* block);
    juce::String writeChain();

    FLAC__Metadata_Chain* chain = nullptr;
    juce::String filePath;
    bool writesHeld = false, writePending = false;

    JUCE_DECLARE_NON_COPYABLE (FlacChain)
};
