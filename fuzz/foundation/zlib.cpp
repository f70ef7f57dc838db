// The zlib helpers: bytes inflated under the size cap, and what inflates compressed again.
#include "FuzzSupport.h"

#include "foundation/compression/QLGZIPHelpers.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    // A small cap as well as the default one, so the fuzzer meets the limit often.
    const size_t cap = (input.selector & 1) != 0 ? (size_t) 4096 : zlibMaxInflatedSize;
    if (auto inflated = zlibDecompressBytes (input.bytes, input.length, cap))
    {
        if (inflated->getSize() > cap)
            __builtin_trap();
        zlibCompressBytes (inflated->getData(), inflated->getSize());
    }
    if ((input.selector & 2) != 0)
        lz4CompressMemoryBlock (juce::MemoryBlock (input.bytes, input.length));
    return 0;
}
