// Whole sound files through the gateway's readers that take their audio values from the
// program's registered formats: JuceFormatMetadata (the types the gateway has no reader of its
// own for) and the TagLib reader's fallback for what TagLib leaves out. The first byte picks the
// name (bits 0 and 1: .wav, .aif, .mp3 or .flac) and the reader (bit 2).
#include "FuzzSupport.h"

#include "metadata/id3/TagLibID3Reader.h"
#include "scanning/gateway/JuceFormatMetadata.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    static const char* const names[] = { "sound.wav", "sound.aif", "sound.mp3", "sound.flac" };
    static const char* const types[] = { "WAVE", "AIFF", "MPG3", "FLAC" };
    const auto file = qlfuzz::scratchFile ("framework_format_files", names[input.selector & 3], input.bytes, input.length);

    if ((input.selector & 4) != 0)
    {
        TagLibID3Reader reader (file);
        reader.getAudioProperties();
    }
    else
    {
        JuceFormatMetadata::create (file, types[input.selector & 3]);
    }
    return 0;
}
