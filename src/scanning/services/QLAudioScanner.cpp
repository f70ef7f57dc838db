/*
 * Holds the file of a scanner and writes the path fields that tie a record to its file.
 */
#include "scanning/services/QLAudioScanner.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/services/QLPathHash.h"

QLAudioScanner::QLAudioScanner (const juce::File& f)
    : file (f)
{
}

QLAudioScanner::~QLAudioScanner() = default;

void QLAudioScanner::setPathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record)
{
    jassert (record != nullptr);

    if (record == nullptr)
        return;

    const auto folder = file.getParentDirectory().getFullPathName();
    const auto name = file.getFileName();
    // The root folder already is "/", so it counts as empty here: a.wav in it gives "/a.wav", not
    // "//a.wav", which would hash differently.
    const auto path = (folder == "/" ? juce::String() : folder) + "/" + name;
    jassert (name.isNotEmpty());

    record->setString (folder, "Pathname");
    record->setString (path, "FilePath");
    record->setString (name, "Filename");
    record->setString (sha1OfString (path), "_FilePathHash");
}
