/*
 * Checks the UTF-8 validity test and the conversion to juce::String on well-formed and malformed
 * bytes. The tables hold std::string so that the length travels with the bytes, zero bytes
 * included; without a length, the conversion ends at the first zero byte.
 */
#include "QLTestSupport.h"

#include "platform/text/QLUTF8Text.h"

#include <string>
#include <utility>

TEST (QLUTF8Text, WellFormedBytesAreKeptAndEveryMalformedSequenceBecomesOneReplacement)
{
    const juce::String replacement = juce::String::charToString (0xfffd);
    struct Case { const char* name; std::string bytes; bool valid; juce::String text; };
    // A sequence that is correct but cut off counts as one: e2 82 gives a single U+FFFD. Where the
    // second byte may not follow the first, each byte is replaced: ed a0 80 gives three. The
    // five-byte literal is split before its "b" because a hex escape would otherwise take that
    // letter as another digit.
    const Case cases[] = {
        { "ASCII",                   "plain", true, "plain" },
        { "two to four bytes",       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", true, juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5") },
        { "empty",                   "", true, "" },
        // A five-byte form that JUCE's own check lets through.
        { "five-byte form",          "a\xfb\xb4\xa7\xb2\xbc" "b", false, "a" + replacement + replacement + replacement + replacement + replacement + "b" },
        { "overlong slash",          "\xc0\xaf", false, replacement + replacement },
        { "surrogate",               "\xed\xa0\x80", false, replacement + replacement + replacement },
        { "above U+10FFFF",          "\xf4\x90\x80\x80", false, replacement + replacement + replacement + replacement },
        { "cut short",               "ab\xe2\x82", false, "ab" + replacement },
        { "lone continuation byte",  "\x80z", false, replacement + "z" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (QLUTF8Text::isValid (c.bytes.data(), (int) c.bytes.size()), c.valid) << c.name;
        const auto text = QLUTF8Text::toString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (text, c.text) << c.name;
        // The result must be valid UTF-8 even when the input was not, so it can be handed on
        // without another check.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << c.name;
    }

    EXPECT_EQ (QLUTF8Text::toString ("to the zero\0byte"), "to the zero");
    EXPECT_EQ (QLUTF8Text::toString (nullptr), "");
}

TEST (QLUTF8Text, IsValidAcceptsWellFormedTextAndRejectsTheRest)
{
    // The zero byte needs the constructor with a length, as the plain one would stop before it. e0
    // 80 af is the slash again, overlong in three bytes. In the last row c3 announces a
    // continuation byte, but "(" follows.
    const std::pair<std::string, bool> cases[] = {
        { "",                              true },
        { "door slam",                     true },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { std::string ("ok\0", 3),         true },    // a zero byte is well-formed
        { "\x80",                          false },   // stray continuation
        { "\xc3",                          false },   // truncated
        { "\xe2\x82",                      false },
        { "\xc0\xaf",                      false },   // overlong '/'
        { "\xe0\x80\xaf",                  false },
        { "\xed\xa0\x80",                  false },   // surrogate half
        { "\xf4\x90\x80\x80",              false },   // above U+10FFFF
        { "\xf5\x80\x80\x80",              false },
        { "a\xc3(",                        false },
    };
    // Failures print the bytes in hex, since malformed ones may not be printable.
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ (QLUTF8Text::isValid (bytes.data(), (int) bytes.size()), valid) << juce::String::toHexString (bytes.data(), (int) bytes.size());
    // Null with length zero counts as empty text, which is valid.
    EXPECT_TRUE (QLUTF8Text::isValid (nullptr, 0));
}
