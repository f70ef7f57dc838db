#pragma once

#include "QLJuce.h"

/** The two ways an ID3v2 tag writes a size: synchsafe (seven bits a byte: the tag's own size,
    v2.4 frames) and plain big-endian (v2.3 and v2.2 frames). Shared by the tag walks. */
namespace id3sizes
{
/** -1 when a byte has its top bit set. */
inline juce::int64 synchsafe (const juce::uint8* p, int bytes)
{
    juce::int64 value = 0;
    for (int i = 0; i < bytes; ++i)
    {
        if ((p[i] & 0x80) != 0)
            return -1;
        value = (value << 7) | p[i];
    }
    return value;
}

inline juce::int64 bigEndian (const juce::uint8* p, int bytes)
{
    juce::int64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}
}
