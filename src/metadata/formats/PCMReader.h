#pragma once

#include "scanning/services/MetadataIO.h"

#include <map>
#include <memory>

class PCMEditJournal;

/** The metadata reader of RIFF WAVE files (plain, broadcast wave and RF64) and of AIFF and AIFC.

    On construction it walks the chunk list once: every chunk is indexed (key, offset, body size)
    and the bodies of the metadata chunks are loaded into the chunk store, where the parser reads
    them. The audio properties are then read by JUCE's readers from a copy of the format chunks
    alone; a file of another form has none. Writing puts bodies from the chunk
    store back into the file, in place wherever it can: same-size bodies are overwritten where they
    lie, new ones are appended, removed ones become "filr" fillers or are closed up by moving the
    chunks behind the audio down, and only a damaged chunk list (or a grown "bext") makes it copy
    the whole file through a sibling temporary file (PCMReaderWriting.cpp). Audio bodies are never
    loaded, so the cost of a file does not grow with its audio. A damaged chunk list ends the walk with walkFailed
    set and keeps what was indexed so far. Made by the gateway for the types "WAVE" and "AIFF". */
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
    ~PCMReader() override;

    bool readAudioProperties() override;

    //==============================================================================
    // Writing (PCMReaderWriting.cpp). Failures are logged, never thrown. Each operation is one
    // edit of the file: when any step of it fails (a full disk, a file that went away), every
    // byte it changed is put back, so the file is as it was before the operation began.
    bool writeStoredChunkAs (const juce::String& storedId, const juce::String& fileChunkId) override;
    bool writeStoredChunk (const juce::String& chunkId) override;
    /** Replaces the chunk in place, else removes it and appends the body; a grown "bext" then
        rebuilds the file so that it lies before the audio again. */
    bool writeChunk (const juce::String& chunkId, const juce::MemoryBlock& body) override;
    /** Writes fillText (padded with blanks) into the bext description, turns every other
        metadata chunk into a filler and cuts off what lies behind the audio. */
    void nullMetadataChunks (const juce::String& fillText) override;
    /** The XMP chunk, the markers (WAVE) and "QLED" from the chunk store; with finish the space
        behind the audio is closed up. A damaged file is rebuilt first. Any failure leaves the
        file as it was and is the write's (didWriteFail, MetadataIO::writeRecord). */
    void writeMetadata (bool option, bool finish) override;

    /** Overwrites a chunk of the same size where it lies (a bext may shrink; it is zero-padded). */
    bool replaceChunk (const juce::String& key, const juce::MemoryBlock& body);
    /** Before the audio the chunk becomes a filler; behind it, the later chunks move down. */
    bool removeChunk (const juce::String& key);
    /** Appends the chunk at the end of the file and updates the file's size field. */
    bool addChunk (const juce::String& chunkId, const juce::MemoryBlock& body);
    /** Writes "cue " and "LIST" adtl from the record's "_MarkerList" (when it has one). */
    bool writeMarkers (bool compact);
    /** Moves every chunk behind the audio down against it and truncates the file after them. */
    void compactAfterAudio (bool reloadFirst);
    /** Copies the file chunk by chunk into a sibling temporary file and moves it over the file. */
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
    bool isRF64() const noexcept               { return rf64; }
    juce::uint32 getFormType() const noexcept  { return formType; }

    /** Walks the chunk list again; with loadBodies the chunk store is refilled too. */
    void WalkChunks (bool loadBodies);

protected:
    void registerChunk (const juce::String& key, const juce::MemoryBlock* body, juce::int64 offset, juce::int64 size);
    void forgetChunk (const juce::String& key);
    bool isRF64File();
    juce::uint32 readFormType();
    /** JUCE's reader over the file's first 12 bytes, its ds64 and "fmt " (or COMM) chunks and the
        header of its audio chunk; null without a format chunk. */
    std::shared_ptr<juce::AudioFormatReader> createReaderForFormatChunks();
    bool storeAudioProperties (const juce::AudioFormatReader& reader);

private:
    /** One edit of the file: the outermost scope keeps the journal of what the edit changes and,
        when any step failed, puts it all back when it ends. */
    class EditScope;
    /** A step of the edit in progress failed: the file is put back when the edit ends. */
    void noteEditFailure() noexcept  { editFailed = true; }

    bool isEditableForm() const noexcept;
    bool bigEndianSizes() const noexcept;
    juce::String audioChunkKey() const;
    void writeFileSize (juce::OutputStream& out, juce::int64 newSize);
    void truncateFile (juce::int64 length);

    juce::StringArray metadataChunkIds;
    std::shared_ptr<juce::InputStream> inputStream;
    std::map<juce::String, std::shared_ptr<PCMTAG>> chunkTable;
    int walkFailed = 0;
    bool rf64 = false;
    juce::uint32 formType = 0;
    std::shared_ptr<PCMEditJournal> journal;
    int editDepth = 0;
    bool editFailed = false;
};
