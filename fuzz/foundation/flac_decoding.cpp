// FLAC streams as the program's FLAC reader decodes them (libFLAC's stream decoder): the open
// with its metadata (and its count of the frames where STREAMINFO gives no length), then every
// frame from the start or after a seek that the first byte picks, and from the start again.
#include "FuzzSupport.h"

#include "foundation/audio/QLFLACAudioFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLFLACAudioFormat format;
    qlfuzz::decodeEveryFrame (format, qlfuzz::Split (data, size));
    return 0;
}
