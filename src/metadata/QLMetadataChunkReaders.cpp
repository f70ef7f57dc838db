/*
 * Connects the metadata subsystem to the gateway and the conversion engine, and embeds whole
 * records into files. install() registers reader factories by file type, the PCM decoder factories
 * and the AAF writer with its check. The read and write methods hold no logic of their own: each
 * forwards to the QLMetadataParser function of the same name. embedRecord() writes through a
 * scanner's metadata writer and, unless that writer checks itself, reads the file back to compare
 * the embedding date.
 */
#include "metadata/QLMetadataChunkReaders.h"

#include "metadata/formats/FlacMetadata.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/id3/ID3Reader.h"
#include "metadata/id3/ID3Writer.h"
#include "metadata/id3/TagLibID3Reader.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/aaf/QLAAFReader.h"
#include "metadata/formats/QLRexReader.h"
#include "metadata/parser/QLMetadataParser.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "metadata/aaf/QLAAF.h"
#include "transfer/conversion/QLConversionHooks.h"

#include <boost/make_shared.hpp>

void QLMetadataChunkReaders::install()
{
    setMetadataChunkReaders (std::make_shared<QLMetadataChunkReaders>());

    // The two flags of a factory are readMetadata and forReading, as the MP3 factory below names
    // them; PCMReader takes neither.
    auto pcm = [] (const juce::File& file, const juce::String& type, bool, bool) -> std::unique_ptr<MetadataIO>
    {
        return std::make_unique<PCMReader> (file, type);
    };
    setMetadataReader ("WAVE", pcm);
    setMetadataReader ("AIFF", pcm);
    // No type arrives here, so the extension decides: "take.aifc" is opened as AIFF, any other
    // name as WAVE. The PCMReader is a temporary that is gone once the lambda returns, so the
    // decoder it hands out must not refer back to it.
    setPCMAudioDecoderFactory ([] (const juce::File& file, const std::atomic<bool>** shortRead)
    {
        const bool aiff = file.hasFileExtension ("aif;aiff;aifc");
        return PCMReader (file, aiff ? "AIFF" : "WAVE").createAudioDecoder (shortRead);
    });
    // A stream has no file name to judge by, and its caller gets no short-read flag, hence the
    // null pointer.
    setPCMStreamDecoderFactory ([] (std::shared_ptr<juce::InputStream> stream)
    {
        return PCMReader (std::move (stream)).createAudioDecoder (nullptr);
    });

    setMetadataReader ("FLAC", [] (const juce::File& file, const juce::String& type, bool readMetadata, bool) -> std::unique_ptr<MetadataIO>
    {
        auto flac = std::make_unique<FlacMetadata> (file, readMetadata, type);
        flac->setInteropFromPreferences();
        return flac;
    });

    // Type keys are four characters long, so the trailing space in "MP3 ", "REX " and "AAF "
    // belongs to the key. Reading and writing use different classes here, and the writer is not
    // given the readMetadata flag.
    setMetadataReader ("MP3 ", [] (const juce::File& file, const juce::String& type, bool readMetadata, bool forReading) -> std::unique_ptr<MetadataIO>
    {
        if (forReading)
            return std::make_unique<ID3Reader<TagLibID3Reader>> (file, readMetadata, type);
        return std::make_unique<ID3Writer<ID3LibImpl>> (file, type);
    });

    setMetadataReader ("REX ", [] (const juce::File& file, const juce::String& type, bool, bool) -> std::unique_ptr<MetadataIO>
    {
        return std::make_unique<QLRexReader> (file, type);
    });

    setMetadataReader ("AAF ", [] (const juce::File& file, const juce::String& type, bool, bool) -> std::unique_ptr<MetadataIO>
    {
        return std::make_unique<QLAAFReader> (file, type);
    });

    // The conversion engine writes AAF transfers through the composition writer and proves each
    // file by reading it back.
    QLConversionHooks::setAAFWriter (
        [] (const juce::String& path, const juce::String& name, const juce::StringPairArray& comments, int channels,
            int sampleRate, int bitDepth, juce::String& error) -> std::unique_ptr<AudioWriter>
        {
            auto writer = std::make_unique<QLAAF> (path);
            // The name and comments go first because that call also adds the master mob to the
            // file's header; the channels are then created on a mob the file already holds.
            auto outcome = writer->setMobNameAndComments (name, comments);
            // Tracks count from 1 because QLAAF refuses slot 0, so a stereo file gets slots 1 and
            // 2. The loop stops at the first failure, which keeps that error in outcome.
            for (int track = 1; track <= channels && outcome.wasOk(); ++track)
                outcome = writer->addAudioChannel (track, sampleRate, bitDepth);

            if (outcome.failed())
            {
                // The message is handed over before the return destroys the writer, whose
                // destructor completes it and removes what the attempt left at the path.
                error = outcome.getErrorMessage();
                return nullptr;
            }
            return writer;
        },
        [] (const juce::String& path)
        {
            // The comments themselves are dropped, as only the result matters: the file must open
            // and its master mobs must be listed. A file without comments passes too.
            auto outcome = juce::Result::ok();
            QLAAF::readMobComments (path, &outcome);
            return outcome.wasOk();
        });
}

