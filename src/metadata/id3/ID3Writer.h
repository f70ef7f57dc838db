#pragma once

#include "scanning/gateway/MetadataIO.h"

#include <memory>

/** The MP3 writer the gateway makes for files opened for writing: the file's tag is held by the
    Impl (in practice ID3LibImpl, linked to the file) from construction; writeMetadata puts the
    record's fields into frames by fixed rules, or replaces the tag by an "ID3 " chunk a caller
    placed in the store, always adding the program's own metadata object and the length, and
    writes the tag into the file before it returns (ID3LibImpl::update): a failure is the
    write's, and leaves the file as it was. */
template <class Impl>
class ID3Writer : public MetadataIO
{
public:
    ID3Writer (const juce::File& file, const juce::String& fileType);
    ~ID3Writer() override;

    bool writeStoredChunkAs (const juce::String&, const juce::String&) override  { return true; }
    /** An MP3 file holds no chunks; the one it takes is "ID3 ", whose tag (with the program's
        own frames) replaces the file's tag at once: false when that write failed. Other ids
        have nothing to write and give true. */
    bool writeStoredChunk (const juce::String& chunkId) override;
    void readNativeMetadata() override;
    /** option is the unicode flag of the text rules. */
    void writeMetadata (bool option, bool finish) override;
    OwnChunks ownChunksWritten() const noexcept override  { return OwnChunks::qled; }

    void setTextFrameByName (const juce::String& name, const juce::String& text, bool unicode);
    void setObjectFrameByName (const juce::String& name, const juce::MemoryBlock& block);
    void setLyrics (const juce::String& text, bool unicode);
    void setComment (const juce::String& text, bool unicode);
    void setGenre (const juce::String& text, bool unicode);

    Impl* getImpl() noexcept  { return impl.get(); }

private:
    void writeRecordFrames (bool unicode);
    void writeOwnFrames();

    std::unique_ptr<Impl> impl;
};

class ID3LibImpl;
extern template class ID3Writer<ID3LibImpl>;
