/*
 * Feeds short JSON texts to the reader and checks the juce::var, the error message or the runtime
 * value that comes back. The table-driven tests stream the text or the row's name into the failure
 * output, so a broken row identifies itself. Number types, object order, escapes, failures with
 * the nesting limit, and the clamping conversion to int are each held apart. Strict escapes are
 * the default; the framework writer's own output needs its escape mode passed explicitly.
 */
#include "QLTestSupport.h"

#include "platform/text/QLJSONReader.h"

#include <cmath>
#include <limits>

// The runtime-value form of the same grammar is held by the foundation's QLJSONParser tests; these
// hold the juce::var form that stored and received JSON is read into.

TEST (QLJSONReader, NumbersTakeTheFormTheirValueFitsAndLongDigitRunsNeverOverflow)
{
    // The long runs are what the fuzz targets found in stored MIDI-learn mappings, Tag to Database
    // lists and the plug-in catalogue's files, where the framework's reader overflowed.
    struct Case { const char* text; juce::var expected; };
    // The expected var fixes the type as well as the value. 2147483647 is the largest int, so
    // 2147483648 moves to int64; 9223372036854775807 is the largest int64, so the longer runs
    // become doubles. An exponent or a fraction gives a double even for a whole value: -1e3 is
    // -1000.0, not the int -1000.
    const Case cases[] = {
        { "7",                        7 },
        { "-7",                       -7 },
        { "2147483647",               2147483647 },
        { "-2147483648",              (int) std::numeric_limits<int>::min() },
        { "2147483648",               (juce::int64) 2147483648LL },
        { "-9223372036854775807",     (juce::int64) -9223372036854775807LL },
        { "9223372036854775807",      std::numeric_limits<juce::int64>::max() },
        { "66666666666666666666",     66666666666666666666.0 },                     // midi_learn
        { "184467440737095516150",    184467440737095516150.0 },                   // assignment_list
        { "33000000000020907866970",  33000000000020907866970.0 },                 // plugin_catalogue
        { "0.5",                      0.5 },
        { "-1e3",                     -1000.0 },
    };

    for (const auto& c : cases)
    {
        juce::var value;
        ASSERT_TRUE (QLJSONReader::read (c.text, value).wasOk()) << c.text;
        // The types are compared before the values because the casts below would hide a
        // difference: a double 7.0 cast to int64 equals 7 as well.
        EXPECT_EQ (value.isInt(), c.expected.isInt()) << c.text;
        EXPECT_EQ (value.isInt64(), c.expected.isInt64()) << c.text;
        EXPECT_EQ (value.isDouble(), c.expected.isDouble()) << c.text;
        // Doubles are compared with a tolerance of a few units in the last place; int and int64
        // share the exact comparison, as int64 holds both.
        if (c.expected.isDouble())
            EXPECT_DOUBLE_EQ ((double) value, (double) c.expected) << c.text;
        else
            EXPECT_EQ ((juce::int64) value, (juce::int64) c.expected) << c.text;
    }

    // Inside the structures the findings were made of: a mapping list and a nested list.
    const auto mappings = QLJSONReader::read (R"([{"controller": 333333333333333333365, "parameter": 5}])");
    ASSERT_TRUE (mappings.isArray());
    // The oversized number turns into a double without disturbing its neighbour, which still reads
    // as 5.
    EXPECT_TRUE (mappings[0]["controller"].isDouble());
    EXPECT_EQ ((int) mappings[0]["parameter"], 5);
    EXPECT_TRUE (QLJSONReader::read ("[[[[66666666666666666666666666666666]]]]")[0][0][0][0].isDouble());
}

TEST (QLJSONReader, ObjectsKeepTheTextsOrderAndWriteBackAsTheFrameworkWritesThem)
{
    const juce::String text = R"({"zeta": 1, "alpha": "two", "": "nameless", "list": [true, false, null, ""], "alpha": "again"})";
    const auto value = QLJSONReader::read (text);
    auto* object = value.getDynamicObject();
    // An assertion that ends the test, since the pointer is dereferenced just below.
    ASSERT_NE (object, nullptr);

    // The names are taken in the order of the property set. The second "alpha" keeps the place of
    // the first, between "zeta" and "list", and only its value changes.
    juce::StringArray names;
    for (const auto& property : object->getProperties())
        names.add (property.name.toString());
    EXPECT_EQ (names.joinIntoString (","), "zeta,alpha,list");   // no nameless property; a repeat replaces
    EXPECT_EQ (value["alpha"].toString(), "again");

    const auto* list = value["list"].getArray();
    ASSERT_NE (list, nullptr);
    // The size must hold before the elements are indexed. The null counts as an element, so four
    // entries are expected and not three.
    ASSERT_EQ (list->size(), 4);
    EXPECT_TRUE ((*list)[0].isBool());
    EXPECT_TRUE ((*list)[2].isVoid());
    // An empty string stays a string; it must not collapse into the void value that null gives.
    EXPECT_TRUE ((*list)[3].isString());

    EXPECT_EQ (juce::JSON::toString (value, true), R"({"zeta": 1, "alpha": "again", "list": [true, false, null, ""]})");
    // The value is written over several lines, read back and written on one line, so the
    // comparison shows that layout does not change the content.
    EXPECT_EQ (juce::JSON::toString (QLJSONReader::read (juce::JSON::toString (value, false)), true),
               juce::JSON::toString (value, true));

    // Every string the framework's writer makes reads back through the reader of its output, BEL
    // ("\a") and characters beyond the BMP included.
    const juce::String awkward = juce::String ("bell\a tab\t quote\" ") + juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5 \xc3\xa9"));
    // The string is wrapped in an array, as the writer is given a whole document, and is taken out
    // again by index 0.
    const auto written = juce::JSON::toString (juce::var (juce::Array<juce::var> { awkward }), true);
    EXPECT_EQ (QLJSONReader::read (written, QLJSONReader::Escapes::frameworkWriter)[0].toString(), awkward);
}

