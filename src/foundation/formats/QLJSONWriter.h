#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

class QLCFDictionary;

/** Writes a record and everything inside it as JSON text.

    Strings escape only what JSON needs plus <, > and & (so the text can sit inside HTML); dates
    are written as their date-time text and data as base64. Integer kinds are written exactly and
    floating kinds in their shortest form that reads back to the same value, because the text is
    stored and parsed again. A writer is used for one document. */
class QLJSONWriter
{
public:
    QLJSONWriter();
    virtual ~QLJSONWriter() = default;

    /** The JSON text, or "" on failure with the reason in getError(). */
    juce::String writeDictionary (const QLCFDictionary& dictionary);

    bool writeValue (CFTypeRef value);
    bool writeString (const juce::String& text, juce::OutputStream& out);
    bool writeArray (CFArrayRef array, juce::OutputStream& out);
    bool writeObject (CFDictionaryRef dictionary, juce::OutputStream& out);

    const juce::String& getError() const noexcept  { return error; }

    bool sortKeys = false;

private:
    bool writeNumber (CFNumberRef number, juce::OutputStream& out);

    int depth = 0;
    int maxDepth = 512;
    juce::String error;
    juce::MemoryOutputStream output;
};

/** Writes a code point as UTF-8 (1 to 6 bytes, up to 0x7FFFFFFF); returns the count, -1 above that.
    With no buffer only the count is returned. */
int utf8Encode (char* buffer, juce::uint32 codePoint);
