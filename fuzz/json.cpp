// The JSON parser: any text gives a value or null with a message.
#include "FuzzSupport.h"

#include "foundation/formats/QLJSONParser.h"
#include "foundation/values/QLCFDictionary.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto text = qlfuzz::text (data, size);

    QLJSONParser parser;
    if (CFTypeRef value = parser.parse (text))
        CFRelease (value);

    QLJSONParser dictionaryParser;
    dictionaryParser.parseDictionary (text);
    return 0;
}
