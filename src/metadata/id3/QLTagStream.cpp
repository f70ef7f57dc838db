#include "metadata/id3/QLTagStream.h"

QLTagStream::QLTagStream (const juce::MemoryBlock& block) : input (block, false) {}
QLTagStream::~QLTagStream() = default;

TagLib::FileName QLTagStream::name() const  { return "qlstream"; }

TagLib::ByteVector QLTagStream::readBlock (unsigned long length)
{
    // TagLib asks for the sizes a tag claims (up to 256 MB): never more than the block holds.
    const auto remaining = (unsigned long) juce::jmax ((juce::int64) 0, input.getNumBytesRemaining());
    const auto wanted = juce::jmin (length, remaining);
    TagLib::ByteVector bytes ((unsigned int) wanted, 0);
    const auto got = wanted > 0 ? input.read (bytes.data(), (int) wanted) : 0;
    bytes.resize ((unsigned int) juce::jmax (0, got));
    return bytes;
}

void QLTagStream::seek (long offset, Position p)
{
    const auto size = (juce::int64) input.getTotalLength();
    juce::int64 target = offset;
    if (p == Current)
        target = input.getPosition() + offset;
    else if (p == End)
        target = size + offset;   // as TagLib's own streams: offsets from the end are negative
    input.setPosition (juce::jlimit<juce::int64> (0, size, target));
}

long QLTagStream::tell() const
{
    return (long) const_cast<juce::MemoryInputStream&> (input).getPosition();
}

long QLTagStream::length()  { return (long) input.getTotalLength(); }