juce::Result QLMetadataChunkReaders::embedRecord (const juce::File& file, const QLCFDictionary& record)
{
    // Declared outside the block because the writer that answers it is destroyed at the block's
    // end, before the read-back needs the answer.
    bool checked = false;
    {
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
        if (io == nullptr)
            return juce::Result::fail ("Unable to open for writing: " + file.getFullPathName());

        // The writer wants a shared pointer, so a new dictionary is constructed from the caller's
        // const record.
        if (! io->writeRecord (boost::make_shared<QLCFDictionary> (record), true, false, nullptr, false, false))
            return juce::Result::fail ("Unable to write the record into " + file.getFullPathName());
        checked = io->checksItsWrites();
    }   // the writer is closed before the file is read back

    // The record's embedding date must read back from the file: a write that did not arrive is
    // never taken for one that did. A writer that read the file back itself has judged it so.
    const auto date = record.getString ("EmbedDate");
    // Without an "EmbedDate" there is nothing to compare, and the result of writeRecord() stands
    // alone.
    if (date.isNotEmpty() && ! checked)
    {
        const auto written = QLAudioScanner (file).getMetadata();
        // The dates are compared as exact text, so "2020-01-01 10:00:00" does not match
        // "2020-01-01 10:00". Metadata that cannot be read at all counts as a failure too.
        if (written == nullptr || written->getString ("EmbedDate") != date)
        {
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLEmbedQueue: " + file.getFullPathName()
                                      + " does not hold the record just embedded");
            if (written != nullptr)
                written->dump();
            return juce::Result::fail ("verification failure");
        }
    }
    return juce::Result::ok();
}

// The reading forwarders take the chunk as const input and the record as the second argument.
void QLMetadataChunkReaders::readAnnotation (const KeyedMemoryBlock& c, Record r) { QLMetadataParser::readAnnotation (c, r); }
void QLMetadataChunkReaders::readBext (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readBext (c, r); }
void QLMetadataChunkReaders::readID3Chunk (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readID3Chunk (c, r); }
void QLMetadataChunkReaders::readZfil (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readZfil (c, r); }
void QLMetadataChunkReaders::readIXml (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readIXml (c, r); }
void QLMetadataChunkReaders::readIXmlUser (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readIXmlUser (c, r); }
void QLMetadataChunkReaders::readListInfo (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readListInfo (c, r); }
void QLMetadataChunkReaders::readAdtlList (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readAdtlList (c, r); }
void QLMetadataChunkReaders::readCueChunk (const KeyedMemoryBlock& c, Record r)   { QLMetadataParser::readCueChunk (c, r); }
void QLMetadataChunkReaders::readNmix (const KeyedMemoryBlock& c, Record r)       { QLMetadataParser::readNmix (c, r); }
void QLMetadataChunkReaders::readOwnChunks (const KeyedMemoryBlock& c, Record r)  { QLMetadataParser::readOwnChunks (c, r); }
void QLMetadataChunkReaders::buildMarkerList (Record r)                           { QLMetadataParser::buildMarkerList (r); }

// The writing forwarders turn the order round: the record comes first and the chunk is the one
// passed by non-const reference.
void QLMetadataChunkReaders::writeXmp (Record r, KeyedMemoryBlock& c)        { QLMetadataParser::writeXmp (r, c); }
void QLMetadataChunkReaders::writeQledChunk (Record r, KeyedMemoryBlock& c)  { QLMetadataParser::writeQledChunk (r, c); }
void QLMetadataChunkReaders::writeQlgzChunk (Record r, KeyedMemoryBlock& c)  { QLMetadataParser::writeQlgzChunk (r, c); }
void QLMetadataChunkReaders::writeOwnChunks (Record r, KeyedMemoryBlock& c)  { QLMetadataParser::writeOwnChunks (r, c); }
void QLMetadataChunkReaders::writeAxml (Record r, KeyedMemoryBlock& c)       { QLMetadataParser::writeAxml (r, c); }
void QLMetadataChunkReaders::writeID3Chunk (Record r, KeyedMemoryBlock& c)   { QLMetadataParser::writeID3Chunk (r, c); }
void QLMetadataChunkReaders::readID3Frames (const KeyedMemoryBlock& c, Record r) { QLMetadataParser::readID3Frames (c, r); }
