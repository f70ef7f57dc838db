/*
 * Turns each of TagLib's four modifying calls into one log line and nothing else, leaving the
 * source and its position untouched.
 */
#include "metadata/id3/QLReadOnlyTagStream.h"

namespace
{
void tagStreamRefusesWrite()
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/TagLibScanner: the tag stream is read-only");
}
}

void QLReadOnlyTagStream::writeBlock (const TagLib::ByteVector&)                          { tagStreamRefusesWrite(); }
void QLReadOnlyTagStream::insert (const TagLib::ByteVector&, unsigned long, unsigned long) { tagStreamRefusesWrite(); }
void QLReadOnlyTagStream::removeBlock (unsigned long, unsigned long)                      { tagStreamRefusesWrite(); }
void QLReadOnlyTagStream::truncate (long)                                                 { tagStreamRefusesWrite(); }

// TagLib's own save code can turn back on this before it tries to write.
bool QLReadOnlyTagStream::readOnly() const  { return true; }
// Says nothing about the source: creators check that a file opened.
bool QLReadOnlyTagStream::isOpen() const    { return true; }
