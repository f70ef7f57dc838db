// Ogg Vorbis as the program's one Ogg Vorbis reader decodes it (libvorbisfile, failing at holes
// and damaged links): the open with its comments and length, then every frame read in blocks,
// from the start or after a seek that the first byte picks, and from the start again.
#include "FuzzSupport.h"

#include "foundation/audio/QLOggVorbisAudioFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLOggVorbisAudioFormat format;
    qlfuzz::decodeEveryFrame (format, qlfuzz::Split (data, size));
    return 0;
}
