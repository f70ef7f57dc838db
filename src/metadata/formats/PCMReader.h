#pragma once

#include <atomic>

#include "scanning/gateway/MetadataIO.h"

#include <map>
#include <memory>

class PCMEditJournal;

/** The metadata reader of RIFF WAVE files (plain, broadcast wave and RF64) and of AIFF and AIFC.

    On construction it walks the chunk list once (QLChunkWalk, the walk the program's WAV and
    AIFF decoders find their audio with): every chunk is indexed (key, offset, body size)
    and the bodies of the metadata chunks are loaded into the chunk store, where the parser reads
    them. The audio properties are then read by JUCE's readers from a copy of the format chunks
    alone; a file of another form has none. Writing puts bodies from the chunk
    store back into the file, in place wherever it can: same-size bodies are overwritten where they
    lie, new ones are appended, removed ones become "filr" fillers or are closed up by moving the
    chunks behind the audio down, and only a damaged chunk list (or a grown "bext") makes it copy
    the whole file through a sibling temporary file (PCMReaderWriting.cpp). Audio bodies are never
    loaded, so the cost of a file does not grow with its audio. A damaged chunk list ends the walk with walkFailed
    set and keeps what was indexed so far; an edit repairs such a file first when the rebuild loses
    nothing (isRepairable) and refuses it otherwise. A file the program may not write
    (mayWriteFile, foundation/files) is never changed. Made by the gateway for the types "WAVE" and "AIFF". */
class PCMReader : public MetadataIO
{
public:
    /** One indexed chunk: the file offset of its id, and its body size without header or pad. */
    struct PCMTAG
    {
        juce::int64 offset = 0;
        juce::int64 size = 0;
    };

    PCMReader (const juce::File& file, const juce::String& fileType);
    /** A reader of a seekable stream's sound (audition over HTTP) for createAudioDecoder: the
        same walk over the stream, which every read of it shares (each from its own position).
        Nothing is ever written through it. */
    explicit PCMReader (std::shared_ptr<juce::InputStream> source);
    ~PCMReader() override;

    bool readAudioProperties() override;

    //==============================================================================
    // Writing (PCMReaderWriting.cpp). Failures are logged, never thrown. Each operation is one
    // edit of the file: when any step of it fails (a full disk, a file that went away), every
    // byte it changed is put back, so the file is as it was before the operation began.
    bool writeStoredChunkAs (const juce::String& storedId, const juce::String& fileChunkId) override;
    bool writeStoredChunk (const juce::String& chunkId) override;
    /** Replaces the chunk in place, else removes it and appends the body; a grown "bext" then
        rebuilds the file so that it lies before the audio again. A damaged file is repaired
        first, or refused. */
    bool writeChunk (const juce::String& chunkId, const juce::MemoryBlock& body) override;
    /** Writes fillText (padded with blanks) into the bext description, turns every other
        metadata chunk into a filler and cuts off what lies behind the audio. */
    void nullMetadataChunks (const juce::String& fillText) override;
    /** The XMP chunk, the markers (WAVE) and "QLED" from the chunk store; with finish the space
        behind the audio is closed up. A damaged file is rebuilt first when it is repairable and
        refused otherwise, as is a file the program may not write. Any failure leaves the file as
        it was and is the write's (didWriteFail, MetadataIO::writeRecord). */
    void writeMetadata (bool option, bool finish) override;
    OwnChunks ownChunksWritten() const noexcept override  { return OwnChunks::qled; }
    /** writeMetadata reads the file again before it keeps the edit (writtenRecordReadsBack). */
    bool checksItsWrites() const noexcept override  { return true; }

    /** Overwrites a chunk of the same size where it lies (a bext may shrink; it is zero-padded). */
    bool replaceChunk (const juce::String& key, const juce::MemoryBlock& body);
    /** Before the audio the chunk becomes a filler; behind it, the later chunks move down. */
    bool removeChunk (const juce::String& key);
    /** Appends the chunk, with its pad byte when the body is odd, at the end of the file and
        updates the file's size field. */
    bool addChunk (const juce::String& chunkId, const juce::MemoryBlock& body);
    /** Writes "cue " and "LIST" adtl from the record's "_MarkerList" (when it has one). */
    bool writeMarkers (bool compact);
    /** Moves every chunk behind the audio down against it and truncates the file after them. */
    void compactAfterAudio (bool reloadFirst);
    /** Copies the file chunk by chunk into a sibling temporary file and moves it over the file.
        The copy's sizes are those of what it holds (an RF64 file's ds64 included); it takes the
        file's owner, group, mode and extended attributes first, or nothing is replaced. */
    bool rebuildFile (bool dropOwnChunks);

