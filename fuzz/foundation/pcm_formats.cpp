// WAV, RF64, AIFF and AIFF-C streams through the program's registered WAV and AIFF formats
// (QLWavAudioFormat, QLAiffAudioFormat: the chunk walk over headers, the framework's decoders over
// the checked audio bytes): the open, then every frame from the start or after a seek that the
// first byte picks (its bit 1 picks the format), and from the start again.
#include "FuzzSupport.h"

#include "foundation/audio/QLAiffAudioFormat.h"
#include "foundation/audio/QLWavAudioFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    static QLWavAudioFormat wav;
    static QLAiffAudioFormat aiff;
    qlfuzz::decodeEveryFrame ((input.selector & 2) != 0 ? static_cast<juce::AudioFormat&> (aiff) : wav, input);
    return 0;
}
