#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>

class QLCFDictionary;

/** The metadata read from one sound file: its record (empty when none could be read) and the
    paths of the files it belongs with (the file alone unless it is one of a split set). */
class MetadataIO
{
public:
    MetadataIO (boost::shared_ptr<QLCFDictionary> record, juce::StringArray siblings)
        : metadata (std::move (record)), siblingPaths (std::move (siblings)) {}
    virtual ~MetadataIO() = default;

    boost::shared_ptr<QLCFDictionary> getMetadata() const  { return metadata; }
    const juce::StringArray& getSiblingPaths() const noexcept  { return siblingPaths; }

private:
    boost::shared_ptr<QLCFDictionary> metadata;
    juce::StringArray siblingPaths;
};

/** The metadata readers of the file formats belong to the metadata subsystem, which installs
    itself here. Until then, and for the files it declines (null), the scanner reads what JUCE's
    audio readers give: the audio format, the path fields and the format's own metadata values. */
using MetadataReader = std::function<std::unique_ptr<MetadataIO> (const juce::File&)>;
void setMetadataReader (MetadataReader reader);
