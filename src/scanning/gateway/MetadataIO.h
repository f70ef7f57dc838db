#pragma once

#include "QLJuce.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/** The names of the technical values in a reader's "MetadataValues", made once: an Identifier
    made from text looks its name up in JUCE's one pool of names, under a lock that every thread
    reading files at once queues for. */
struct TechnicalValueNames
{
    static const juce::Identifier& type();          ///< "MetadataValues"
    static const juce::Identifier& sampleRate();    ///< "SampleRate"
    static const juce::Identifier& bitDepth();      ///< "BitDepth"
    static const juce::Identifier& channels();      ///< "Channels"
    static const juce::Identifier& totalFrames();   ///< "TotalFrames"
    static const juce::Identifier& time();          ///< "_Time"
};

/** The base of every per-format metadata reader and writer (PCMReader for WAV/AIFF/RF64, the Ogg
    reader, and the FLAC, MP3, AAF and REX readers).

    A reader's constructor reads the file's technical values into metadataValues (through
    readAudioProperties) and its chunks into the chunk store; QLAudioScanner::createMetadataIO then
    runs readNativeMetadata, parseChunks, addKeywordsFromFilename and finishRecord, and the
    parser's buildMarkerList. The record it hands out (getMetadata) is shared and outlives the
    reader. Created by QLAudioScanner and owned by its caller; used by one thread at a time. */
class MetadataIO
{
public:
    MetadataIO (const juce::File& file, const juce::String& typeCode);
    virtual ~MetadataIO();

    //==============================================================================
    // The eight operations a format overrides, in this order.
    virtual bool writeStoredChunkAs (const juce::String& storedId, const juce::String& fileChunkId);
    virtual bool writeStoredChunk (const juce::String& chunkId);
    virtual bool writeChunk (const juce::String& chunkId, const juce::MemoryBlock& body);
    virtual void nullMetadataChunks (const juce::String& fillText);
    virtual void readNativeMetadata();
    virtual bool readAudioProperties();
    virtual void writeMetadata (bool option, bool finish);

    //==============================================================================
    /** Runs the parser's chunk readers that the flag bits select into the records (0x01 ANNO,
        0x02 bext, 0x04 ID3, 0x08 zfil and iXML (WAVE and FLAC only), 0x10 LIST INFO, adtl and cue,
        0x20 nmix), merges them into the record, then lets the program's own chunks (0x80)
        override everything. */
    void parseChunks (unsigned int parseFlags);
    /** Keywords = the readable form of the name when the record has none. */
    void addKeywordsFromFilename (const juce::String& name);
    /** Path fields, type, dates, technical values, split-set values and Duration. */
    void finishRecord();
    /** Track, Index and Volume from the record's Source. */
    void applySourceField();

    /** The program's own chunks a format's writeMetadata puts into its files. */
    enum class OwnChunks
    {
        both,
        qled,   // the encrypted text ("QLED")
        qlgz    // the compressed one ("QLGZ")
    };
    virtual OwnChunks ownChunksWritten() const noexcept  { return OwnChunks::both; }
    /** True when a true from writeRecord means the file was read again as the gateway reads it and
        gave the record's QLVersion and EmbedDate back (the chunk editor does): a caller need not
        read it back once more. */
    virtual bool checksItsWrites() const noexcept  { return false; }

    //==============================================================================
    /** Fresh XMP ("_PMX"/"APPL") and own chunk bodies (those ownChunksWritten names) from the
        record, into the chunk store. */
    void prepareChunks();
    /** Merges the edited record into this file's record (QLAudioScanner::buildScanRecord, with
        write as keepAll) and, with write, builds the chunks and writes them into the file.
        fieldList names keys to clear where the record lacks them; null for none. Returns false
        when the record could not be put into the file (the writer leaves the file as it was and
        logs why); true when it was written, or when nothing was to be written. Every format has
        written the file by the time this returns. */
    bool writeRecord (boost::shared_ptr<QLCFDictionary> record, bool write, bool option,
                      const juce::StringArray* fieldList, bool keepMarkers, bool takeGPS);
    /** True once a write of this reader could not put the record into the file. */
    bool didWriteFail() const noexcept  { return lastWriteFailed; }

    boost::shared_ptr<QLCFDictionary> getMetadata() const  { return metadata; }
    /** A new record of every technical value that is not void. */
    boost::shared_ptr<QLCFDictionary> getMetadataValues() const;
    juce::int64 getTotalFrames() const;
    /** The "iXML" body in the chunk store (shared; empty when there is none). */
    KeyedMemoryBlock::Block getIXmlChunk() const  { return chunks.get ("iXML"); }

    /** The files of the split set this file belongs to, in channel order; the file alone for an
        ordinary file. Renames and copies move them together. */
    const juce::StringArray& getSiblingPaths() const noexcept  { return splitChannelFiles; }

    const juce::File& getFile() const noexcept                 { return file; }
    const juce::String& getFileType() const noexcept           { return fileType; }
    const juce::ValueTree& getTechnicalValues() const noexcept { return metadataValues; }
    KeyedMemoryBlock& getChunks() noexcept                     { return chunks; }
    const KeyedMemoryBlock& getChunks() const noexcept         { return chunks; }

    /** What the read left out of the file and the user should hear of (a metadata chunk past
        its bound): one line each, which a scan writes to its import log. */
    const juce::StringArray& getReadNotes() const noexcept     { return readNotes; }

protected:
    /** Logs an assertion naming the gateway for a base operation that a reader must override. */
    static void logMissingOverride (const char* operation);

    juce::ValueTree metadataValues { TechnicalValueNames::type() };
    KeyedMemoryBlock chunks;
    juce::File file;
    juce::String fileType;
    boost::shared_ptr<QLCFDictionary> metadata;
    boost::shared_ptr<QLCFDictionary> chunkMetadata;
    boost::shared_ptr<QLCFDictionary> overlayMetadata;
    juce::StringArray splitChannelFiles;
    juce::StringArray readNotes;
    bool lastWriteFailed = false;

private:
    // The file's times at its first look, when it had one.
    bool lookedTimes = false;
    std::int64_t lookedCreationMs = 0, lookedModificationMs = 0;

    JUCE_DECLARE_NON_COPYABLE (MetadataIO)
};
