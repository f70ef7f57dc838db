// Whole sound files as the foundation's readers of a file take them: the audio checksum of UCS
// jobs, scripts and the Lua scanner (audioChecksumForFile, exact and not), and the length of a
// numbered sibling (lengthInSamples). The first byte picks the name the file gets (bit 0 and 1:
// .wav, .aif, .flac or .mp3) and the reader (bit 2).
#include "FuzzSupport.h"

#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/crypto/QLChecksumFile.h"
#include "foundation/files/QLSoundLength.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    static const char* const names[] = { "sound.wav", "sound.aif", "sound.flac", "sound.mp3" };
    const auto file = qlfuzz::scratchFile ("whole_sound_files", names[input.selector & 3], input.bytes, input.length);

    if ((input.selector & 4) != 0)
    {
        audioChecksumForFile (file, (input.selector & 8) != 0);
    }
    else
    {
        static juce::AudioFormatManager formats;
        if (formats.getNumKnownFormats() == 0)
            QLAudioFormats::registerFormats (formats);
        bool opened = false;
        lengthInSamples (formats, file, opened);
    }
    return 0;
}
