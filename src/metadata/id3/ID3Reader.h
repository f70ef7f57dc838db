#pragma once

#include "scanning/gateway/MetadataIO.h"

#include <memory>

/** The MP3 reader the gateway makes for files opened for reading: the tag reader (Reader, in
    practice TagLibID3Reader) gives the frame tree, genre, cover, audio values and the program's
    own chunks; this object turns them into the chunk store and the record. It never writes. */
template <class Reader>
class ID3Reader : public MetadataIO
{
public:
    ID3Reader (const juce::File& f, bool readMetadata, const juce::String& type)
        : MetadataIO (f, type), reader (std::make_unique<Reader> (f))
    {
        readNotes = reader->getReadNotes();
        audioPropertiesRead = readAudioProperties();
        if (audioPropertiesRead && readMetadata)
            reader->loadOwnChunks (chunks);
    }

    void readNativeMetadata() override;
    bool readAudioProperties() override;
    /** Whether the constructor found the file's audio values (they are in getTechnicalValues). */
    bool hasAudioProperties() const noexcept  { return audioPropertiesRead; }

    Reader& getReader() noexcept  { return *reader; }

private:
    std::unique_ptr<Reader> reader;
    bool audioPropertiesRead = false;
};

class TagLibID3Reader;
template <> void ID3Reader<TagLibID3Reader>::readNativeMetadata();
template <> bool ID3Reader<TagLibID3Reader>::readAudioProperties();
