// FLAC streams as the program's FLAC reader decodes them (libFLAC's stream decoder): the open
// with its metadata (and its count of the frames where STREAMINFO gives no length), then every
// frame read in blocks, from the start or after a seek that the first byte picks (bit 0: seek,
// the rest: where, as a fraction of the length), and once more from the start after that.
#include "FuzzSupport.h"

#include "foundation/audio/QLFLACAudioFormat.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    QLFLACAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (input.bytes, input.length, false), true));
    if (reader == nullptr)
        return 0;

    // A bounded read: an announced length is no promise of as many frames.
    const auto length = juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 20);
    auto start = (juce::int64) 0;
    if ((input.selector & 1) != 0)
        start = length * (input.selector >> 1) / 128;

    const int channels = (int) reader->numChannels;
    std::vector<int> storage ((size_t) channels * 4096);
    std::vector<int*> pointers ((size_t) channels + 1, nullptr);
    for (int c = 0; c < channels; ++c)
        pointers[(size_t) c] = storage.data() + (size_t) c * 4096;
    for (auto at = start; at < length; at += 4096)
        if (! reader->read (pointers.data(), channels, at, 4096, false))
            break;

    // Back to the start after an end or a failure.
    reader->read (pointers.data(), channels, 0, 4096, false);
    return 0;
}
