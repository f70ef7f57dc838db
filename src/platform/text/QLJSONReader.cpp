/*
 * Reads JSON text by recursive descent: the readers clear the error, set a grammar on the text's
 * UTF-8 bytes and ask it for one value. The grammar moves a single cursor through the bytes and
 * hands what it recognises to a builder, whose static methods make either CF objects or
 * juce::vars, so both results follow the same rules. The first failure ends the whole parse,
 * enclosing objects and arrays replace its message on the way out, and nothing half-built is
 * returned. toInt stands apart and works on values already read.
 */
#include "platform/text/QLJSONReader.h"

#include "platform/text/QLIdentifierNames.h"
#include "platform/text/QLUTF8Text.h"

#include <array>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// False for the terminating zero, so the digit loops stop at the end of the text without knowing
// its length.
bool isDigit (char c)  { return c >= '0' && c <= '9'; }

juce::String hexByte (char c)
{
    // Through unsigned char first: where char is signed, the byte 0xc3 would otherwise print as
    // ffffffc3.
    return "'0x" + juce::String::toHexString ((int) (unsigned char) c) + "'";
}

/** The characters that end a run of plain string bytes: the quote, the backslash and the control
    characters. */
const char* jsonStopCharacters()
{
    static const auto table = []
    {
        std::array<char, 33> stops {};
        stops[0] = '"';
        stops[1] = '\\';
        for (int i = 1; i < 32; ++i)
            stops[(size_t) i + 1] = (char) i;
        stops[32] = 0;
        return stops;
    }();
    return table.data();
}

/** Values as runtime objects; each Value owns one reference. */
struct JSONToRuntime
{
    class Value
    {
    public:
        Value() = default;
        // Takes over a reference the caller already owns, as the CF Create functions return it,
        // without retaining it again.
        explicit Value (CFTypeRef adopted) noexcept : held (adopted) {}
        Value (Value&& other) noexcept : held (std::exchange (other.held, nullptr)) {}
        // The swap leaves the old object with other, which releases it when it is destroyed.
        Value& operator= (Value&& other) noexcept  { std::swap (held, other.held); return *this; }
        ~Value()  { if (held != nullptr) CFRelease (held); }

        CFTypeRef get() const noexcept  { return held; }
        // Passes the reference to the caller, who must release it; the destructor then finds null.
        CFTypeRef release() noexcept    { return std::exchange (held, nullptr); }

    private:
        CFTypeRef held = nullptr;
        // A copied Value would release the same reference a second time, so Values can be moved
        // but not copied.
        Value (const Value&) = delete;
        Value& operator= (const Value&) = delete;
    };

    static Value text (const char* bytes, size_t length)
    {
        if (auto string = CFStringCreateWithBytes (kCFAllocatorDefault, reinterpret_cast<const UInt8*> (bytes),
                                                   (CFIndex) length, kCFStringEncodingUTF8, false))
            return Value (string);

        // Not valid UTF-8: keep what a lenient reading makes of it rather than dropping the value.
        const auto decoded = QLUTF8Text::toString (bytes, (int) length);
        return Value (CFStringCreateWithCString (kCFAllocatorDefault, decoded.toRawUTF8(), kCFStringEncodingUTF8));
    }

    static Value integer (juce::int64 number)
    {
        SInt64 value = number;
        return Value (CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt64Type, &value));
    }

    static Value real (double number)
    {
        return Value (CFNumberCreate (kCFAllocatorDefault, kCFNumberFloat64Type, &number));
    }

    // The shared constants are retained here because the Value's destructor releases whatever it
    // holds.
    static Value boolean (bool value)  { return Value (CFRetain (value ? kCFBooleanTrue : kCFBooleanFalse)); }
    static Value null()                { return Value (CFRetain (kCFNull)); }

    static Value object()
    {
        return Value (CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks));
    }

    static Value array()  { return Value (CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks)); }

    static void setMember (Value& object, const Value& key, const Value& value)
    {
        // The dictionary retains the key and the value through its callbacks, so the caller's
        // Values still release their own references. A repeated key replaces the earlier value.
        CFDictionarySetValue ((CFMutableDictionaryRef) object.get(), key.get(), value.get());
    }

    static void append (Value& array, const Value& value)
    {
        CFArrayAppendValue ((CFMutableArrayRef) array.get(), value.get());
    }
};

