/*
 * Gathers one audio file's metadata into a single record and, on request, puts an edited record
 * back into the file. The constructor notes the size, times and split set; parseChunks merges what
 * the chunk readers found; finishRecord then lays path fields, dates and technical values over the
 * result. The order matters, because a later step can replace keys set by an earlier one.
 * writeRecord goes the other way: it merges the edits, rebuilds the chunk bodies in the store and
 * lets the format's writeMetadata change the file, learning the outcome through lastWriteFailed.
 */
#include "scanning/gateway/MetadataIO.h"

#include "platform/xml/QLXmlSource.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/volumes/QLFileTimes.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "waveform/pathhash/QLPathHash.h"

#include <boost/make_shared.hpp>

#include <sys/stat.h>

namespace
{
// Made once: an Identifier made from text looks its name up in JUCE's one pool of names, under
// a lock that every thread reading files at once queues for.
const juce::Identifier channelLayoutId ("ChannelLayout");
const juce::Identifier splitChannelsId ("SplitChannels");
const juce::Identifier fileSizeId ("FileSize");
}

// Each name is a function-local static, built on its first call, so it is ready even for a global
// constructed before this file's own.
#define QL_TECHNICAL_VALUE_NAME(function, text) \
    const juce::Identifier& TechnicalValueNames::function() { static const juce::Identifier id (text); return id; }
QL_TECHNICAL_VALUE_NAME (type, "MetadataValues")
QL_TECHNICAL_VALUE_NAME (sampleRate, "SampleRate")
QL_TECHNICAL_VALUE_NAME (bitDepth, "BitDepth")
QL_TECHNICAL_VALUE_NAME (channels, "Channels")
QL_TECHNICAL_VALUE_NAME (totalFrames, "TotalFrames")
QL_TECHNICAL_VALUE_NAME (time, "_Time")
#undef QL_TECHNICAL_VALUE_NAME

MetadataIO::MetadataIO (const juce::File& f, const juce::String& typeCode)
    : file (f),
      fileType (typeCode),
      metadata (boost::make_shared<QLCFDictionary>()),
      chunkMetadata (boost::make_shared<QLCFDictionary>()),
      overlayMetadata (boost::make_shared<QLCFDictionary>())
{
    // One look tells whether there is a file, how long it is and its times (which the record
    // takes when it is finished: reading a file does not change them).
    QLFileTimes::Look look;
    const auto path = file.getFullPathName();
    // A missing file or a folder leaves the three records empty, with no FileSize and no sibling
    // paths; finishRecord then asks for the times itself.
    if (path.isEmpty() || ! QLFileTimes::look (path.toStdString(), look) || look.isDirectory)
        return;
    lookedTimes = true;
    lookedCreationMs = look.creationMs;
    lookedModificationMs = look.modificationMs;

    juce::StringArray labels;
    findSplitChannelSiblings (file, splitChannelFiles, labels);

    if (! labels.isEmpty())
    {
        // Labels "L" and "R" give the layout "L/R" and a count of 2. finishRecord recognises a
        // split set by the presence of that count, so it is set only when there are labels.
        metadataValues.setProperty (channelLayoutId, labels.joinIntoString ("/"), nullptr);
        metadataValues.setProperty (splitChannelsId, labels.size(), nullptr);
    }

    metadataValues.setProperty (fileSizeId, (juce::int64) look.size, nullptr);
}

MetadataIO::~MetadataIO() = default;

//==============================================================================
void MetadataIO::logMissingOverride (const char* operation)
{
    juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in core/QLAudioScanner: ") + operation
                              + " is not provided by this reader");
}

// These two refuse quietly: the caller sees only false, while the base writeChunk,
// readAudioProperties and writeMetadata also log.
bool MetadataIO::writeStoredChunkAs (const juce::String&, const juce::String&)  { return false; }
bool MetadataIO::writeStoredChunk (const juce::String&)                         { return false; }

bool MetadataIO::writeChunk (const juce::String&, const juce::MemoryBlock&)
{
    logMissingOverride ("writeChunk");
    return false;
}

void MetadataIO::nullMetadataChunks (const juce::String&) {}
void MetadataIO::readNativeMetadata() {}

bool MetadataIO::readAudioProperties()
{
    logMissingOverride ("readAudioProperties");
    return false;
}

void MetadataIO::writeMetadata (bool, bool)
{
    logMissingOverride ("writeMetadata");
    // The function returns nothing, so this flag is how writeRecord learns that the file was not
    // written.
    lastWriteFailed = true;
}

