#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/** Reads JSON text into runtime values (dictionaries, arrays, strings, 64-bit integers or doubles,
    booleans and null), through the program's one JSON grammar (QLJSONReader, which also gives
    juce::var values).

    Strict where stored records could be misread: no leading zeros or plus signs, no trailing
    commas, no bad escapes or raw control characters. Lenient where old exports rely on it:
    separating commas may be missing and text after the first value is ignored. A failure gives
    null and an English message in getError(); callers treat it as "no value". */
class QLJSONParser
{
public:
    QLJSONParser() = default;
    virtual ~QLJSONParser() = default;

    /** The parsed value (the caller releases it), or null. */
    CFTypeRef parse (const juce::String& text);
    /** The parsed value when it is an object, else an empty pointer. */
    boost::shared_ptr<QLCFDictionary> parseDictionary (const juce::String& text);

    const juce::String& getError() const noexcept  { return error; }

private:
    juce::String error;
};
