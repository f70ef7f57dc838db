/*
 * Gives TagLib's ID3v2 parser the file object it reads through.
 */
#include "metadata/id3/QLTagFile.h"

// The stream is not owned: its creator deletes it after this file.
QLTagFile::QLTagFile (TagLib::IOStream* stream) : TagLib::File (stream) {}
QLTagFile::~QLTagFile() = default;

TagLib::Tag* QLTagFile::tag() const                          { return nullptr; }
TagLib::AudioProperties* QLTagFile::audioProperties() const  { return nullptr; }

bool QLTagFile::save()
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/TagLibScanner: a memory tag file cannot be saved");
    return true;
}
