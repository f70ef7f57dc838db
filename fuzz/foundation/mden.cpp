// .mden exports: the enciphered file as it comes (selector even), or the input taken as the
// record inside and enciphered first, so the fuzzer reaches the record and zlib layers too.
#include "FuzzSupport.h"

#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLMdenText.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const juce::String key ("k");

    if ((input.selector & 1) == 0)
        decodeMdenText (juce::MemoryBlock (input.bytes, input.length), key);
    else
        decodeMdenText (JUCEBlowFish::encryptBytes (input.bytes, input.length, key), key);
    return 0;
}
