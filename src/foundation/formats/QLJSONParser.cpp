#include "foundation/formats/QLJSONParser.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLJSONReader.h"

CFTypeRef QLJSONParser::parse (const juce::String& text)
{
    return QLJSONReader::readRuntime (text, error);
}

boost::shared_ptr<QLCFDictionary> QLJSONParser::parseDictionary (const juce::String& text)
{
    auto value = parse (text);
    if (value == nullptr)
        return {};
    if (CFGetTypeID (value) != CFDictionaryGetTypeID())
    {
        CFRelease (value);
        return {};
    }
    return boost::make_shared<QLCFDictionary> ((CFDictionaryRef) value);
}