//==============================================================================
void MetadataIO::parseChunks (unsigned int parseFlags)
{
    // This copies the shared pointer, not the reference, so the readers stay alive for the whole
    // parse even if others are installed meanwhile.
    auto readers = getMetadataChunkReaders();
    // The chunk readers' XML refusals name the file.
    const QLXmlSource xmlSource (file.getFullPathName());

    // Each bit is tested by itself: 255 runs every group, 8 only zfil and iXML, 128 only the
    // program's own chunks. Most readers fill the same chunkMetadata, so the order of the calls
    // can decide which chunk's value stays under a shared key.
    if ((parseFlags & 0x01) != 0)
        readers->readAnnotation (chunks, chunkMetadata);

    if ((parseFlags & 0x02) != 0)
        readers->readBext (chunks, chunkMetadata);

    if ((parseFlags & 0x04) != 0)
        readers->readID3Chunk (chunks, chunkMetadata);

    if ((parseFlags & 0x08) != 0 && (fileType == "WAVE" || fileType == "FLAC"))
    {
        readers->readZfil (chunks, chunkMetadata);
        readers->readIXml (chunks, chunkMetadata);
        // The USER fields go to a record of their own, because LIST INFO, cue and nmix are still
        // to be read into chunkMetadata and could otherwise replace them.
        readers->readIXmlUser (chunks, overlayMetadata);
    }

    if ((parseFlags & 0x10) != 0)
    {
        readers->readListInfo (chunks, chunkMetadata);
        readers->readAdtlList (chunks, chunkMetadata);
        readers->readCueChunk (chunks, chunkMetadata);
    }

    if ((parseFlags & 0x20) != 0)
        readers->readNmix (chunks, chunkMetadata);

    // The USER fields of iXML win over every chunk; the program's own chunks win over them.
    metadata->addEntriesFrom (*chunkMetadata);
    metadata->addEntriesFrom (*overlayMetadata);

    if ((parseFlags & 0x80) != 0)
        readers->readOwnChunks (chunks, metadata);

    // A stored record may carry a null Picture; the FLAC picture block still holds the image.
    if (fileType == "FLAC" && metadata->hasKey ("Picture") && metadata->isNull ("Picture")
         && chunkMetadata->hasKey ("Picture") && ! chunkMetadata->isNull ("Picture"))
        metadata->setValue (chunkMetadata->getValue ("Picture"), "Picture");
}

void MetadataIO::addKeywordsFromFilename (const juce::String& name)
{
    // This has to follow parseChunks, so that keywords read from the file are kept. When no
    // metadata was read, the name is what fills the field.
    if (name.isNotEmpty() && metadata->getString ("Keywords").isEmpty())
        metadata->setString (makeReadableName (name), "Keywords");
}

void MetadataIO::applySourceField()
{
    parseTrackAndIndexFromName (metadata->getString ("Source"), *metadata);
}

