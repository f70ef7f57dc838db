#pragma once

#include "scanning/gateway/MetadataReaderHooks.h"

/** The metadata subsystem as the gateway sees it: the parser's chunk readers behind the gateway's
    hook, the readers of the types this subsystem reads (PCMReader for "WAVE" and "AIFF", FlacMetadata for "FLAC"), and the
    metadata embedder of the file transfers. install() puts them into place; the application calls it once at start-up, before the
    first scan, and tests call it before they read files. Calling it again changes nothing. */
class QLMetadataChunkReaders : public MetadataChunkReaders
{
public:
    static void install();

    void readAnnotation (const KeyedMemoryBlock&, Record) override;
    void readBext (const KeyedMemoryBlock&, Record) override;
    void readID3Chunk (const KeyedMemoryBlock&, Record) override;
    void readZfil (const KeyedMemoryBlock&, Record) override;
    void readIXml (const KeyedMemoryBlock&, Record) override;
    void readIXmlUser (const KeyedMemoryBlock&, Record) override;
    void readListInfo (const KeyedMemoryBlock&, Record) override;
    void readAdtlList (const KeyedMemoryBlock&, Record) override;
    void readCueChunk (const KeyedMemoryBlock&, Record) override;
    void readNmix (const KeyedMemoryBlock&, Record) override;
    void readOwnChunks (const KeyedMemoryBlock&, Record) override;
    void buildMarkerList (Record) override;

    void writeXmp (Record, KeyedMemoryBlock&) override;
    void writeQledChunk (Record, KeyedMemoryBlock&) override;
    void writeQlgzChunk (Record, KeyedMemoryBlock&) override;
    void writeOwnChunks (Record, KeyedMemoryBlock&) override;
    void writeAxml (Record, KeyedMemoryBlock&) override;
    void writeID3Chunk (Record, KeyedMemoryBlock&) override;
    void readID3Frames (const KeyedMemoryBlock&, Record) override;

    /** Writes the whole record into one file (opened for writing with the own chunks only) and
        reads its "EmbedDate" back; "verification failure" when it is not there. */
    static juce::Result embedRecord (const juce::File& file, const QLCFDictionary& record);
};