/** Values as the framework's vars. */
struct JSONToVar
{
    using Value = juce::var;

    static Value text (const char* bytes, size_t length)  { return QLUTF8Text::toString (bytes, (int) length); }

    static Value integer (juce::int64 number)
    {
        // 2147483647 stays an int, while 2147483648 becomes an int64.
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return (int) number;
        return number;
    }

    static Value real (double number)  { return number; }
    static Value boolean (bool value)  { return value; }
    static Value null()                { return {}; }
    static Value object()              { return juce::var (new juce::DynamicObject()); }
    static Value array()               { return juce::var (juce::Array<juce::var>()); }

    static void setMember (Value& object, const Value& key, const Value& value)
    {
        const auto name = key.toString();
        // A member with an empty name is dropped here, after its value has been parsed, so a bad
        // value under an empty name still fails the text. The reference from named is used at
        // once, before another call could invalidate it.
        if (name.isNotEmpty())
            object.getDynamicObject()->setProperty (QLIdentifierNames::named (name), value);
    }

    static void append (Value& array, const Value& value)  { array.getArray()->add (value); }
};

/** The grammar, once for both forms of the result. */
template <class Builder>
class JSONGrammar
{
public:
    using Value = typename Builder::Value;

    JSONGrammar (const char* text, int depthLimit, QLJSONReader::Escapes escapeSet, juce::String& errorText)
        : cursor (text), maxDepth (depthLimit), escapes (escapeSet), error (errorText) {}

    // The first character after the whitespace decides the kind of value. On success the cursor
    // stands just past the value; on failure out keeps what it held.
    bool parseValue (Value& out)
    {
        skipWhitespace();
        const char c = *cursor;

        if (c == 0)     return fail ("Unexpected end of string");
        if (c == '"')   { ++cursor; return parseString (out); }
        if (c == '{')   { ++cursor; return parseObject (out); }
        if (c == '[')   { ++cursor; return parseArray (out); }
        if (c == '-' || isDigit (c)) return parseNumber (out);
        // The comma operator stores the value and then yields true, so out is assigned only once
        // the whole word has matched.
        if (c == 't')   return parseLiteral ("rue", "Expected 'true'") && (out = Builder::boolean (true), true);
        if (c == 'f')   return parseLiteral ("alse", "Expected 'false'") && (out = Builder::boolean (false), true);
        if (c == 'n')   return parseLiteral ("ull", "Expected 'null'") && (out = Builder::null(), true);
        if (c == '+')   return fail ("Leading + disallowed in number");
        return fail ("Unrecognised leading character");
    }

private:
    // Returns false so that a caller can report and leave in one statement. A later call
    // overwrites the message, so the outermost enclosing object or array has the last word.
    bool fail (const juce::String& message)
    {
        error = message;
        return false;
    }

