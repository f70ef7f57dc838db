#include "metadata/id3/QLMPEGStreamStart.h"

#include "foundation/audio/QLMPEGAudioFormat.h"
#include "platform/files/QLFileReadStream.h"

#include <cstring>

namespace
{
constexpr int maxTags = 8;

/** The frame length of an MPEG audio header, 0 for none (the tables are the standard's; bit rates
    in kbit/s, index 0 "free" and 15 "bad" are refused, as TagLib refuses them). */
int mpegFrameLength (const juce::uint8* h)
{
    if (h[0] != 0xFF || h[1] == 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int versionBits = (h[1] >> 3) & 3;   // 0: 2.5, 2: 2, 3: 1
    const int layerBits = (h[1] >> 1) & 3;     // 1: III, 2: II, 3: I
    const int bitrateIndex = (h[2] >> 4) & 15;
    const int rateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;

    static const int bitrates[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },     // MPEG-1 layer I
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },        // layer II
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },       // layer III
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },        // MPEG-2 and 2.5 layer I
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },             // layers II
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }            // and III
    };
    static const int rates[3][3] = { { 44100, 48000, 32000 }, { 22050, 24000, 16000 }, { 11025, 12000, 8000 } };

    const bool mpeg1 = versionBits == 3;
    const int layer = 4 - layerBits;
    const int bitrate = bitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    const int rate = rates[mpeg1 ? 0 : (versionBits == 2 ? 1 : 2)][rateIndex];
    const int padding = (h[2] >> 1) & 1;

    if (layer == 1)
        return (12 * bitrate / rate + padding) * 4;
    const int samplesOver8 = (layer == 3 && ! mpeg1) ? 72 : 144;   // 576 or 1152 samples a frame
    return samplesOver8 * bitrate / rate + padding;
}

/** The bytes an ID3v2 tag whose header these ten bytes are takes (header, body and footer), 0
    when they are no tag header. */
juce::int64 id3TagLength (const juce::uint8* h)
{
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return 0;
    juce::int64 body = 0;
    for (int i = 6; i < 10; ++i)
    {
        if ((h[i] & 0x80) != 0)
            return 0;
        body = (body << 7) | h[i];
    }
    const bool footer = (h[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}
}

namespace
{
/** looksLikeMP3, or with frameRequired holdsMPEGAudio: a file of tags alone then does not count. */
bool mpegStreamStarts (juce::InputStream& input, bool frameRequired)
{
    const auto total = input.getTotalLength();
    juce::int64 start = 0;

    // The tags at the start, one after another (a few at most: a file of nothing but tag
    // headers is no MP3). One that runs to the end or past it leaves nothing to look through.
    for (int tags = 0;; ++tags)
    {
        juce::uint8 header[10];
        if (! input.setPosition (start) || input.read (header, 10) != 10)
            return tags > 0 && ! frameRequired;
        const auto tag = id3TagLength (header);
        if (tag == 0)
            break;
        if (tags == maxTags)
            return false;
        start += tag;
        if (total >= 0 && start >= total)
            return ! frameRequired;
    }

    constexpr int window = QLMPEGAudioFormat::maxBytesBeforeFirstFrame + 4;
    juce::HeapBlock<juce::uint8> bytes (window);
    if (! input.setPosition (start))
        return false;
    const int got = input.read (bytes.get(), window);

    for (int i = 0; i + 4 <= got; ++i)
    {
        const int length = mpegFrameLength (bytes.get() + i);
        if (length <= 0)
            continue;
        // The next frame's header: from the window when it lies there, else read.
        juce::uint8 next[4];
        if (i + length + 4 <= got)
            std::memcpy (next, bytes.get() + i + length, 4);
        else if (! input.setPosition (start + i + length) || input.read (next, 4) != 4)
            continue;
        // Sync, version and layer, and the rate, as TagLib compares them.
        constexpr juce::uint32 sameStream = 0xFFFE0C00;
        const auto first = juce::ByteOrder::bigEndianInt (bytes.get() + i) & sameStream;
        if ((juce::ByteOrder::bigEndianInt (next) & sameStream) == first)
            return true;
    }
    return false;
}
}

bool QLMPEGStreamStart::looksLikeMP3 (juce::InputStream& input)
{
    return mpegStreamStarts (input, false);
}

bool QLMPEGStreamStart::holdsMPEGAudio (const juce::File& file)
{
    QLFileReadStream input (file);
    return input.openedOk() && mpegStreamStarts (input, true);
}
