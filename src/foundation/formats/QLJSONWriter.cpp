#include "foundation/formats/QLJSONWriter.h"

#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"

#include <charconv>
#include <cmath>

int utf8Encode (char* buffer, juce::uint32 c)
{
    int count;
    if (c < 0x80)             count = 1;
    else if (c < 0x800)       count = 2;
    else if (c < 0x10000)     count = 3;
    else if (c < 0x200000)    count = 4;
    else if (c < 0x4000000)   count = 5;
    else if (c <= 0x7fffffff) count = 6;
    else                      return -1;

    if (buffer == nullptr)
        return count;

    if (count == 1)
    {
        buffer[0] = (char) c;
        return 1;
    }

    static const juce::uint8 leads[] = { 0, 0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc };
    for (int i = count - 1; i > 0; --i)
    {
        buffer[i] = (char) (0x80 | (c & 0x3f));
        c >>= 6;
    }
    buffer[0] = (char) (leads[count] | c);
    return count;
}

namespace
{
bool needsEscaping (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 32 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&')
            return true;
    }
    return false;
}

juce::StringArray keysOf (CFDictionaryRef dictionary)
{
    const auto count = CFDictionaryGetCount (dictionary);
    std::vector<const void*> keys ((size_t) count);
    CFDictionaryGetKeysAndValues (dictionary, keys.data(), nullptr);

    juce::StringArray names;
    for (auto key : keys)
        if (key != nullptr && CFGetTypeID (key) == CFStringGetTypeID())
            if (auto name = stringFromCFString ((CFStringRef) key); name.isNotEmpty())
                names.add (name);
    return names;
}
}

QLJSONWriter::QLJSONWriter() : output (2048)
{
}

juce::String QLJSONWriter::writeDictionary (const QLCFDictionary& dictionary)
{
    depth = 0;
    if (! writeValue (dictionary.getDictionaryRef()))
        return {};
    return output.toUTF8();
}

bool QLJSONWriter::writeValue (CFTypeRef value)
{
    if (value == nullptr)
        return false;

    const auto type = CFGetTypeID (value);
    if (type == CFDictionaryGetTypeID())  return writeObject ((CFDictionaryRef) value, output);
    if (type == CFArrayGetTypeID())       return writeArray ((CFArrayRef) value, output);
    if (type == CFStringGetTypeID())      return writeString (stringFromCFString ((CFStringRef) value), output);
    if (type == CFNumberGetTypeID())      return writeNumber ((CFNumberRef) value, output);
    if (type == CFBooleanGetTypeID())     return output.writeText (value == kCFBooleanTrue ? "true" : "false", false, false, nullptr);
    if (type == CFNullGetTypeID())        return output.writeText ("null", false, false, nullptr);
    if (type == CFDateGetTypeID())        return writeString (QLCFDate ((CFDateRef) value).format (false), output);

    if (type == CFDataGetTypeID())
    {
        const auto data = (CFDataRef) value;
        return writeString (base64Encode (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data)), output);
    }

    return false;
}

bool QLJSONWriter::writeNumber (CFNumberRef number, juce::OutputStream& out)
{
    char text[64];
    std::to_chars_result written {};

    if (CFNumberIsFloatType (number))
    {
        double value = 0;
        CFNumberGetValue (number, kCFNumberDoubleType, &value);
        if (! std::isfinite (value))
            return out.writeText ("null", false, false, nullptr);   // JSON has no infinities or NaN

        const auto kind = CFNumberGetType (number);
        if (kind == kCFNumberFloat32Type || kind == kCFNumberFloatType)
            written = std::to_chars (text, text + sizeof (text), (float) value);
        else
            written = std::to_chars (text, text + sizeof (text), value);
    }
    else
    {
        SInt64 value = 0;
        CFNumberGetValue (number, kCFNumberSInt64Type, &value);
        written = std::to_chars (text, text + sizeof (text), (long long) value);
    }

    return out.write (text, (size_t) (written.ptr - text));
}

bool QLJSONWriter::writeString (const juce::String& text, juce::OutputStream& out)
{
    out.writeByte ('"');

    if (! needsEscaping (text))
    {
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return out.writeByte ('"');
    }

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = (juce::uint32) *p;
        switch (c)
        {
            case 0x08: out.write ("\\b", 2); break;
            case 0x09: out.write ("\\t", 2); break;
            case 0x0a: out.write ("\\n", 2); break;
            case 0x0c: out.write ("\\f", 2); break;
            case 0x0d: out.write ("\\r", 2); break;
            case '"':  out.write ("\\\"", 2); break;
            case '\\': out.write ("\\\\", 2); break;
            case '&':  out.write ("\\u0026", 6); break;
            case '<':  out.write ("\\u003C", 6); break;
            case '>':  out.write ("\\u003E", 6); break;
            default:
                if (c < 0x20)
                {
                    char escape[8];
                    std::snprintf (escape, sizeof (escape), "\\u%04x", (unsigned) c);
                    out.write (escape, 6);
                }
                else
                {
                    char bytes[6];
                    out.write (bytes, (size_t) utf8Encode (bytes, c));
                }
                break;
        }
    }

    return out.writeByte ('"');
}

bool QLJSONWriter::writeArray (CFArrayRef array, juce::OutputStream& out)
{
    if (++depth > maxDepth)
    {
        error = "Nested too deep";
        return false;
    }

    out.writeByte ('[');
    for (CFIndex i = 0, n = CFArrayGetCount (array); i < n; ++i)
    {
        if (i > 0)
            out.writeByte (',');
        if (! writeValue (CFArrayGetValueAtIndex (array, i)))
            return false;
    }

    --depth;
    return out.writeByte (']');
}

bool QLJSONWriter::writeObject (CFDictionaryRef dictionary, juce::OutputStream& out)
{
    if (++depth > maxDepth)
    {
        error = "Nested too deep";
        return false;
    }

    out.writeByte ('{');
    auto keys = keysOf (dictionary);
    if (sortKeys)
        keys.sort (true);

    bool first = true;
    for (auto& key : keys)
    {
        if (! first)
            out.writeByte (',');
        first = false;

        writeString (key, out);
        out.writeByte (':');

        auto cfKey = createCFString (key);
        const auto value = CFDictionaryGetValue (dictionary, cfKey);
        CFRelease (cfKey);

        // Every enclosing object rewrites the message, so the one left names the outermost key.
        if (! writeValue (value))
        {
            error = "Unsupported value for key " + key;
            return false;
        }
    }

    --depth;
    return out.writeByte ('}');
}
