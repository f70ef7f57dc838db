#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/** The metadata of one sound file as its reader found it, and the files that belong with it
    (the members of a split multi-mono set in channel order, or the file alone). Made by
    QLAudioScanner::openMetadataIODefault. What it reads so far: the path fields and the
    technical fields the audio format reports. */
class MetadataIO
{
public:
    MetadataIO (const juce::File& file, const juce::AudioFormatReader& reader);
    virtual ~MetadataIO();

    /** Empty pointer when nothing could be read. */
    boost::shared_ptr<QLCFDictionary> getMetadata() const  { return metadata; }
    const juce::StringArray& getSiblingPaths() const noexcept  { return siblingPaths; }

private:
    boost::shared_ptr<QLCFDictionary> metadata;
    juce::StringArray siblingPaths;
};
