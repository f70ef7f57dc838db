/*
 * Connects one FLAC file's block chain with the chunk store and record of MetadataIO. The
 * constructor opens the chain, fills the store from it and derives the audio values; a failed read
 * drops the chain, and the later methods test for that. Writing goes the other way: the own block
 * is checked by parsing it back, then the edits are held in the chain and released together at the
 * end. Failures are logged, and lastWriteFailed tells that the record did not arrive.
 */
#include "metadata/formats/FlacMetadata.h"

#include "app/preferences/FlacInterop.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/FlacChain.h"
#include "metadata/parser/QLMetadataParser.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <boost/make_shared.hpp>

FlacMetadata::FlacMetadata (const juce::File& f, bool readApplications, const juce::String& type)
    : MetadataIO (f, type),
      flacChain (std::make_unique<FlacChain>())
{
    const auto message = flacChain->read (file.getFullPathName());
    if (message.isNotEmpty())
    {
        juce::Logger::writeToLog (message + " " + file.getFullPathName());
        // Without a chain hasFlacData() is false, and a later writeMetadata reports failure
        // instead of touching the file.
        flacChain.reset();
        return;
    }

    // Must come before readAudioProperties, which takes its numbers from the stream properties
    // this call copies into the chain object.
    flacChain->readBlocks (readApplications, chunks);
    readAudioProperties();
}

// Defined here because the header only forward-declares FlacChain, and unique_ptr needs the
// complete type to delete it.
FlacMetadata::~FlacMetadata() = default;

void FlacMetadata::setInteropFromPreferences()
{
    interopBlocks = flacInterop.load();
}

void FlacMetadata::readNativeMetadata()
{
    QLMetadataParser::readVorbisComments (chunks, chunkMetadata);
}

bool FlacMetadata::readAudioProperties()
{
    // A stored frame count marks the values as already read, so a repeated call does not decode
    // the file's end again.
    if (flacChain == nullptr || metadataValues.hasProperty (TechnicalValueNames::totalFrames()))
        return true;
    if (flacChain->totalSamples <= 0 || flacChain->sampleRate == 0.0)
        return true;

    // The header counts what the encoder wrote; a file cut short holds less, and its record must
    // not be longer than the sound that plays.
    const auto held = FlacChain::samplesHeld (file.getFullPathName(), flacChain->totalSamples);
    if (held < flacChain->totalSamples)
        juce::Logger::writeToLog ("FLAC file cut short: " + juce::String (held) + " of " + juce::String (flacChain->totalSamples)
                                  + " samples in " + file.getFullPathName());

    metadataValues.setProperty (TechnicalValueNames::sampleRate(), flacChain->sampleRate, nullptr);
    metadataValues.setProperty (TechnicalValueNames::channels(), flacChain->channels, nullptr);
    metadataValues.setProperty (TechnicalValueNames::bitDepth(), flacChain->bitsPerSample, nullptr);
    metadataValues.setProperty (TechnicalValueNames::totalFrames(), held, nullptr);
    // The length follows the samples held, not those claimed: 441000 claimed but 220500 held at
    // 44100 Hz gives 5 seconds, not 10. The zero-rate return above keeps this division valid.
    metadataValues.setProperty (TechnicalValueNames::time(), (double) held / flacChain->sampleRate, nullptr);
    return true;
}

void FlacMetadata::noteWriteResult (const juce::String& message)
{
    if (message.isEmpty())
        return;
    juce::Logger::writeToLog (message + " " + file.getFullPathName());
    // Only this prefix sets the flag; any other message is just logged.
    if (message.startsWith ("Write failed:"))
        lastWriteFailed = true;
}

void FlacMetadata::writeMetadata (bool, bool)
{
    if (flacChain == nullptr)
    {
        lastWriteFailed = true;
        return;
    }

    // An own block that would not give the record back is refused before a byte is written.
    if (auto own = chunks.get ("QLGZ"); own != nullptr && ! ownBlockGivesRecord (*own))
    {
        juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + file.getFullPathName()
                                  + ": the record would not read back from it");
        lastWriteFailed = true;
        return;
    }

    // Every block below reaches the file in one write, so a failure leaves none of them there.
    flacChain->holdWrites();

    if (auto own = chunks.get ("QLGZ"))
        noteWriteResult (flacChain->writeOwnBlock (*own));

    if (interopBlocks)
    {
        if (auto ixml = chunks.get ("iXML"))
            noteWriteResult (flacChain->setApplicationBlock ("iXML", *ixml));
        // The store's key and the block's id differ here; the id is four characters, trailing
        // space included.
        if (auto xmp = chunks.get ("_PMX"))
            noteWriteResult (flacChain->setApplicationBlock ("XMP ", *xmp));
        noteWriteResult (flacChain->writeVorbisComments (metadata));
    }

    const auto markers = writeMarkers();
    // With a chain present, this answer means there is no record or no marker list, which is no
    // failure.
    if (markers != "not open")
        noteWriteResult (markers);

    // Has to stay last: until this call the edits exist only in memory.
    noteWriteResult (flacChain->releaseWrites());
}

// Parses the block in a store of its own, so no other chunk can supply a value the block lacks.
// Texts the record lacks or holds as null are not compared.
bool FlacMetadata::ownBlockGivesRecord (const juce::MemoryBlock& own) const
{
    if (metadata == nullptr)
        return true;
    KeyedMemoryBlock alone;
    alone.set ("QLGZ", own);
    const auto readBack = boost::make_shared<QLCFDictionary>();
    QLMetadataParser::readOwnChunks (alone, readBack);
    // The program's own plain texts, as the chunk editor judges its writes: the version every
    // write sets and the date an embed reads back.
    for (auto* key : { "QLVersion", "EmbedDate" })
        if (metadata->hasKey (key) && ! metadata->isNull (key) && readBack->getString (key) != metadata->getString (key))
            return false;
    return true;
}

juce::String FlacMetadata::writeMarkers()
{
    if (flacChain == nullptr || metadata == nullptr || ! metadata->hasKey ("_MarkerList"))
        return "not open";
    return flacChain->writeChapters (metadata);
}
