#pragma once

#include "scanning/gateway/MetadataIO.h"

#include <memory>

class FlacChain;

/** The metadata reader and writer of FLAC files. Reads the block list once (FlacChain) into the
    chunk store (the program's own data, iXML, XMP, RIFF chunks carried in "riff" blocks, the
    Vorbis comments and the picture) and the stream's properties; writes the program's record back
    as APPLICATION blocks, Vorbis comments and chapter comments. The iXML, XMP and Vorbis comment
    writes happen only while the "flacInterop" preference is on. Made by the gateway for "FLAC". */
class FlacMetadata : public MetadataIO
{
public:
    FlacMetadata (const juce::File& file, bool readApplications, const juce::String& fileType);
    ~FlacMetadata() override;

    /** Takes the current value of the "flacInterop" flag. */
    void setInteropFromPreferences();
    void setInteropBlocks (bool on) noexcept  { interopBlocks = on; }

    void readNativeMetadata() override;
    bool readAudioProperties() override;
    void writeMetadata (bool option, bool finish) override;
    OwnChunks ownChunksWritten() const noexcept override  { return OwnChunks::qlgz; }

    /** The record's markers as chapters; "not open" without a chain or a marker list. */
    juce::String writeMarkers();

    bool hasFlacData() const noexcept  { return flacChain != nullptr; }

private:
    /** Logs a failed write with the file's path and remembers that the record did not arrive. */
    void noteWriteResult (const juce::String& message);
    bool ownBlockGivesRecord (const juce::MemoryBlock& own) const;

    std::unique_ptr<FlacChain> flacChain;
    bool interopBlocks = false;
};