    void skipWhitespace()
    {
        while (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')
            ++cursor;
    }

    // Enters on the first letter, which parseValue has already matched, and compares the rest. The
    // comparison ends at the terminating zero, so a text cut off as "tr" fails without reading
    // beyond it.
    bool parseLiteral (const char* rest, const char* message)
    {
        ++cursor;
        const auto length = std::strlen (rest);
        if (std::strncmp (cursor, rest, length) != 0)
            return fail (message);
        cursor += length;
        return true;
    }

    // Checks the whole form of the number first, then converts the bytes from start to cursor.
    // parseValue calls it on a minus or a digit, so an unsigned number has at least one digit.
    bool parseNumber (Value& out)
    {
        const char* start = cursor;
        const bool negative = *cursor == '-';
        if (negative)
            ++cursor;

        // A zero may be followed by a point or an exponent but not by another digit: 0.5 and 0e1
        // pass, 01 and -01 fail.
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
            // An exponent makes the number a double even when its value is whole: 1e2 reads as
            // 100.0, not as the integer 100.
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
            // Measured before each step, so that no digit count overflows.
            juce::uint64 magnitude = 0;
            bool fits = true;
            for (const char* p = start + (negative ? 1 : 0); p < cursor; ++p)
            {
                const auto digit = (juce::uint64) (*p - '0');
                // Tests whether magnitude * 10 + digit would pass INT64_MAX. For
                // 9223372036854775807 the last step compares 922337203685477580 with the same
                // number and fits; with a final 8 the bound is one lower, so the number becomes a
                // double. The sign is not considered, so -9223372036854775808 becomes a double
                // too.
                if (magnitude > ((juce::uint64) INT64_MAX - digit) / 10)
                {
                    fits = false;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }

            if (fits)
            {
                out = Builder::integer (negative ? -(juce::int64) magnitude : (juce::int64) magnitude);
                return true;
            }
        }

        // Independent of the process locale, unlike strtod.
        double value = 0;
        std::from_chars (start, cursor, value);
        out = Builder::real (value);
        return true;
    }

    // Reads four hex digits, the first being the highest: "00e9" gives 0xe9. The terminating zero
    // is no hex digit, so a short text stops the loop before it reads past the end. The cursor
    // moves only when all four are good.
    bool readHexQuad (juce::uint32& value)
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

    bool parseUnicodeEscape (juce::uint32& codePoint)
    {
        juce::uint32 high = 0;
        if (! readHexQuad (high))
            return false;

        // A low surrogate may only follow a high one, so meeting it first is an error.
        if (high >= 0xdc00 && high <= 0xdfff)
            return false;

        if (high >= 0xd800 && high <= 0xdbff)
        {
            juce::uint32 low = 0;
            // The second byte is looked at only when the first is a backslash, which keeps the
            // test inside the text.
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

    // Enters just after the opening quote and leaves the cursor just after the closing one. Object
    // keys and string values both come through here.
    bool parseString (Value& out)
    {
        const auto* stops = jsonStopCharacters();

        // Fast path: a string with no escapes converts straight from the input bytes.
        const auto run = std::strcspn (cursor, stops);
        // An empty string has a run of 0 and takes the loop below, which finds the quote at once.
        if (run > 0 && cursor[run] == '"')
        {
            out = Builder::text (cursor, run);
            cursor += run + 1;
            return true;
        }

        juce::MemoryOutputStream collected;
        for (;;)
        {
            // Copies the plain bytes up to the next stop character in one piece. Bytes of
            // multi-byte UTF-8 characters are all 0x80 or more, so none can be mistaken for a
            // stop. strcspn also halts at the terminating zero.
            const auto plain = std::strcspn (cursor, stops);
            collected.write (cursor, plain);
            cursor += plain;

            const char c = *cursor;
            if (c == '"')
            {
                ++cursor;
                out = Builder::text (static_cast<const char*> (collected.getData()), collected.getDataSize());
                return true;
            }

            // The end of the text arrives here as well, so a string without its closing quote is
            // reported as control character '0x0'.
            if (c != '\\')
                return fail ("Unescaped control character " + hexByte (c));

            ++cursor;
            const char escape = *cursor;
            // Tested before the cursor moves on, so that a backslash at the very end cannot carry
            // it past the terminating zero.
            if (escape == 0)
                return fail ("Unexpected EOF while parsing string");
            ++cursor;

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
                    collected.appendUTF8Char ((juce::juce_wchar) codePoint);
                    break;
                }
                case 'a':
                    // The framework's JSON writer escapes BEL so; only its own output is read so.
                    if (escapes == QLJSONReader::Escapes::frameworkWriter)
                    {
                        collected.writeByte ('\a');
                        break;
                    }
                    return fail ("Illegal escape sequence " + hexByte (escape));
                default:
                    return fail ("Illegal escape sequence " + hexByte (escape));
            }
        }
    }

    bool parseObject (Value& out)
    {
        // The limit counts open objects and arrays together: with a limit of 2, [[1]] passes and
        // [[[1]]] fails. A limit of 0 turns the check off. The depth is given back only on a
        // proper close, which is enough because a failure ends the parse.
        if (maxDepth != 0 && ++depth > maxDepth)
            return fail ("Nested too deep");

        auto object = Builder::object();
        for (;;)
        {
            skipWhitespace();
            if (*cursor == 0)
                return fail ("End of input while parsing object");

            if (*cursor == '}')
            {
                ++cursor;
                --depth;
                out = std::move (object);
                return true;
            }

            if (*cursor != '"')
                return fail ("Object key string expected");
            ++cursor;
            Value key;
            // Replaces the message from parseString, so a bad escape inside a key is also reported
            // as a missing key string.
            if (! parseString (key))
                return fail ("Object key string expected");

            skipWhitespace();
            if (*cursor != ':')
                return fail ("Expected ':' separating key and value");
            ++cursor;

            Value value;
            if (! parseValue (value))
                return fail ("Object value expected for key:");
            Builder::setMember (object, key, value);

            skipWhitespace();
            // The comma is optional: {"a":1 "b":2} gives both members. After a comma the loop
            // needs another key, so a doubled comma fails at the key test.
            if (*cursor == ',')
            {
                ++cursor;
                skipWhitespace();
                if (*cursor == '}')
                    return fail ("Trailing comma disallowed in object");
            }
        }
    }

    bool parseArray (Value& out)
    {
        if (maxDepth != 0 && ++depth > maxDepth)
            return fail ("Nested too deep");

        // Held locally until the closing bracket, so a failure inside drops the unfinished array
        // and its elements.
        auto array = Builder::array();
        for (;;)
        {
            skipWhitespace();
            if (*cursor == 0)
                return fail ("End of input while parsing array");

            if (*cursor == ']')
            {
                ++cursor;
                --depth;
                out = std::move (array);
                return true;
            }

            Value value;
            if (! parseValue (value))
                return fail ("Expected value while parsing array");
            Builder::append (array, value);

            skipWhitespace();
            // As in objects, a missing comma is accepted and [1 2] gives two elements. [1,] is
            // refused here, and [1,,2] fails in parseValue at the second comma.
            if (*cursor == ',')
            {
                ++cursor;
                skipWhitespace();
                if (*cursor == ']')
                    return fail ("Trailing comma disallowed in array");
            }
        }
    }

    // Borrowed from the caller's String and ended by a zero byte; the String must outlive the
    // grammar.
    const char* cursor;
    const int maxDepth;
    const QLJSONReader::Escapes escapes;
    int depth = 0;
    // The caller's string, written only by fail, so it must be cleared before the parse.
    juce::String& error;
};
}


