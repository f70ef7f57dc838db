/*
 * Fills a record with the path fields and the audio format that JUCE's reader reports, and gathers
 * the paths of the file's split-channel set. openMetadataIODefault returns null when no basic
 * format can read the file; otherwise the caller owns the result.
 */
#include "scanning/services/MetadataIO.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/services/QLAudioScanner.h"

#include <boost/make_shared.hpp>

MetadataIO::MetadataIO (const juce::File& file, const juce::AudioFormatReader& reader)
    : metadata (boost::make_shared<QLCFDictionary>())
{
    QLAudioScanner::setPathFields (file, metadata);
    metadata->setDouble (reader.sampleRate, "SampleRate");
    metadata->setInt ((int) reader.numChannels, "Channels");
    metadata->setInt ((int) reader.bitsPerSample, "BitDepth");
    metadata->setInt64 (reader.lengthInSamples, "TotalFrames");

    juce::StringArray channels;
    findSplitChannelSiblings (file, siblingPaths, channels);

    // A file outside a split set is listed alone, so siblingPaths is not empty after construction.
    if (siblingPaths.isEmpty())
        siblingPaths.add (file.getFullPathName());

    // Names L and R would be stored as "L/R"; a single channel sets no layout.
    if (channels.size() > 1)
        metadata->setString (channels.joinIntoString ("/"), "ChannelLayout");
}

MetadataIO::~MetadataIO() = default;

MetadataIO* QLAudioScanner::openMetadataIODefault (int)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    return new MetadataIO (file, *reader);
}
