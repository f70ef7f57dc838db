/*
 * Covers free helper functions: base64 in both directions, splitting a delimited line, and showing
 * a file in the system's file browser. Decoding yields a pointer that is null for empty or
 * rejected input, which decodedText() turns into a visible marker. Revealing goes through the
 * launcher, so a recording one put in its place lets the test see the request.
 */
#include "QLTestSupport.h"

#include "foundation/util/QLHelpers.h"
#include "platform/launcher/QLLauncher.h"

namespace
{
juce::String decodedText (const juce::String& base64)
{
    auto block = base64Decode (base64);
    return block == nullptr ? juce::String ("<none>") : block->toString();
}
}

TEST (QLHelpers, Base64EncodePadsEveryStartedGroupOfThreeBytes)
{
    // "abcd" is one full group, "YWJj", and one started group, whose single byte gives "ZA" and
    // two padding signs.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" }, { "a", "YQ==" }, { "ab", "YWI=" }, { "abc", "YWJj" }, { "abcd", "YWJjZA==" },
    };
    for (auto& [plain, encoded] : cases)
        EXPECT_EQ (base64Encode (juce::String (plain)), encoded) << plain;

    // The bits fall into the values 62, 63, 60 and 0, which are '+', '/', '8' and 'A'. This
    // reaches the two signs outside letters and digits and shows that a zero byte doesn't end the
    // input.
    const uint8_t highBytes[] = { 0xfb, 0xff, 0x00 };
    EXPECT_EQ (base64Encode (highBytes, sizeof (highBytes)), "+/8A");
    EXPECT_EQ (base64Encode (juce::MemoryBlock (highBytes, 2)), "+/8=");
}

TEST (QLHelpers, Base64DecodeSkipsWhiteSpaceAndPaddingAndRejectsForeignCharacters)
{
    // Padding is optional and skipped wherever it stands. Two left-over characters carry one byte
    // and three carry two, but a single one holds just 6 bits, so "Y" and "YWJjZ" are rejected.
    const std::pair<const char*, const char*> cases[] = {
        { "YWJj", "abc" },       { "YWI=", "ab" },      { "YWI", "ab" },      { "YQ", "a" },
        { "YW\r\nJj", "abc" },   { " Y W\tJ j ", "abc" }, { "Y=WJj", "abc" },
        { "", "<none>" },        { "Y", "<none>" },     { "YWJjZ", "<none>" }, { "YW*j", "<none>" },
        { "YWJj\xc3\xa9", "<none>" },
    };
    for (auto& [encoded, plain] : cases)
        EXPECT_EQ (decodedText (juce::String::fromUTF8 (encoded)), plain) << encoded;
}

TEST (QLHelpers, Base64RoundTripsEveryByteValue)
{
    juce::MemoryBlock all;
    // Copies the first byte of the int, which is its low byte on a little-endian machine.
    for (int i = 0; i < 256; ++i)
        all.append (&i, 1);

    auto decoded = base64Decode (base64Encode (all));
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (*decoded, all);
}

TEST (QLHelpers, SplitDelimitedLineKeepsQuotedDelimitersAndInnerEmptyFields)
{
    // Quotes stay in the field. A leading or inner empty field is kept, a trailing one is dropped,
    // and a quote left open runs to the end of the line.
    const std::pair<const char*, std::vector<juce::String>> cases[] = {
        { "a,\"b,c\",d", { "a", "\"b,c\"", "d" } },
        { "a,,b", { "a", "", "b" } },
        { "a,b,", { "a", "b" } },
        { ",a", { "", "a" } },
        { "", {} },
        { "\xc3\xa9t\xc3\xa9,\"x", { juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"), "\"x" } },
    };
    for (auto& [line, expected] : cases)
    {
        const auto fields = splitDelimitedLine (juce::String::fromUTF8 (line), ',');
        EXPECT_EQ (std::vector<juce::String> (fields.begin(), fields.end()), expected) << line;
    }

    const auto tabbed = splitDelimitedLine ("a\tb,c", '\t');
    EXPECT_EQ (tabbed.joinIntoString ("|"), "a|b,c");
}

TEST (QLHelpers, RevealInExplorerOfMissingFileIsFalse)
{
    qltest::TempFolder temp;
    EXPECT_FALSE (revealInExplorer (temp.child ("missing.wav")));
}

TEST (QLHelpers, RevealInExplorerGoesThroughTheLauncher)
{
    qltest::TempFolder temp;
    // The name holds characters a shell would expand; the launcher must receive the very same
    // file.
    auto file = temp.child ("a $(touch x) `b`.wav");
    // The file has to exist, since a missing one makes the call return false.
    file.create();
    QLRecordingLauncher launcher;
    // Declared after the launcher, so it ends first and the launcher outlives its use.
    QLScopedLauncher scope (launcher);

    EXPECT_TRUE (revealInExplorer (file));
    ASSERT_EQ (launcher.revealedFiles().size(), 1);
    EXPECT_EQ (launcher.revealedFiles()[0], file);
}
