#pragma once

#include "scanning/services/MetadataIO.h"

#include <map>
#include <memory>

/** The metadata reader of RIFF WAVE files (plain, broadcast wave and RF64) and of AIFF and AIFC.

    On construction it reads the audio properties through JUCE's readers, then walks the chunk list
    once: every chunk is indexed (key, offset, body size) and the bodies of the metadata chunks are
    loaded into the chunk store, where the parser reads them. Writing chunks back is not built yet:
    the write operations keep the base behaviour. Audio bodies are never loaded, so the
    cost of a file does not grow with its audio. A damaged chunk list ends the walk with walkFailed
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
    std::shared_ptr<juce::AudioFormatReader> createReaderFor (juce::AudioFormat& format);

private:
    juce::StringArray metadataChunkIds;
    std::shared_ptr<juce::InputStream> inputStream;
    std::map<juce::String, std::shared_ptr<PCMTAG>> chunkTable;
    int walkFailed = 0;
    bool rf64 = false;
    juce::uint32 formType = 0;
};
