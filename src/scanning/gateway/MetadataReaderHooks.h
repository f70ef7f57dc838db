#pragma once

#include <atomic>

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class KeyedMemoryBlock;
class MetadataIO;
class QLCFDictionary;

/*  Where the metadata subsystem plugs into the gateway.

    The format readers and the chunk parser belong to higher subsystems (src/metadata, the Ogg
    reader of src/audition) that this library must not link; each installs itself here at start-up
    (and tests install what they need). Until a reader is installed for a type, FLAC, MP3, Ogg and
    WAV/AIFF files are read through JUCE's audio formats for their technical values alone; without
    chunk readers, parseChunks only merges what the reader itself stored. */

/** Creates the reader of one type code (file, type code, readMetadata, forReading); null when it
    cannot read the file. */
using MetadataReaderFactory = std::function<std::unique_ptr<MetadataIO> (const juce::File&, const juce::String&, bool, bool)>;

/** Installs (or, with an empty function, removes) the reader of a type code such as "WAVE". */
void setMetadataReader (const juce::String& typeCode, MetadataReaderFactory factory);
const MetadataReaderFactory& getMetadataReader (const juce::String& typeCode);

/** Makes the decoder of a WAV, RF64, AIFF or AIFC file's audio for audition: JUCE's reader over
    the file's format chunks and its audio, never the file's other chunks (JUCE's readers allocate
    bext, smpl, inst and cue chunks at the sizes they claim). Null when the file is none of those
    forms or has no audio. *shortRead (when given) is pointed at a flag, owned by the reader, that
    is set once the file gives fewer bytes of audio than its audio chunk counts (JUCE's readers
    fill those with silence). The metadata subsystem installs it. */
using PCMAudioDecoderFactory = std::function<std::unique_ptr<juce::AudioFormatReader> (const juce::File&, const std::atomic<bool>** shortRead)>;

void setPCMAudioDecoderFactory (PCMAudioDecoderFactory factory);
PCMAudioDecoderFactory getPCMAudioDecoderFactory();

/** The same decoder over a seekable stream (a sound auditioned over HTTP): the same chunk walk,
    the same image of the format chunks and the audio, read from the stream, which the decoder
    keeps. Null when the stream holds none of those forms or no audio. */
using PCMStreamDecoderFactory = std::function<std::unique_ptr<juce::AudioFormatReader> (std::shared_ptr<juce::InputStream>)>;

void setPCMStreamDecoderFactory (PCMStreamDecoderFactory factory);
PCMStreamDecoderFactory getPCMStreamDecoderFactory();

/** The chunk readers and writers of the metadata parser, as MetadataIO calls them. Each reads
    from the chunk store into the record it is given; the defaults read nothing. */
class MetadataChunkReaders
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;

    virtual ~MetadataChunkReaders() = default;

    virtual void readAnnotation (const KeyedMemoryBlock&, Record) {}
    virtual void readBext (const KeyedMemoryBlock&, Record) {}
    virtual void readID3Chunk (const KeyedMemoryBlock&, Record) {}
    virtual void readZfil (const KeyedMemoryBlock&, Record) {}
    virtual void readIXml (const KeyedMemoryBlock&, Record) {}
    virtual void readIXmlUser (const KeyedMemoryBlock&, Record) {}
    virtual void readListInfo (const KeyedMemoryBlock&, Record) {}
    virtual void readAdtlList (const KeyedMemoryBlock&, Record) {}
    virtual void readCueChunk (const KeyedMemoryBlock&, Record) {}
    virtual void readNmix (const KeyedMemoryBlock&, Record) {}
    virtual void readOwnChunks (const KeyedMemoryBlock&, Record) {}
    virtual void buildMarkerList (Record) {}

    // The chunk writers that MetadataIO::prepareChunks calls: each builds a body from the record
    // into the chunk store; the defaults build nothing.
    virtual void writeXmp (Record, KeyedMemoryBlock&) {}
    virtual void writeQledChunk (Record, KeyedMemoryBlock&) {}
    virtual void writeQlgzChunk (Record, KeyedMemoryBlock&) {}
    /** Both own chunks, as prepareChunks writes them for a format that writes both; readers
        that make both from one text override it. */
    virtual void writeOwnChunks (Record record, KeyedMemoryBlock& chunks)
    {
        writeQledChunk (record, chunks);
        writeQlgzChunk (record, chunks);
    }

    // What the embedding functions of metadata scripts build and read; the defaults do nothing.
    virtual void writeAxml (Record, KeyedMemoryBlock&) {}
    virtual void writeID3Chunk (Record, KeyedMemoryBlock&) {}
    virtual void readID3Frames (const KeyedMemoryBlock&, Record) {}
};

void setMetadataChunkReaders (std::shared_ptr<MetadataChunkReaders> readers);
/** The installed readers, or ones that read nothing (the calling thread's copy: valid until its
    next call after an install). */
const std::shared_ptr<MetadataChunkReaders>& getMetadataChunkReaders();
