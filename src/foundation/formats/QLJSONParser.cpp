#include "foundation/formats/QLJSONParser.h"

#include "foundation/formats/QLJSONWriter.h"
#include "foundation/values/QLCFDictionary.h"

#include <charconv>
#include <cstring>

namespace
{
bool isDigit (char c)  { return c >= '0' && c <= '9'; }

CFStringRef createStringFromUTF8 (const char* bytes, size_t length)
{
    if (auto string = CFStringCreateWithBytes (kCFAllocatorDefault, reinterpret_cast<const UInt8*> (bytes),
                                               (CFIndex) length, kCFStringEncodingUTF8, false))
        return string;

    // Not valid UTF-8: keep what a lenient reading makes of it rather than dropping the value.
    const auto text = juce::String::fromUTF8 (bytes, (int) length);
    return CFStringCreateWithCString (kCFAllocatorDefault, text.toRawUTF8(), kCFStringEncodingUTF8);
}

juce::String hexByte (char c)
{
    return "'0x" + juce::String::toHexString ((int) (unsigned char) c) + "'";
}
}

QLJSONParser::QLJSONParser()
{
    stopCharacters[0] = '"';
    stopCharacters[1] = '\\';
    for (int i = 1; i < 32; ++i)
        stopCharacters[i + 1] = (char) i;
    stopCharacters[32] = 0;
}

CFTypeRef QLJSONParser::fail (const juce::String& message)
{
    error = message;
    return nullptr;
}

CFTypeRef QLJSONParser::parse (const juce::String& text)
{
    error.clear();
    if (text.isEmpty())
        return fail ("Input was empty");

    depth = 0;
    cursor = text.toRawUTF8();
    return parseValue();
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

void QLJSONParser::skipWhitespace()
{
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')
        ++cursor;
}

CFTypeRef QLJSONParser::parseValue()
{
    skipWhitespace();
    const char c = *cursor;

    if (c == 0)     return fail ("Unexpected end of string");
    if (c == '"')   { ++cursor; return parseString(); }
    if (c == '{')   { ++cursor; return parseObject(); }
    if (c == '[')   { ++cursor; return parseArray(); }
    if (c == '-' || isDigit (c)) return parseNumber();
    if (c == 't')   return parseLiteral ("rue", kCFBooleanTrue, "Expected 'true'");
    if (c == 'f')   return parseLiteral ("alse", kCFBooleanFalse, "Expected 'false'");
    if (c == 'n')   return parseLiteral ("ull", kCFNull, "Expected 'null'");
    if (c == '+')   return fail ("Leading + disallowed in number");
    return fail ("Unrecognised leading character");
}

CFTypeRef QLJSONParser::parseLiteral (const char* rest, CFTypeRef value, const char* message)
{
    ++cursor;
    const auto length = std::strlen (rest);
    if (std::strncmp (cursor, rest, length) != 0)
        return fail (message);
    cursor += length;
    return CFRetain (value);
}

CFTypeRef QLJSONParser::parseNumber()
{
    const char* start = cursor;
    const bool negative = *cursor == '-';
    if (negative)
        ++cursor;

    if (*cursor == '0')
    {
        ++cursor;
        if (isDigit (*cursor))
            return fail ("Leading 0 disallowed in number");
    }
    else
    {
        if (negative && ! isDigit (*cursor))
            return fail ("No digits after initial minus");
        while (isDigit (*cursor))
            ++cursor;
    }

    bool isInteger = true;
    if (*cursor == '.')
    {
        isInteger = false;
        ++cursor;
        if (! isDigit (*cursor))
            return fail ("No digits after decimal point");
        while (isDigit (*cursor))
            ++cursor;
    }

    if (*cursor == 'e' || *cursor == 'E')
    {
        isInteger = false;
        ++cursor;
        if (*cursor == '+' || *cursor == '-')
            ++cursor;
        if (! isDigit (*cursor))
            return fail ("No digits after exponent");
        while (isDigit (*cursor))
            ++cursor;
    }

    if (isInteger)
    {
        juce::uint64 magnitude = 0;
        bool fits = true;
        for (const char* p = start + (negative ? 1 : 0); p < cursor; ++p)
        {
            const auto digit = (juce::uint64) (*p - '0');
            if (magnitude > ((juce::uint64) INT64_MAX - digit) / 10)
            {
                fits = false;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }

        if (fits)
        {
            SInt64 value = negative ? -(SInt64) magnitude : (SInt64) magnitude;
            return CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt64Type, &value);
        }
    }

    // Independent of the process locale, unlike strtod.
    double value = 0;
    std::from_chars (start, cursor, value);
    return CFNumberCreate (kCFAllocatorDefault, kCFNumberFloat64Type, &value);
}

bool QLJSONParser::readHexQuad (juce::uint32& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) cursor[i]);
        if (digit < 0)
            return false;
        value = (value << 4) | (juce::uint32) digit;
    }
    cursor += 4;
    return true;
}

