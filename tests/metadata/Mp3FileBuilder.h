#pragma once

#include "QLJuce.h"

namespace qltest
{
/** An MP3 file of silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, stereo, 417 bytes each)
    with no tag; tests add tags with TagLib or id3lib. */
inline juce::File writeSilentMp3 (const juce::File& file, int frames)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames; ++i)
    {
        const juce::uint8 header[4] = { 0xFF, 0xFB, 0x90, 0x00 };
        out.write (header, 4);
        juce::MemoryBlock body (413, true);
        out.write (body.getData(), body.getSize());
    }
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}
}
