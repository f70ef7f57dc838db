// BSON documents (plain and gzipped) into runtime values, and the values written back as BSON.
#include "FuzzSupport.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

// The selector modulo 3 picks one decoder, for a dictionary, an array or a gzipped dictionary. A
// decoder that returns null ends the run there; otherwise its value goes to the matching encoder.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    switch (input.selector % 3)
    {
        case 0:
            if (auto dictionary = dictionaryFromBsonBytes (input.bytes, input.length))
                cfDictionaryToBson (*dictionary);
            break;
        case 1:
            if (auto array = bsonToCFArray (input.bytes, input.length))
                cfArrayToBson (*array);
            break;
        // Remainder 2, so a selector of 5 lands here (5 % 3 = 2).
        default:
            if (auto dictionary = dictionaryFromGzippedBson (input.bytes, input.length))
                cfDictionaryToGzippedBson (*dictionary);
            break;
    }
    return 0;
}
