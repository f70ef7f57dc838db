/*
 * Answers TagLib's reads and seeks from one JUCE input stream, whose own position is the only one
 * kept. The public constructors both go through the private one, which fixes the length that
 * readBlock and seek then count from.
 */
#include "metadata/id3/QLTagStream.h"

#include <limits>

QLTagStream::QLTagStream (std::shared_ptr<juce::InputStream> from, std::string name)
    : source (std::move (from)), input (*source), sourceLength (input.getTotalLength()), streamName (std::move (name))
{
    // The shared stream may have been read already, as by the look for an MP3 start.
    input.setPosition (0);
}

QLTagStream::QLTagStream (const juce::MemoryBlock& block)
    : QLTagStream (std::make_shared<juce::MemoryInputStream> (block, false), "qlstream")
{
}

QLTagStream::QLTagStream (std::shared_ptr<QLFileReadStream> opened)
    : QLTagStream (opened, opened->getFile().getFullPathName().toStdString())
{
}

QLTagStream::~QLTagStream() = default;

TagLib::FileName QLTagStream::name() const  { return streamName.c_str(); }

TagLib::ByteVector QLTagStream::readBlock (unsigned long length)
{
    // TagLib asks for the sizes a tag claims (up to 256 MB): never more than the source holds.
    const auto remaining = (unsigned long) juce::jmax ((juce::int64) 0, sourceLength - input.getPosition());
    // With 1000 bytes, position 990 and 4096 asked for, wanted is 10.
    const auto wanted = juce::jmin (length, remaining, (unsigned long) std::numeric_limits<int>::max());
    TagLib::ByteVector bytes ((unsigned int) wanted, 0);
    int got = 0;
    // One read may give less than asked, so it goes on until nothing comes.
    while ((unsigned long) got < wanted)
    {
        const auto part = input.read (bytes.data() + got, (int) (wanted - (unsigned long) got));
        if (part <= 0)
            break;
        got += part;
    }
    // Cuts off the zeros that no read filled.
    bytes.resize ((unsigned int) got);
    return bytes;
}

void QLTagStream::seek (long offset, Position p)
{
    // With End, a length of 1000 and an offset of -128 give 872.
    juce::int64 target = offset;
    if (p == Current)
        target = input.getPosition() + offset;
    else if (p == End)
        target = sourceLength + offset;
    input.setPosition (target);
}

long QLTagStream::tell() const
{
    return (long) input.getPosition();
}

long QLTagStream::length()  { return (long) sourceLength; }
