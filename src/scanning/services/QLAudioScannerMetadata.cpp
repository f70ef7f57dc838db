/*
 * Opens a file's metadata in two stages: the installed MetadataReader is asked first, and when
 * there is none or it returns null, JUCE's basic formats fill the record. The reader sits in one
 * process-wide slot, which is replaced and copied under readerLock.
 */
#include "scanning/services/MetadataIO.h"
#include "scanning/services/QLAudioScanner.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
juce::CriticalSection readerLock;

MetadataReader& readerSlot()
{
    static MetadataReader reader;
    return reader;
}

std::unique_ptr<MetadataIO> readWithJuce (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    auto record = boost::make_shared<QLCFDictionary>();

    // The file's own values go in first, so that a field of the same name below is set after them.
    for (auto& key : reader->metadataValues.getAllKeys())
        record->setString (reader->metadataValues[key], key);

    record->setDouble (reader->sampleRate, "SampleRate");
    record->setInt ((int) reader->numChannels, "Channels");
    record->setInt ((int) reader->bitsPerSample, "BitDepth");
    record->setInt64 (reader->lengthInSamples, "TotalFrames");
    // 96000 frames at 48000 Hz give 2.0 seconds; without a positive rate Duration stays unset.
    if (reader->sampleRate > 0)
        record->setDouble ((double) reader->lengthInSamples / reader->sampleRate, "Duration");
    record->setString (reader->getFormatName(), "FileType");
    QLAudioScanner::setPathFields (file, record);

    // The members of a split multi-mono set travel together (renames move them all).
    juce::StringArray siblings, channels;
    findSplitChannelSiblings (file, siblings, channels);
    return std::make_unique<MetadataIO> (record, siblings);
}
}

void setMetadataReader (MetadataReader reader)
{
    const juce::ScopedLock sl (readerLock);
    readerSlot() = std::move (reader);
}

MetadataIO* QLAudioScanner::openMetadataIODefault (int)
{
    // The reader is copied under the lock but called outside it, so a slow file holds up neither
    // other scans nor setMetadataReader.
    MetadataReader reader;
    {
        const juce::ScopedLock sl (readerLock);
        reader = readerSlot();
    }

    if (reader)
        if (auto io = reader (getFile()))
            return io.release();

    return readWithJuce (getFile()).release();
}
