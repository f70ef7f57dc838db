#include "metadata/id3/QLFileTagStream.h"

#include <limits>

QLFileTagStream::QLFileTagStream (std::shared_ptr<QLFileReadStream> stream)
    : shared (std::move (stream)), input (*shared), fileLength (input.getTotalLength()),
      path (input.getFile().getFullPathName().toStdString())
{
    input.setPosition (0);
}
QLFileTagStream::~QLFileTagStream() = default;

TagLib::FileName QLFileTagStream::name() const  { return path.c_str(); }

TagLib::ByteVector QLFileTagStream::readBlock (unsigned long length)
{
    // TagLib asks for the sizes a tag claims: never more than the file holds from here.
    const auto remaining = (unsigned long) juce::jmax ((juce::int64) 0, fileLength - input.getPosition());
    const auto wanted = juce::jmin (length, remaining, (unsigned long) std::numeric_limits<int>::max());
    TagLib::ByteVector bytes ((unsigned int) wanted, 0);
    int got = 0;
    while ((unsigned long) got < wanted)
    {
        const auto part = input.read (bytes.data() + got, (int) (wanted - (unsigned long) got));
        if (part <= 0)
            break;
        got += part;
    }
    bytes.resize ((unsigned int) got);
    return bytes;
}

void QLFileTagStream::seek (long offset, Position p)
{
    // As TagLib's own file stream: a position before the start is refused, one past the end is
    // taken (reads there give nothing).
    juce::int64 target = offset;
    if (p == Current)
        target = input.getPosition() + offset;
    else if (p == End)
        target = fileLength + offset;
    input.setPosition (target);
}

long QLFileTagStream::tell() const
{
    return (long) input.getPosition();
}

long QLFileTagStream::length()  { return (long) fileLength; }
