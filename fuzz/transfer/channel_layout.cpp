// The read chain's channel-layout mapping: a source's "ChannelLayout" text (from the file's
// metadata) reordered into the canonical channel order. The first byte picks the chain's channel
// count (1 to 25); every mapped channel must land on a channel the chain carries.
#include "FuzzSupport.h"

#include "transfer/conversion/QLFileTransfer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const int channels = 1 + input.selector % 25;

    QLFileTransfer transfer (channels, channels);
    transfer.mapChannelLayout (qlfuzz::text (input.bytes, input.length));

    const auto mapping = transfer.getChannelMapping();
    if (mapping.size() != channels)
        std::abort();
    for (auto output : mapping)
        if (output < 0 || output >= channels)
            std::abort();
    return 0;
}