bool QLJSONParser::parseUnicodeEscape (juce::uint32& codePoint)
{
    juce::uint32 high = 0;
    if (! readHexQuad (high))
        return false;

    if (high >= 0xdc00 && high <= 0xdfff)
        return false;

    if (high >= 0xd800 && high <= 0xdbff)
    {
        juce::uint32 low = 0;
        if (cursor[0] != '\\' || cursor[1] != 'u')
            return false;
        cursor += 2;
        if (! readHexQuad (low) || low < 0xdc00 || low > 0xdfff)
            return false;
        codePoint = 0x10000 + (high - 0xd800) * 0x400 + (low - 0xdc00);
        return true;
    }

    codePoint = high;
    return true;
}

CFTypeRef QLJSONParser::parseString()
{
    // Fast path: a string with no escapes converts straight from the input bytes.
    const auto run = std::strcspn (cursor, stopCharacters);
    if (run > 0 && cursor[run] == '"')
    {
        auto string = createStringFromUTF8 (cursor, run);
        cursor += run + 1;
        return string;
    }

    juce::MemoryOutputStream collected;
    for (;;)
    {
        const auto plain = std::strcspn (cursor, stopCharacters);
        collected.write (cursor, plain);
        cursor += plain;

        const char c = *cursor;
        if (c == '"')
        {
            ++cursor;
            return createStringFromUTF8 (static_cast<const char*> (collected.getData()), collected.getDataSize());
        }

        if (c != '\\')
            return fail ("Unescaped control character " + hexByte (c));

        ++cursor;
        const char escape = *cursor;
        if (escape == 0)
            return fail ("Unexpected EOF while parsing string");
        ++cursor;

        char bytes[6];
        switch (escape)
        {
            case '"':  collected.writeByte ('"'); break;
            case '/':  collected.writeByte ('/'); break;
            case '\\': collected.writeByte ('\\'); break;
            case 'b':  collected.writeByte ('\b'); break;
            case 'f':  collected.writeByte ('\f'); break;
            case 'n':  collected.writeByte ('\n'); break;
            case 'r':  collected.writeByte ('\r'); break;
            case 't':  collected.writeByte ('\t'); break;
            case 'u':
            {
                juce::uint32 codePoint = 0;
                if (! parseUnicodeEscape (codePoint))
                    return fail ("Broken unicode character");
                collected.write (bytes, (size_t) utf8Encode (bytes, codePoint));
                break;
            }
            default:
                return fail ("Illegal escape sequence " + hexByte (escape));
        }
    }
}

CFTypeRef QLJSONParser::parseObject()
{
    if (maxDepth != 0 && ++depth > maxDepth)
        return fail ("Nested too deep");

    auto dictionary = CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks);
    auto failObject = [&] (const char* message) { CFRelease (dictionary); return fail (message); };

    for (;;)
    {
        skipWhitespace();
        if (*cursor == 0)
            return failObject ("End of input while parsing object");

        if (*cursor == '}')
        {
            ++cursor;
            --depth;
            return dictionary;
        }

        if (*cursor != '"')
            return failObject ("Object key string expected");
        ++cursor;
        auto key = parseString();
        if (key == nullptr)
            return failObject ("Object key string expected");

        skipWhitespace();
        if (*cursor != ':')
        {
            CFRelease (key);
            return failObject ("Expected ':' separating key and value");
        }
        ++cursor;

        auto value = parseValue();
        if (value == nullptr)
        {
            CFRelease (key);
            return failObject ("Object value expected for key:");
        }

        CFDictionarySetValue (dictionary, key, value);
        CFRelease (key);
        CFRelease (value);

        skipWhitespace();
        if (*cursor == ',')
        {
            ++cursor;
            skipWhitespace();
            if (*cursor == '}')
                return failObject ("Trailing comma disallowed in object");
        }
    }
}

CFTypeRef QLJSONParser::parseArray()
{
    if (maxDepth != 0 && ++depth > maxDepth)
        return fail ("Nested too deep");

    auto array = CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    auto failArray = [&] (const char* message) { CFRelease (array); return fail (message); };

    for (;;)
    {
        skipWhitespace();
        if (*cursor == 0)
            return failArray ("End of input while parsing array");

        if (*cursor == ']')
        {
            ++cursor;
            --depth;
            return array;
        }

        auto value = parseValue();
        if (value == nullptr)
            return failArray ("Expected value while parsing array");
        CFArrayAppendValue (array, value);
        CFRelease (value);

        skipWhitespace();
        if (*cursor == ',')
        {
            ++cursor;
            skipWhitespace();
            if (*cursor == ']')
                return failArray ("Trailing comma disallowed in array");
        }
    }
}
