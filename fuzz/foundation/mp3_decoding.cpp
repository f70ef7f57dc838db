// MPEG audio as the program's one MP3 reader decodes it (libmpg123, gapless): the open with its
// scan for the exact length, then every frame read in blocks, from the start or after a seek that
// the first byte picks, and from the start again.
#include "FuzzSupport.h"

#include "foundation/audio/QLMPEGAudioFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLMPEGAudioFormat format;
    qlfuzz::decodeEveryFrame (format, qlfuzz::Split (data, size));
    return 0;
}
