#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;
class MetadataIO;

/** The per-file metadata gateway. What the lower subsystems need of it so far: the path fields
    that key a record to its file. */
class QLAudioScanner
{
public:
    explicit QLAudioScanner (const juce::File& file);
    virtual ~QLAudioScanner();

    const juce::File& getFile() const noexcept  { return file; }

    /** Sets "Pathname" (the folder), "FilePath" (folder + "/" + name), "Filename" and
        "_FilePathHash" (SHA-1 of FilePath) from the file. */
    static void setPathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record);

    /** Opens the file's metadata reader for reading (the caller owns it); null when the file
        cannot be read as a sound file. */
    MetadataIO* openMetadataIODefault (int mode);

private:
    juce::File file;
};
