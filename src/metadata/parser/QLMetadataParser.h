#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class KeyedMemoryBlock;
class QLCFDictionary;

/** Translates between the raw chunks of a sound file and the program's record.

    The format readers copy the body of every metadata chunk they meet into a chunk store; the read
    operations here decode the bodies they understand into record keys, and the write operations
    encode record keys into new bodies in the same store, from which the format writers write the
    file. The operations keep no state: each gets the store and the record it works on. A body that
    is absent or empty leaves the record unchanged; a malformed body ends the operation early and
    keeps what it had already stored. Nothing is thrown to the caller, and every read stays inside
    the body it reads.

    Implemented in four files by concern: descriptive chunks (bext, LIST INFO, ANNO), production
    chunks (zfil, iXML, nmix), the program's own chunks, and markers (cue, adtl). */
class QLMetadataParser
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;

    // Descriptive chunks (QLMetadataParser.cpp).
    static void readAnnotation (const KeyedMemoryBlock& chunks, Record record);
    static void readBext (const KeyedMemoryBlock& chunks, Record record);
    static void readListInfo (const KeyedMemoryBlock& chunks, Record record);

    // Production sound (QLMetadataParserProduction.cpp).
    static void readZfil (const KeyedMemoryBlock& chunks, Record record);
    static void readIXml (const KeyedMemoryBlock& chunks, Record record);
    static void readIXmlUser (const KeyedMemoryBlock& chunks, Record userRecord);
    static void readNmix (const KeyedMemoryBlock& chunks, Record record);

    // The program's own chunks (QLMetadataParserOwnChunks.cpp).
    /** QLGZ, else QLED, else QLXL, else QUIL, into the record. */
    static void readOwnChunks (const KeyedMemoryBlock& chunks, Record record);
    static void readQuilChunk (const KeyedMemoryBlock& chunks, Record record);
    /** Record text (root "MAGIC") merged into the record; "xml parse error:" and no change for
        text that does not parse. BWTimeStamp, Channels and the two intermediate marker lists
        always come from the file, never from the stored text. */
    static void mergeOwnXml (const juce::String& text, Record record);
    static void writeQledChunk (Record record, KeyedMemoryBlock& chunks);
    static void writeQlgzChunk (Record record, KeyedMemoryBlock& chunks);
    /** Both: QLED, then QLGZ, from one text of the record. */
    static void writeOwnChunks (Record record, KeyedMemoryBlock& chunks);
    /** The record's text as the own chunks carry it. */
    static juce::String ownChunkText (const QLCFDictionary& record);

    // XMP (QLMetadataParserXmp.cpp).
    /** A packet carrying the record's fields, built on the store's "XMP " (else "_PMX") packet,
        stored as "_PMX" and as "APPL" ("XMP " + packet); the store is unchanged when none is made. */
    static void writeXmp (Record record, KeyedMemoryBlock& chunks);

    // ISRC as axml and the ID3 tags carried in chunks (QLMetadataParserID3.cpp).
    /** An "axml" body holding the record's ISRC; nothing without one. */
    static void writeAxml (Record record, KeyedMemoryBlock& chunks);
    /** The "ID3 " (else "id3 ") chunk's tag into the record: v2.4 through TagLib, older through id3lib
        unless id3lib cannot be given it safely (ID3LibImpl::isSafeToParse), then TagLib too. */
    static void readID3Chunk (const KeyedMemoryBlock& chunks, Record record);
    /** An "ID3 " chunk from the record's "ID3_..." keys and "Picture". */
    static void writeID3Chunk (Record record, KeyedMemoryBlock& chunks);
    /** The frames of the "ID3VT" tree under their "ID3_..." keys. */
    static void readID3Frames (const KeyedMemoryBlock& chunks, Record record);

    // Vorbis comments of FLAC files (QLMetadataParserVorbis.cpp).
    /** "VORBART" as "Picture"; the "VORB" comments under their names and their mapped field
        names, and the CHAPTER comments as "VORB_CHAPTERS" (JSON). Takes no lock (its table is a
        constant): readers on several threads run side by side. */
    static void readVorbisComments (const KeyedMemoryBlock& chunks, Record record);

    // Markers (QLMetadataParserMarkers.cpp).
    static void readCueChunk (const KeyedMemoryBlock& chunks, Record record);
    static void readAdtlList (const KeyedMemoryBlock& chunks, Record record);
    /** "_MarkerList" from "_CueMarkerList" and "_ListMarkerList", else from "VORB_CHAPTERS". */
    static void buildMarkerList (Record record);
    /** "_MarkerList" -> "cue " and "LISTadtl"; an empty list removes both. */
    static void writeMarkerChunks (KeyedMemoryBlock& chunks, Record record);
    static void writeCuePoints (const juce::Array<juce::int64>& sampleOffsets, KeyedMemoryBlock& chunks);

    /** The process-wide lock that the QUIL reader holds while it runs. */
    static juce::CriticalSection& sharedTableLock();
};
