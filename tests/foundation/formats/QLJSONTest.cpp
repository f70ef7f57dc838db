/*
 * JSON text is parsed into Core Foundation values, and QLCFDictionary records are written back as
 * JSON. The parser tests go through Parsed, which keeps the parser beside its result so that a
 * failed parse can still be asked for its message. The writer tests mostly look for fragments of
 * the text, and one feeds that text to the parser again to compare the numbers. Both directions
 * accept 512 levels of nesting and refuse 513.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLJSONParser.h"
#include "foundation/formats/QLJSONWriter.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"

namespace
{
/** Parses and hands back the value with ownership, or null with the parser's message. */
struct Parsed
{
    // The result is an owned reference, which the destructor releases once. A copied Parsed would
    // release the same reference again, so build each one in place.
    explicit Parsed (const juce::String& text) : value (parser.parse (text)) {}
    // CFRelease must not be given null, and value is null after every failed parse.
    ~Parsed() { if (value != nullptr) CFRelease (value); }

    // Must stay declared before value: members are initialised in declaration order, and value's
    // initialiser already calls this parser.
    QLJSONParser parser;
    CFTypeRef value;
};

juce::String write (const QLCFDictionary& record)
{
    QLJSONWriter writer;
    return writer.writeDictionary (record);
}

// A null or non-string value gives a visible placeholder, so a wrong result fails the comparison
// instead of crashing in the cast.
juce::String textOf (CFTypeRef value)
{
    return value != nullptr && CFGetTypeID (value) == CFStringGetTypeID() ? stringFromCFString ((CFStringRef) value) : juce::String ("<not a string>");
}
}

TEST (QLJSONParser, ErrorMessagesOfBadText)
{
    struct Case { const char* text; const char* message; };
    // The two broken unicode cases are a low surrogate with no high one before it and a high
    // surrogate followed by a plain x. Illegal characters are reported by their hexadecimal code,
    // so q appears as 0x71 and a tab as 0x9. A string that is never closed runs into the end of
    // the text, which is reported as the control character 0x0.
    const Case cases[] = {
        { "", "Input was empty" },
        { "{", "End of input while parsing object" },
        { "[1,]", "Trailing comma disallowed in array" },
        { "{\"a\":1,}", "Trailing comma disallowed in object" },
        { "01", "Leading 0 disallowed in number" },
        { "-", "No digits after initial minus" },
        { "1.", "No digits after decimal point" },
        { "1e", "No digits after exponent" },
        { "+1", "Leading + disallowed in number" },
        { "tru", "Expected 'true'" },
        { "nul", "Expected 'null'" },
        { "?", "Unrecognised leading character" },
        { "\"\\ude00\"", "Broken unicode character" },
        { "\"\\ud83dx\"", "Broken unicode character" },
        { "\"a\\qb\"", "Illegal escape sequence '0x71'" },
        { "\"abc", "Unescaped control character '0x0'" },
        { "\"a\tb\"", "Unescaped control character '0x9'" },
        { "{1:2}", "Object key string expected" },
        { "{\"a\" 1}", "Expected ':' separating key and value" },
        { "{\"a\":}", "Object value expected for key:" },
        { "[1, [2,]]", "Expected value while parsing array" },     // the outer container's message
        { "[1", "End of input while parsing array" },
    };
    for (auto& c : cases)
    {
        Parsed p (c.text);
        EXPECT_EQ (nullptr, p.value) << c.text;
        EXPECT_EQ (juce::String (c.message), p.parser.getError()) << c.text;
    }
}

TEST (QLJSONParser, ValuesAndLenientForms)
{
    {
        // Parsing stops after the first complete value, so the trailing x is ignored and the empty
        // object is still returned.
        Parsed p ("{ }  x");
        ASSERT_NE (nullptr, p.value);
        EXPECT_EQ (CFDictionaryGetTypeID(), CFGetTypeID (p.value));
        EXPECT_EQ (0, CFDictionaryGetCount ((CFDictionaryRef) p.value));
    }
    {
        // A missing comma between elements is tolerated, although a trailing comma is an error.
        Parsed p ("[1 2]");
        ASSERT_NE (nullptr, p.value);
        EXPECT_EQ (2, CFArrayGetCount ((CFArrayRef) p.value));
    }
    {
        // The largest signed 64-bit value has to stay an integer, since a double cannot hold it
        // exactly.
        Parsed p ("9223372036854775807");
        ASSERT_NE (nullptr, p.value);
        EXPECT_FALSE (CFNumberIsFloatType ((CFNumberRef) p.value));
        SInt64 v = 0;
        CFNumberGetValue ((CFNumberRef) p.value, kCFNumberSInt64Type, &v);
        EXPECT_EQ (INT64_MAX, v);
    }
    // The first text is one above the 64-bit maximum, the smallest positive whole number that no
    // longer fits. Such numbers become floating point instead of failing or wrapping round.
    for (auto* big : { "9223372036854775808", "123456789012345678901234567890" })
    {
        Parsed p (big);
        ASSERT_NE (nullptr, p.value);
        EXPECT_TRUE (CFNumberIsFloatType ((CFNumberRef) p.value)) << big;
    }
    {
        // The two surrogates join into one character: 0xd83d gives 0x3d shifted left by 10, or
        // 0xf400, and 0xde00 gives 0x200; adding 0x10000 makes 0x1f600, the four UTF-8 bytes
        // expected below.
        Parsed p ("\"\\ud83d\\ude00 \\u00e9\\n\\/\"");
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80 \xc3\xa9\n/")), textOf (p.value));
    }
    {
        Parsed p ("{\"a\":1 \"a\":2, \"b\":[true,false,null]}");
        ASSERT_NE (nullptr, p.value);
        // The extra retain gives record a reference of its own, because p releases the one it
        // holds when the block ends.
        QLCFDictionary record ((CFDictionaryRef) CFRetain (p.value));
        // The key a occurs twice, with no comma between the members, and the later value wins.
        EXPECT_EQ (2, record.getInt ("a"));
        EXPECT_EQ (QLCFDictionary::typeArray, record.getValueType ("b"));
    }
}