juce::var QLJSONReader::read (const juce::String& text, juce::String& error, int maxDepth, Escapes escapes)
{
    error.clear();
    if (text.isEmpty())
    {
        error = "Input was empty";
        return {};
    }

    juce::var value;
    JSONGrammar<JSONToVar> grammar (text.toRawUTF8(), maxDepth, escapes, error);
    // A JSON null gives a void var too; an empty error is what tells it from a failure.
    return grammar.parseValue (value) ? value : juce::var();
}

// Drops the message, so a caller cannot tell a JSON null from a failed read.
juce::var QLJSONReader::read (const juce::String& text, Escapes escapes)
{
    juce::String error;
    return read (text, error, defaultMaxDepth, escapes);
}

juce::Result QLJSONReader::read (const juce::String& text, juce::var& result, Escapes escapes)
{
    juce::String error;
    result = read (text, error, defaultMaxDepth, escapes);
    // Relies on the read above clearing error first and on each failure setting a message that is
    // not empty.
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

CFTypeRef QLJSONReader::readRuntime (const juce::String& text, juce::String& error, int maxDepth, Escapes escapes)
{
    error.clear();
    if (text.isEmpty())
    {
        error = "Input was empty";
        return nullptr;
    }

    JSONToRuntime::Value value;
    JSONGrammar<JSONToRuntime> grammar (text.toRawUTF8(), maxDepth, escapes, error);
    // The caller receives the reference the Value held. A JSON null comes back as kCFNull, so a
    // null pointer means failure alone.
    return grammar.parseValue (value) ? value.release() : nullptr;
}

int QLJSONReader::toInt (const juce::var& value)
{
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();

    double number = 0.0;
    if (value.isInt() || value.isBool())
        return (int) value;
    // The conversion may round beyond 2^53, which does no harm because such numbers are clamped to
    // the int range below.
    if (value.isInt64())
        number = (double) (juce::int64) value;
    else if (value.isDouble())
        number = (double) value;
    else if (value.isString())
    {
        const auto text = value.toString().trim().toStdString();
        juce::int64 whole = 0;
        // Parsing stops at the first character that does not fit: "12 mm" gives 12 and "3.9" gives
        // 3. "abc" and "+5" give 0, since from_chars takes no plus sign.
        if (std::from_chars (text.data(), text.data() + text.size(), whole).ec != std::errc())
            return 0;
        number = (double) whole;
    }

    // Must come before the clamp, which lets NaN through because its comparisons are all false;
    // converting NaN to int is undefined.
    if (std::isnan (number))
        return 0;
    // Clamped before the cast: 3000000000 gives 2147483647, and -2.7 gives -2.
    return (int) std::trunc (juce::jlimit (lowest, highest, number));
}