TEST (QLJSONReader, OnlyTheReaderOfTheFrameworksOwnOutputTakesItsBellEscape)
{
    // "\a" is no JSON escape: text from outside that holds one is refused like any other.
    juce::String error;
    // After C++ unescaping the text is four characters: a quote, a backslash, the letter a and a
    // quote. The message names the letter by its code, 0x61.
    EXPECT_TRUE (QLJSONReader::read ("\"\\a\"", error).isVoid());
    EXPECT_EQ (error, "Illegal escape sequence '0x61'");
    juce::var value;
    EXPECT_TRUE (QLJSONReader::read ("[\"\\a\"]", value).failed());
    EXPECT_TRUE (value.isVoid());
    // A refused text gives a null runtime value, so there is nothing to release on this path.
    CFTypeRef runtime = QLJSONReader::readRuntime ("[\"\\a\"]", error);
    EXPECT_EQ (runtime, nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    ASSERT_TRUE (QLJSONReader::read ("[\"\\a\"]", value, QLJSONReader::Escapes::frameworkWriter).wasOk());
    EXPECT_EQ (value[0].toString(), "\a");
    // The depth is given only to reach the escape parameter behind it; its value is the default.
    runtime = QLJSONReader::readRuntime ("[\"\\a\"]", error, QLJSONReader::defaultMaxDepth, QLJSONReader::Escapes::frameworkWriter);
    ASSERT_NE (runtime, nullptr);
    // The caller owns the runtime value that a successful read returns.
    CFRelease (runtime);
}

TEST (QLJSONReader, BadTextGivesAVoidValueAndTheMessage)
{
    struct Case { const char* text; const char* message; };
    // The messages are compared in full, so rewording one in the reader breaks its row here. The
    // last row shows that a bad escape inside an array is reported as the array's failure, not as
    // an illegal escape.
    const Case cases[] = {
        { "",            "Input was empty" },
        { "[1,]",        "Trailing comma disallowed in array" },
        { "{\"a\" 1}",   "Expected ':' separating key and value" },
        { "'quoted'",    "Unrecognised leading character" },
        { "0123",        "Leading 0 disallowed in number" },
        { "[\"a\\q\"]",  "Expected value while parsing array" },
    };
    for (const auto& c : cases)
    {
        // Starts with a number in it, so the void check below proves that a failed read clears
        // what the caller's variable held.
        juce::var value (42);
        const auto result = QLJSONReader::read (c.text, value);
        EXPECT_TRUE (result.failed()) << c.text;
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.message)) << c.text;
        EXPECT_TRUE (value.isVoid()) << c.text;
        EXPECT_TRUE (QLJSONReader::read (c.text).isVoid()) << c.text;
    }

    // Builds balanced empty lists: three levels give "[[[]]]". The limit is inclusive, so exactly
    // defaultMaxDepth levels are read and one more is refused.
    auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };
    juce::var value;
    EXPECT_TRUE (QLJSONReader::read (nested (QLJSONReader::defaultMaxDepth), value).wasOk());
    EXPECT_TRUE (QLJSONReader::read (nested (QLJSONReader::defaultMaxDepth + 1), value).failed());

    // A null document is JSON: it reads, as nothing.
    EXPECT_TRUE (QLJSONReader::read ("null", value).wasOk());
    // A void value alone does not tell null from a failure; only the result of the read does.
    EXPECT_TRUE (value.isVoid());
}

TEST (QLJSONReader, ToIntClampsWhatNoIntHolds)
{
    struct Case { const char* name; juce::var value; int expected; };
    // Numbers out of range stop at the nearest limit: 1 << 40 is 1099511627776 and gives
    // 2147483647. Fractions are cut toward zero, so -7.9 gives -7, not -8. Text skips leading
    // space and stops at the first character that is no digit, but digits beyond 64 bits give 0
    // instead of a limit. A list gives 0 even when its single element is a number.
    const Case cases[] = {
        { "int",                 -42,                                     -42 },
        { "int64 above",         (juce::int64) 1 << 40,                   std::numeric_limits<int>::max() },
        { "int64 below",         -((juce::int64) 1 << 40),                std::numeric_limits<int>::min() },
        { "fraction",            -7.9,                                    -7 },
        { "huge double",         2.2e42,                                  std::numeric_limits<int>::max() },
        { "NaN",                 std::nan (""),                           0 },
        { "true",                true,                                    1 },
        { "text",                " 12abc",                                12 },
        { "text beyond 64 bits", "99999999999999999999",                  0 },
        { "no number",           juce::var(),                             0 },
        { "list",                juce::Array<juce::var> { 5 },            0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLJSONReader::toInt (c.value), c.expected) << c.name;
}
