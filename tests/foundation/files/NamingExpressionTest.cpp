/*
 * Evaluates naming expressions against small records and checks the text they produce. An
 * expression is a row of parts, fields between bars or literals in single quotes, each with
 * optional modifiers after colons. The parts then share the total length, and a flag decides
 * whether characters illegal in file names are removed. Counter and date come from the preferences
 * and the clock instead of the record, so they are tested without one.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/preferences/QLCounterPreference.h"
#include "foundation/files/NamingExpression.h"
#include "foundation/values/QLCFDictionary.h"

#include <limits>

namespace
{
struct Field { const char* key; const char* value; };

// setString takes the value first and the key second, the reverse of Field. Values are decoded as
// UTF-8 so that accented text arrives as characters.
QLCFDictionary recordOf (std::initializer_list<Field> fields)
{
    QLCFDictionary record;
    for (const auto& f : fields)
        record.setString (juce::String::fromUTF8 (f.value), f.key);
    return record;
}
} // namespace

TEST (NamingExpression, FieldsAndModifiersShapeEachPart)
{
    // A file name loses its extension and channel token first: "door.L.wav" gives "door". Negative
    // counts leave characters out instead of keeping them: with "abcdef", ri3 keeps "def", ri-2
    // drops the first two and l-2 the last two. The pair sr and rp works together, one giving the
    // search text and the other its replacement. Bars and colons inside quotes are literal text,
    // and 'a|b:c' loses them just because illegal characters are stripped here.
    const struct { const char* expression; std::initializer_list<Field> fields; const char* expected; } cases[] =
    {
        { "|Filename|",           { { "Filename", "door.L.wav" } },     "door" },
        { "|Filename:x4|",        { { "Filename", "door_open.wav" } },  "door" },
        { "|Filename:i6|",        { { "Filename", "42.wav" } },         "000042" },
        { "|Filename:x0x3|",      { { "Filename", "doorway.wav" } },    "doo" },     // hexadecimal argument
        { "|Description:nv|",     { { "Description", "Open the door" } }, "Opn th dr" },
        { "|Description:ac|",     { { "Description", "Big dog 2" } },   "BIG DOG 2" },
        { "|Description:nc|",     { { "Description", "Big DOG" } },     "big dog" },
        { "|Description:cw|",     { { "Description", "bIG dOG-run" } }, "Big Dog-Run" },
        { "|Description:ss_|",    { { "Description", "a b\tc" } },      "a_b_c" },
        { "|Description:ns|",     { { "Description", " a b " } },       "ab" },
        { "|Description:an|",     { { "Description", "a-b c_1!" } },    "ab c1" },
        { "|Description:tt|",     { { "Description", "  mid  " } },     "mid" },
        { "|Description:ri3|",    { { "Description", "abcdef" } },      "def" },
        { "|Description:ri-2|",   { { "Description", "abcdef" } },      "cdef" },
        { "|Description:l3|",     { { "Description", "abcdef" } },      "abc" },
        { "|Description:l-2|",    { { "Description", "abcdef" } },      "abcd" },
        { "|Description:srdog:rpcat|", { { "Description", "dog and dog" } }, "cat and cat" },
        { "|Description:nu:nz|",  { { "Description", "same" } },        "same" },
        { "|{Category}|",         { { "Category", "DOOR" } },           "DOOR" },
        { "|Category|'-'|SubCategory|", { { "Category", "DOOR" }, { "SubCategory", "WOOD" } }, "DOOR-WOOD" },
        { "|Description|",        { { "Description", "two\r\nlines\xc2\xa0here" } }, "twolines here" },
        { "|Missing|'x'",         {},                                    "x" },
        { "|Description|",        { { "Description", "a/b:c?" } },      "abc" },      // illegal characters go
        { "|Description|",        { { "Description", "\xc3\xa9t\xc3\xa9" } }, "t" },  // so do codes 128-255
        { "|Description|",        { { "Description", ".hidden" } },     "hidden" },
        { "|Description|",        { { "Description", "abc." } },        "abc_" },
        { "'a|b:c'",              {},                                    "abc" },
        { "",                     { { "Description", "x" } },           "" },
    };

    for (const auto& c : cases)
    {
        const auto record = recordOf (c.fields);
        // A new object for each case, since it carries state such as counterUsed from an
        // evaluation.
        NamingExpression naming;
        EXPECT_EQ (naming.evaluate (c.expression, &record, 255, true), juce::String::fromUTF8 (c.expected)) << c.expression;
    }
}

TEST (NamingExpression, WithoutStripIllegalsOnlyIlRemovesCharacters)
{
    const auto record = recordOf ({ { "Description", ".a/b" } });
    NamingExpression naming;

    // With the flag off the text passes unchanged. The il modifier then removes the slash but
    // leaves the leading dot, which the flag would also have taken.
    EXPECT_EQ (naming.evaluate ("|Description|", &record, 255, false), juce::String (".a/b"));
    EXPECT_EQ (naming.evaluate ("|Description:il|", &record, 255, false), juce::String (".ab"));
    EXPECT_EQ (naming.evaluate ("'a|b'", nullptr, 255, false), juce::String ("a|b"));
}

TEST (NamingExpression, PitchIsShownAsAPercentageChange)
{
    // The stored pitch is a ratio, shown as (pitch - 1) * 100 with a sign: 1.0125 gives "+1.250%".
    // A ratio of 1 is no change and gives empty text.
    const struct { double pitch; const char* expected; } cases[] =
    {
        { 0.5, "-50.000%" }, { 2.0, "+100.000%" }, { 1.0, "" }, { 1.0125, "+1.250%" },
    };

    for (const auto& c : cases)
    {
        QLCFDictionary record;
        record.setDouble (c.pitch, "Pitch");
        NamingExpression naming;
        EXPECT_EQ (naming.evaluate ("|Pitch|", &record, 255, false), juce::String (c.expected)) << c.pitch;
    }

    NamingExpression naming;
    // A null record is allowed: the field gives nothing and the literal remains.
    EXPECT_EQ (naming.evaluate ("|Pitch|'x'", nullptr, 255, false), juce::String ("x"));
}

TEST (NamingExpression, TotalLengthGoesToPartsByPriority)
{
    const auto record = recordOf ({ { "Filename", "doorslam_big.wav" }, { "Category", "DOOR" } });

    // Lower priority numbers are served first. In the first case "DOOR" takes 4 of 10 and "_"
    // takes 1, which leaves 5 for "doors". In the third, "DOOR" takes 4 and the file name the
    // other 6, so the literal gets nothing; the underscore in "am_big" belongs to the file name,
    // whose end is kept by ts.
    const struct { const char* expression; int length; const char* expected; } cases[] =
    {
        { "|Filename:p2|'_'|Category:p1|", 10,  "doors_DOOR" },   // the category stays whole
        { "|Filename|'_'|Category|",       10,  "doorslam_b" },   // equal priority: earliest first
        { "|Filename:ts|'_'|Category:p0|", 10,  "am_bigDOOR" },   // the end is kept
        { "|Filename:le6|",                255, "doorsl" },
        { "|Filename|",                    0,   "" },
    };

    for (const auto& c : cases)
    {
        NamingExpression naming;
        EXPECT_EQ (naming.evaluate (c.expression, &record, c.length, true), juce::String (c.expected)) << c.expression;
    }
}

TEST (NamingExpression, ParseNumberReadsSignHexAndDecimalPrefix)
{
    // Reading stops at the first character that is no digit, so "7abc" gives 7. The hexadecimal
    // prefix is not recognised after a sign: "-0x10" reads the 0 and stops at the x. 4294967297 is
    // 2^32 + 1, which wraps to 1.
    const struct { const char* text; int expected; } cases[] =
    {
        { "", 0 }, { "12", 12 }, { "-5", -5 }, { "0x1F", 31 }, { "0Xff", 255 }, { "-0x10", 0 }, { "7abc", 7 },
        { "-2147483648", std::numeric_limits<int>::min() },   // no overflow in the negation
        { "4294967297", 1 },                                   // digits wrap in 32 bits
    };

    for (const auto& c : cases)
        EXPECT_EQ (NamingExpression::parseNumber (c.text), c.expected) << c.text;
}

TEST (NamingExpression, CounterUsesThePreferenceFormatAndRefusesUnsafeFormats)
{
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    auto application = QLApplication::getInstance();
    application->valuePrefs.setProperty ("counter", 7, nullptr);

    NamingExpression naming;
    EXPECT_EQ (naming.evaluate ("|Counter|", nullptr, 255, true), juce::String ("007"));
    // The flag tells the caller whether the expression drew on the counter; the second object
    // below shows it stays false for other fields.
    EXPECT_TRUE (naming.counterUsed);

    NamingExpression other;
    other.evaluate ("|Filename|", nullptr, 255, true);
    EXPECT_FALSE (other.counterUsed);

    // The format is used with a single int, so one that asks for a string, a long, a write or two
    // values would read arguments wrongly. Those fall back to three digits, "007". "%%" is an
    // escaped percent sign and needs no argument, and a format without a conversion is returned as
    // it stands.
    const struct { const char* format; const char* expected; } cases[] =
    {
        { "%.3i", "007" }, { "Take %02d", "Take 07" }, { "%%%x", "%7" },
        { "%s", "007" }, { "%n", "007" }, { "%d%d", "007" }, { "%ld", "007" }, { "none", "none" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatCounter (c.format, 7), juce::String (c.expected)) << c.format;

    // The reference is released before the override is cleared, while the temporary folder still
    // exists.
    application = nullptr;
    QLApplication::setSupportFolderOverride ({});
}

TEST (NamingExpression, DateFieldsUseTheCurrentLocalTime)
{
    NamingExpression naming;
    const auto date = naming.evaluate ("|Date|", nullptr, 255, true);
    const auto dateTime = naming.evaluate ("|DateTime|", nullptr, 255, false);

    // Comparing the day alone lets time pass between the calls. The date takes 8 of the 17
    // characters and stands first in the longer form.
    EXPECT_EQ (date, juce::Time::getCurrentTime().formatted ("%y-%m-%d"));
    EXPECT_EQ (dateTime.length(), 17);
    EXPECT_TRUE (dateTime.startsWith (date)) << dateTime;
}

TEST (NamingExpression, HugePaddingWidthsAreCapped)
{
    // A fuzzer's input: a padding width of billions once built a string of gigabytes.
    NamingExpression naming;
    const auto started = juce::Time::getMillisecondCounter();
    // The total length of 100000 is far above 4096, so the bound checked below comes from the
    // padding and not from cutting the result. Modifiers apply to a quoted literal as they do to a
    // field.
    const auto padded = naming.evaluate ("'7':i8222222222222222222200000000054501841", nullptr, 100000, false);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) qltest::waitMilliseconds) << "not minutes of padding";
    EXPECT_LE (padded.length(), 4096);
    EXPECT_TRUE (padded.endsWith ("7"));
    // An ordinary width is still padded in full.
    EXPECT_EQ (naming.evaluate ("'7':i3", nullptr, 255, false), "007");
}
