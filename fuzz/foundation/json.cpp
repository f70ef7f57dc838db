// The JSON grammar in both its forms: any text gives a value (runtime objects, or a juce::var
// that the framework writes back and the reader of its output reads again the same) or nothing
// with a message.
#include "FuzzSupport.h"

#include "foundation/formats/QLJSONParser.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLJSONReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto text = qlfuzz::text (data, size);

    QLJSONParser parser;
    if (CFTypeRef value = parser.parse (text))
        CFRelease (value);

    QLJSONParser dictionaryParser;
    dictionaryParser.parseDictionary (text);

    juce::var value;
    if (QLJSONReader::read (text, value).wasOk())
    {
        const auto written = juce::JSON::toString (value, true);
        if (juce::JSON::toString (QLJSONReader::read (written, QLJSONReader::Escapes::frameworkWriter), true) != written)
            std::abort();
    }
    return 0;
}
