#include "foundation/crypto/QLChecksumFile.h"

#include <cmath>

#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/crypto/RollingChecksum.h"

namespace
{
constexpr int blockFrames = 2048;

void addExactBlock (juce::AudioFormatReader& reader, juce::int64 start, int frames,
                    juce::HeapBlock<int>& storage, RollingChecksum& checksum)
{
    const int channels = (int) reader.numChannels;
    juce::HeapBlock<int*> destinations (channels);
    for (int c = 0; c < channels; ++c)
        destinations[c] = storage.get() + (size_t) c * blockFrames;

    if (! reader.read (destinations.get(), channels, start, frames, false))
        jassertfalse;

    checksum.update (destinations[0], (size_t) frames * 4);
}

void addThumbprintBlock (juce::AudioFormatReader& reader, juce::int64 start, int frames, RollingChecksum& checksum)
{
    juce::Range<float> levels[2];
    const int channels = reader.numChannels >= 2 ? 2 : 1;
    reader.readMaxLevels (start, frames, levels, channels);

    float minimum = levels[0].getStart();
    float maximum = levels[0].getEnd();
    if (channels == 2)
    {
        // The first channel's maximum does not enter: stored thumbprints were made this way.
        minimum = juce::jmin (levels[0].getStart(), levels[1].getStart());
        maximum = juce::jmax (levels[1].getEnd(), minimum);
    }

    // A float file's samples may be anything (far past full scale, not a number): as before for
    // every level an int holds, the rest pinned where they cannot overflow the conversion.
    auto levelByte = [] (float level)
    {
        const auto scaled = level * 127.0f;
        return (juce::uint8) (int) (std::isnan (scaled) ? 0.0f : juce::jlimit (-2.0e9f, 2.0e9f, scaled));
    };
    const juce::uint8 bytes[2] = { levelByte (minimum), levelByte (maximum) };
    checksum.update (bytes, 2);
}
}

juce::String audioChecksumForFile (const juce::File& file, bool exact)
{
    if (! file.existsAsFile())
        return {};

    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    // The length is the header's claim: one that the file cannot hold (no codec the readers know
    // packs more than a few thousand frames into a byte) would be read as silence for ever.
    constexpr juce::int64 maxFramesPerByte = 4096;
    const auto length = reader->lengthInSamples;
    if (length > juce::jmax ((juce::int64) 1, file.getSize()) * maxFramesPerByte || reader->numChannels > 64)
        return {};
    jassert (length > 0);

    juce::HeapBlock<int> storage ((size_t) juce::jmax (1u, reader->numChannels) * blockFrames, true);
    RollingChecksum checksum;

    for (juce::int64 start = 0; start < length; start += blockFrames)
    {
        const int frames = (int) juce::jmin ((juce::int64) blockFrames, length - start);
        if (exact)
            addExactBlock (*reader, start, frames, storage, checksum);
        else
            addThumbprintBlock (*reader, start, frames, checksum);
    }

    return checksum.toString();
}