void MetadataIO::finishRecord()
{
    // The path fields, the path's hash among them.
    QLAudioScanner::setPathFieldsOfFile (file, *metadata);

    // Set after the chunks were merged, so the type this reader was made for replaces one that a
    // chunk carried.
    metadata->setString (fileType, "AudioFileType");
    metadata->setString (fileType, "FileType");

    // The constructor's look is reused to spare another trip to the file. Without one, both times
    // start at 0 and bothTimesMs is asked to fill them.
    std::int64_t created = lookedCreationMs, modified = lookedModificationMs;
    if (! lookedTimes)
        QLFileTimes::bothTimesMs (file.getFullPathName().toStdString(), created, modified);
    metadata->setDate (juce::Time (created), "CreationDate");
    metadata->setDate (juce::Time (modified), "ModificationDate");

    // A null Source, or one of another type, is passed over before it is read as text.
    if (metadata->getValueType ("Source") == QLCFDictionary::typeString && metadata->getString ("Source").isNotEmpty())
        applySourceField();

    const bool isSplitSet = metadataValues.hasProperty (splitChannelsId);
    const bool hasSplitChannels = (int) metadataValues.getProperty (splitChannelsId, 0) > 0;

    for (int i = 0; i < metadataValues.getNumProperties(); ++i)
    {
        const auto name = metadataValues.getPropertyName (i);
        // For an ordinary file, a ChannelLayout already in the record beats the technical one. For
        // a split set, the layout made from the siblings' labels wins.
        if (name == channelLayoutId && ! hasSplitChannels && metadata->hasKey ("ChannelLayout"))
            continue;
        metadata->setVar (metadataValues.getProperty (name), name.toString());
    }

    if (isSplitSet)
    {
        // This must follow the loop, which may just have written the file's own channel count: for
        // six mono files the loop writes 1 and this line makes it 6.
        metadata->setVar (metadataValues.getProperty (splitChannelsId), "Channels");
        metadata->setBool (true, "Split");
    }
    else
    {
        // A stored record may still say Split although the file now stands alone.
        metadata->removeValue ("Split");
    }

    if (metadata->hasKey ("SampleRate") && metadata->hasKey ("TotalFrames"))
    {
        const int sampleRate = metadata->getInt ("SampleRate");
        // A zero rate would divide by zero below, so _Time and Duration are then left as they
        // were.
        if (sampleRate != 0)
        {
            // The whole seconds and thousandths come from the frames themselves: as a double,
            // 57,600 frames at 48 kHz are a hair under 1.2 s, and its thousandths cut off 1.199.
            const auto frames = metadata->getInt64 ("TotalFrames");
            const double seconds = (double) frames / sampleRate;
            const auto whole = frames / sampleRate;
            // For 57,600 frames at 48,000 Hz, whole is 1, the remainder 9,600, and 9,600 * 1000 /
            // 48,000 gives 200, hence "00:01.200". The remainder is below the rate, so the product
            // fits 64 bits easily. Minutes are not wrapped into hours: 3,600 seconds read
            // "60:00.000".
            const auto thousandths = (int) ((frames % sampleRate) * 1000 / sampleRate);
            // Replaces a _Time that the loop above copied from the technical values, so it agrees
            // with Duration.
            metadata->setDouble (seconds, "_Time");
            metadata->setString (juce::String::formatted ("%.2i:%.2i.%.3i", (int) (whole / 60), (int) (whole % 60), thousandths),
                                 "Duration");
        }
    }
}

//==============================================================================
boost::shared_ptr<QLCFDictionary> MetadataIO::getMetadataValues() const
{
    auto values = boost::make_shared<QLCFDictionary>();
    for (int i = 0; i < metadataValues.getNumProperties(); ++i)
    {
        const auto name = metadataValues.getPropertyName (i);
        const auto& value = metadataValues.getProperty (name);
        if (! value.isVoid())
            values->setVar (value, name.toString());
    }
    return values;
}

juce::int64 MetadataIO::getTotalFrames() const
{
    // Only the one value goes through the record's conversion, not a copy of them all.
    static const juce::Identifier totalFrames ("TotalFrames");
    const auto& value = metadataValues.getProperty (totalFrames);
    // JUCE answers a property that is not there with a void value, which counts as 0 frames.
    if (value.isVoid())
        return 0;
    QLCFDictionary one;
    one.setVar (value, totalFrames.toString());
    return one.getInt64 ("TotalFrames");
}

//==============================================================================
void MetadataIO::prepareChunks()
{
    if (metadata == nullptr)
        return;

    auto writers = getMetadataChunkReaders();
    // Bodies are only placed in the chunk store here; the file itself changes later, in
    // writeMetadata. XMP is built for every format, while the own chunks follow the format's
    // choice.
    writers->writeXmp (metadata, chunks);
    switch (ownChunksWritten())
    {
        case OwnChunks::qled: writers->writeQledChunk (metadata, chunks); break;
        case OwnChunks::qlgz: writers->writeQlgzChunk (metadata, chunks); break;
        case OwnChunks::both: writers->writeOwnChunks (metadata, chunks); break;
    }
}

bool MetadataIO::writeRecord (boost::shared_ptr<QLCFDictionary> record, bool write, bool option,
                              const juce::StringArray* fieldList, bool keepMarkers, bool takeGPS)
{
    QLAudioScanner::buildScanRecord (record, metadata, write, fieldList, keepMarkers, takeGPS);

    // Without write, the edits have been merged in memory and the file is untouched, which counts
    // as success.
    if (! write || metadata == nullptr)
        return true;

    // These keys must go before prepareChunks, which builds the chunk bodies from this record. The
    // record is shared, so whoever holds it from getMetadata sees them disappear too.
    metadata->removeValue ("XtraMetadata");
    if (! keepMarkers)
        metadata->removeValue ("_MarkerList");

    prepareChunks();
    // This write's own outcome; didWriteFail still remembers an earlier failure of the reader.
    const bool failedBefore = lastWriteFailed;
    lastWriteFailed = false;
    writeMetadata (option, true);
    const bool written = ! lastWriteFailed;
    // After an earlier failure and a good write now, the caller gets true while didWriteFail still
    // answers true.
    lastWriteFailed = lastWriteFailed || failedBefore;
    return written;
}
