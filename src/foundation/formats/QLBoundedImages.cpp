#include "foundation/formats/QLBoundedImages.h"

#include "platform/files/RegularFileRead.h"

#include "widgets/picturecodec/QLFreeImageCodec.h"

#include <cstring>

namespace
{
juce::uint32 boundedBigEndian32 (const juce::uint8* p)  { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }
int boundedBigEndian16 (const juce::uint8* p)           { return (p[0] << 8) | p[1]; }
int boundedLittleEndian16 (const juce::uint8* p)        { return p[0] | (p[1] << 8); }

/** The size of a JPEG's first frame header (SOF0 .. SOF15 but DHT, JPG and DAC), walking the
    segments from the start of the image; false when the frame header is not reached. */
bool boundedJpegSize (const juce::uint8* p, size_t size, int& width, int& height)
{
    size_t i = 2;
    while (i + 4 <= size)
    {
        if (p[i] != 0xFF)
            return false;
        const auto marker = p[i + 1];
        if (marker == 0xFF)   // fill byte
        {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))   // no length
        {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)   // the end, or the scan before any frame header
            return false;

        const auto length = (size_t) boundedBigEndian16 (p + i + 2);
        if (length < 2)
            return false;

        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            if (i + 9 > size || length < 7)
                return false;
            height = boundedBigEndian16 (p + i + 5);
            width = boundedBigEndian16 (p + i + 7);
            return true;
        }
        i += 2 + length;
    }
    return false;
}
}

bool readImageHeaderSize (const void* data, size_t size, int& width, int& height)
{
    width = height = 0;
    if (data == nullptr)
        return false;
    const auto* p = static_cast<const juce::uint8*> (data);

    static const juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (size >= 24 && std::memcmp (p, pngSignature, 8) == 0)
    {
        if (std::memcmp (p + 12, "IHDR", 4) != 0)
            return false;
        const auto w = boundedBigEndian32 (p + 16), h = boundedBigEndian32 (p + 20);
        if (w > 0x7fffffff || h > 0x7fffffff)
            return false;
        width = (int) w;
        height = (int) h;
        return true;
    }

    if (size >= 10 && (std::memcmp (p, "GIF87a", 6) == 0 || std::memcmp (p, "GIF89a", 6) == 0))
    {
        width = boundedLittleEndian16 (p + 6);
        height = boundedLittleEndian16 (p + 8);
        return true;
    }

    if (size >= 4 && p[0] == 0xFF && p[1] == 0xD8)
        return boundedJpegSize (p, size, width, height);

    return false;
}

juce::Image loadBoundedImage (const void* data, size_t size)
{
    // One decoder for every picture from outside: the framework's readers crash on damaged
    // JPEG and PNG streams and read past their tables on damaged GIFs.
    return decodeImage (data, size);
}

juce::Image loadBoundedImage (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);
    return loadBoundedImage (bytes.getData(), bytes.getSize());
}

juce::Image loadBoundedImage (const juce::File& file)
{
    // No picture file of the program's is near this; a larger one is not read into memory.
    // Nor is anything but a regular file: a FIFO of a picture's name would block the reader.
    constexpr juce::int64 maxPictureFileBytes = 256 * 1024 * 1024;
    juce::MemoryBlock bytes;
    if (qlfiles::readRegularFile (file, maxPictureFileBytes, bytes) != qlfiles::ReadOutcome::read)
        return {};
    return loadBoundedImage (bytes.getData(), bytes.getSize());
}
