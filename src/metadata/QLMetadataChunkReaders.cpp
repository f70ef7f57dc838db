#include "metadata/QLMetadataChunkReaders.h"

#include "metadata/PCMReader.h"
#include "metadata/QLMetadataParser.h"

void QLMetadataChunkReaders::install()
{
    setMetadataChunkReaders (std::make_shared<QLMetadataChunkReaders>());

    auto pcm = [] (const juce::File& file, const juce::String& type, bool, bool) -> std::unique_ptr<MetadataIO>
    {
        return std::make_unique<PCMReader> (file, type);
    };
    setMetadataReader ("WAVE", pcm);
    setMetadataReader ("AIFF", pcm);
}

void QLMetadataChunkReaders::readAnnotation (const KeyedMemoryBlock& c, Record r) { QLMetadataParser::readAnnotation (c, r); }
void QLMetadataChunkReaders::readBext (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readBext (c, r); }
void QLMetadataChunkReaders::readZfil (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readZfil (c, r); }
void QLMetadataChunkReaders::readIXml (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readIXml (c, r); }
void QLMetadataChunkReaders::readIXmlUser (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readIXmlUser (c, r); }
void QLMetadataChunkReaders::readListInfo (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readListInfo (c, r); }
void QLMetadataChunkReaders::readAdtlList (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readAdtlList (c, r); }
void QLMetadataChunkReaders::readCueChunk (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readCueChunk (c, r); }
void QLMetadataChunkReaders::readNmix (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readNmix (c, r); }
void QLMetadataChunkReaders::readOwnChunks (const KeyedMemoryBlock& c, Record r)  { QLMetadataParser::readOwnChunks (c, r); }
void QLMetadataChunkReaders::buildMarkerList (Record r)                           { QLMetadataParser::buildMarkerList (r); }