    /** How many moves rebuildFile tries before giving up, and the pause between them; tests
        shorten them. */
    static int renameAttempts;
    static int renamePauseMs;
    /** The call that moves the rebuilt copy over the file (rename(2)); tests make it fail. */
    static int (*moveFile) (const char* from, const char* to);

    /** The chunk index as of the last walk; an unknown key gives offset 0 and size 0. */
    juce::int64 getChunkOffset (const juce::String& key) const;
    juce::int64 getChunkSize (const juce::String& key) const;
    juce::StringArray getIndexedKeys() const;

    int getWalkFailed() const noexcept         { return walkFailed; }
    /** True when the walk failed in a way a rebuild repairs without losing anything: the audio
        chunk runs past the end of the file (it is indexed with the bytes present), the last chunk
        lacks its pad byte, or bytes that are no chunk header follow the chunks; the format and
        audio chunks must be indexed. Any other damage (a chunk whose size passes the end, a
        format chunk cut short) makes the file one that is never edited. */
    bool isRepairable() const noexcept;
    bool isRF64() const noexcept               { return rf64; }
    juce::uint32 getFormType() const noexcept  { return formType; }

    /** A decoder of the file's audio: JUCE's reader over the image of its format chunks followed
        by its audio chunk's bytes (as much as the file holds), so that it never sees, and never
        allocates, the file's other chunks. Null for a file of no form the walk reads, or without
        a format or audio chunk. */
    std::unique_ptr<juce::AudioFormatReader> createAudioDecoder (const std::atomic<bool>** shortRead = nullptr);

    /** Walks the chunk list again; with loadBodies the chunk store is refilled too. Chunks the
        program does not parse are passed by seeking; a parsed one larger than its kind's bound
        is indexed but not loaded, with a read note (getReadNotes) saying so. */
    void WalkChunks (bool loadBodies);

    /** The largest body of a metadata chunk id that a walk loads. */
    static juce::int64 metadataChunkBound (const juce::String& id);

protected:
    void registerChunk (const juce::String& key, const juce::MemoryBlock* body, juce::int64 offset, juce::int64 size);
    void forgetChunk (const juce::String& key);
    bool isRF64File();
    juce::uint32 readFormType();
    /** JUCE's reader over the file's first 12 bytes, its ds64 and "fmt " (or COMM) chunks and the
        header of its audio chunk; null without a format chunk. */
    std::shared_ptr<juce::AudioFormatReader> createReaderForFormatChunks();
    /** The image createReaderForFormatChunks reads: the first 12 bytes, ds64 and the format chunk,
        and the audio chunk's header (endsWithAudioHeader: whole); empty without a format chunk. */
    juce::MemoryBlock formatChunksImage (bool& endsWithAudioHeader);
    bool storeAudioProperties (const juce::AudioFormatReader& reader);

private:
    /** True when the file, read again through the gateway, gives the written record's version
        and embed date. */
    bool writtenRecordReadsBack();
    /** One edit of the file: the outermost scope keeps the journal of what the edit changes and,
        when any step failed, puts it all back when it ends. */
    class EditScope;
    /** A step of the edit in progress failed: the file is put back when the edit ends. */
    void noteEditFailure() noexcept  { editFailed = true; }

    bool isEditableForm() const noexcept;
    /** Before an edit of a file whose walk failed: rebuilds a repairable one (true when that
        went through), refuses any other (false, logged). True for an undamaged file. */
    bool repairDamagedFile (bool dropOwnChunks);
    bool bigEndianSizes() const noexcept;
    juce::String audioChunkKey() const;
    void writeFileSize (juce::OutputStream& out, juce::int64 newSize);
    void truncateFile (juce::int64 length);

    /** The bytes read: a new stream over the file, or a view of the source stream; null when the
        file cannot be opened. */
    std::unique_ptr<juce::InputStream> openInput() const;
    /** The file's or the source's first look: its form, then the walk and the audio values. */
    void openForm();
    bool hasInput() const;

    // The kinds of chunk read into the store: set by the first look. Every reader points at the one
    // list rather than copying it, so that no two reading threads count references to its strings.
    const juce::StringArray* metadataChunkIds = nullptr;
    std::shared_ptr<juce::InputStream> source;   // a stream read instead of the file
    std::shared_ptr<juce::InputStream> inputStream;
    std::map<juce::String, std::shared_ptr<PCMTAG>> chunkTable;
    int walkFailed = 0;
    bool walkRepairable = false;
    bool rf64 = false;
    bool readingFirstLook = false;   // openForm's walk and audio values, through inputStream
    static constexpr int firstLookBufferBytes = 32768;
    juce::uint32 formType = 0;
    std::shared_ptr<PCMEditJournal> journal;
    int editDepth = 0;
    bool editFailed = false;
};