TEST (QLJSONParser, NestingLimit)
{
    auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };
    Parsed ok (nested (512));
    EXPECT_NE (nullptr, ok.value);
    Parsed deep (nested (513));
    EXPECT_EQ (nullptr, deep.value);
}

TEST (QLJSONParser, ParseDictionaryRefusesOtherValues)
{
    QLJSONParser parser;
    // Valid JSON, but the top-level value is an array, so no dictionary comes back.
    EXPECT_EQ (nullptr, parser.parseDictionary ("[1]"));
    auto record = parser.parseDictionary ("{\"Title\":\"Door\"}");
    ASSERT_NE (nullptr, record);
    EXPECT_EQ ("Door", record->getString ("Title"));
}

TEST (QLJSONWriter, WritesEmptyContainersAndEscapes)
{
    QLCFDictionary empty;
    EXPECT_EQ ("{}", write (empty));

    QLCFDictionary record;
    record.setArray (QLCFArray(), "list");
    record.setString ("<a&b>", "html");
    record.setString ("tab\there \"q\" \\ / \xc3\xa9", "text");
    const auto text = write (record);
    EXPECT_TRUE (text.contains ("\"list\":[]")) << text;
    // Angle brackets and ampersands are written as unicode escapes, while in the next check the
    // slash is left as it is.
    EXPECT_TRUE (text.contains ("\"html\":\"\\u003Ca\\u0026b\\u003E\"")) << text;
    EXPECT_TRUE (text.contains ("\"tab\\there \\\"q\\\" \\\\ / ")) << text;
}

TEST (QLJSONWriter, NumbersRoundTripExactly)
{
    QLCFDictionary record;
    record.setInt (12345678, "int");
    record.setInt64 (INT64_MAX, "big");
    record.setDouble (0.25, "quarter");
    record.setDouble (1.0 / 3.0, "third");
    record.setDouble (44100.0, "rate");
    record.setFloat (0.1f, "float");
    const auto text = write (record);
    EXPECT_TRUE (text.contains ("\"int\":12345678")) << text;
    EXPECT_TRUE (text.contains ("\"big\":9223372036854775807")) << text;
    EXPECT_TRUE (text.contains ("\"quarter\":0.25")) << text;
    // A double with no fractional part is written without needing a decimal point.
    EXPECT_TRUE (text.contains ("\"rate\":44100")) << text;
    EXPECT_TRUE (text.contains ("\"float\":0.1")) << text;

    QLJSONParser parser;
    auto back = parser.parseDictionary (text);
    ASSERT_NE (nullptr, back);
    EXPECT_EQ (12345678, back->getInt ("int"));
    EXPECT_EQ (INT64_MAX, back->getInt64 ("big"));
    // Compared for exact equality: one third has no finite decimal form, so enough digits must be
    // written to lead back to the very same double.
    EXPECT_EQ (1.0 / 3.0, back->getDouble ("third"));
}

TEST (QLJSONWriter, NestingLimitNamesTheOutermostKey)
{
    // Builds exactly the given number of nested dictionaries. The innermost is the first level and
    // the loop adds levels - 1 more; for 3 the leaf record is wrapped under k1 and then under
    // outermost.
    auto nestedRecord = [] (int levels)
    {
        QLCFDictionary inner;
        inner.setInt (1, "leaf");
        for (int i = 1; i < levels; ++i)
        {
            QLCFDictionary outer;
            outer.setDictionary (inner, i == levels - 1 ? "outermost" : "k" + juce::String (i));
            inner = outer;
        }
        return inner;
    };

    QLJSONWriter ok;
    EXPECT_TRUE (ok.writeDictionary (nestedRecord (512)).isNotEmpty());

    QLJSONWriter deep;
    EXPECT_EQ ("", deep.writeDictionary (nestedRecord (513)));
    // The nesting becomes too deep far inside the record, but the message carries the top-level
    // key that leads there.
    EXPECT_EQ ("Unsupported value for key outermost", deep.getError());
}

TEST (Utf8Encode, ByteCounts)
{
    // Six bytes hold the longest sequence utf8Encode produces.
    char buffer[6];
    EXPECT_EQ (1, utf8Encode (buffer, 0x41));
    EXPECT_EQ (2, utf8Encode (buffer, 0xe9));
    EXPECT_EQ (3, utf8Encode (buffer, 0x20ac));
    EXPECT_EQ (4, utf8Encode (buffer, 0x1f600));
    // A null buffer asks for the length alone. Six bytes carry 31 bits, one in the lead byte and
    // six in each of the five that follow, so 0x7fffffff just fits and the next value gives -1.
    EXPECT_EQ (6, utf8Encode (nullptr, 0x7fffffff));
    EXPECT_EQ (-1, utf8Encode (nullptr, 0x80000000u));
}
