/*
 * Exercises the ICU-based text conversions: casing, caseless comparison, word ranges, stripping of
 * diacritics, charset encoding and decoding, and the UTF-16 buffer exchanged with juce::String.
 * Most tests walk a local table of inputs and expected results. Non-ASCII text is written as UTF-8
 * byte escapes and goes through utf8(), so the results don't depend on the encoding of the source.
 * Encoded blocks are compared as byte vectors through bytesOf(), which makes their trailing zeros
 * part of the check.
 */
#include "QLTestSupport.h"

#include "foundation/text/JuceStringToICU.h"
#include "foundation/text/QLICUConverter.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// juce::String's plain const char* constructor expects ASCII, so escaped text has to take this
// route.
juce::String utf8 (const char* text)  { return juce::String::fromUTF8 (text); }

std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    // An empty block gives two equal pointers and so an empty vector.
    auto* p = static_cast<const uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}
} // namespace

TEST (QLICUConverter, ApplyCaseStyleFollowsTheModelsCapitalisation)
{
    // "ABc" counts as capitalised just like "Abc": a second capital doesn't yet mean all upper
    // case. In "Hello World" the W follows lower-case letters, so the text is left alone.
    const struct { const char* model; const char* text; const char* expected; } cases[] =
    {
        { "Abc",         "the big dog", "The Big Dog" },
        { "ABc",         "the big dog", "The Big Dog" },
        { "abc",         "ABC",         "abc" },
        { "ABC",         "door slam",   "DOOR SLAM" },
        { "123",         "MiXeD",       "MiXeD" },   // no letters: unchanged
        { "aBc",         "MiXeD",       "MiXeD" },   // upper after lower: no single style
        { "Hello World", "MiXeD",       "MiXeD" },
        { "",            "MiXeD",       "MiXeD" },
        { "Abc",         "",            "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QLICUConverter::applyCaseStyle (c.model, c.text), juce::String (c.expected))
            << "model " << c.model << ", text " << c.text;
}

TEST (QLICUConverter, LowerCasingAndCaselessComparisonHandleNonAsciiText)
{
    // The emoji lies outside the 16-bit range and takes two UTF-16 units, so this also shows that
    // such a pair survives the round trip through ICU.
    EXPECT_EQ (QLICUConverter::toLowerCase (utf8 ("\xc3\x89T\xc3\x89 \xf0\x9f\x94\x8a X")), utf8 ("\xc3\xa9t\xc3\xa9 \xf0\x9f\x94\x8a x"));
    EXPECT_EQ (QLICUConverter::toLowerCase (""), juce::String());

    EXPECT_EQ (QLICUConverter::compareIgnoreCase (utf8 ("\xc3\x89t\xc3\xa9"), utf8 ("\xc3\xa9T\xc3\x89")), 0);
    // By plain character codes 'B' (0x42) sorts before 'a' (0x61), so this order holds only when
    // case is ignored.
    EXPECT_LT (QLICUConverter::compareIgnoreCase ("apple", "Banana"), 0);
    EXPECT_GT (QLICUConverter::compareIgnoreCase ("cherry", "Banana"), 0);
}

TEST (QLICUConverter, ForEachWordReportsEveryRangeAndSplitsOffTheFirstDot)
{
    std::vector<std::pair<int, int>> ranges;
    QLICUConverter::forEachWord ("a b.c", [&] (int s, int e) { ranges.emplace_back (s, e); });

    // The ranges are half-open and leave no gap: blanks and the dot are reported like words. ICU's
    // own word rules keep a dot between two letters inside the word, so {2,3} {3,4} {4,5} for
    // "b.c" needs an extra split.
    const std::vector<std::pair<int, int>> expected { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } };
    EXPECT_EQ (ranges, expected);

    ranges.clear();
    QLICUConverter::forEachWord ("", [&] (int s, int e) { ranges.emplace_back (s, e); });
    EXPECT_TRUE (ranges.empty());
}

TEST (QLICUConverter, RemoveDiacriticsStripsCombiningMarksOnly)
{
    // Some literals are cut in two before an "e" because a hex escape takes in every hex digit
    // that follows; "\xa9e" would be read as one escape.
    const struct { const char* text; const char* expected; } cases[] =
    {
        { "Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e", "Creme Brulee" },
        { "\xc3\x84pfel",                         "Apfel" },
        { "\xc3\xb8l Stra\xc3\x9f" "e",           "\xc3\xb8l Stra\xc3\x9f" "e" },   // no decomposition
        { "plain",                                "plain" },
        { "",                                     "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (removeDiacritics (utf8 (c.text)), utf8 (c.expected)) << c.text;
}

TEST (QLICUConverter, RemoveDiacriticsGivesTheSameOnThreadsSideBySide)
{
    // Each thread keeps a transliterator of its own; shared, the runs below would garble text.
    const auto text = utf8 ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e \xc3\x84pfel");
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 500; ++i)
                if (removeDiacritics (text) != "Creme Brulee Apfel")
                    ++wrong;
        });

    // Joining comes before the count is read, and before text and wrong, which the threads use by
    // reference, go out of scope. Destroying a thread that hasn't been joined would end the
    // program.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (wrong.load(), 0);
}

TEST (QLICUConverter, EncodeAppendsFourZeroBytesAndDecodeConsumesTheByteOrderMark)
{
    // In Latin-1 the letter is the single byte 0xe9, so the block holds 1 + 4 = 5 bytes.
    EXPECT_EQ (bytesOf (QLICUConverter (utf8 ("\xc3\xa9")).encode ("ISO-8859-1")),
               (std::vector<uint8_t> { 0xe9, 0, 0, 0, 0 }));
    // Empty text and an unknown charset both give a block of size 0, without the four zeros, so
    // callers can tell failure by the size.
    EXPECT_EQ (QLICUConverter ("").encode ("ISO-8859-1").getSize(), 0u);
    EXPECT_EQ (QLICUConverter ("abc").encode ("no-such-charset").getSize(), 0u);

    EXPECT_EQ (bytesOf (QLICUConverter::toLatin1 (utf8 ("a\xc3\xa9"))), (std::vector<uint8_t> { 'a', 0xe9, 0, 0, 0, 0 }));
    EXPECT_EQ (QLICUConverter::toLatin1 (utf8 ("\xe2\x82\xac")).getSize(), 5u);   // substitution byte + zeros

    // ff fe marks little-endian order, so 41 00 reads as U+0041. The mark selects the byte order
    // and doesn't appear in the result.
    const uint8_t utf16[] = { 0xff, 0xfe, 0x41, 0x00 };
    EXPECT_EQ (QLICUConverter::decode (utf16, "UTF-16", 4), juce::String ("A"));

    const uint8_t latin1[] = { 'C', 'r', 0xe8, 'm', 'e' };
    // The last argument is a count of bytes, not of characters; a count of 0 gives an empty string
    // whatever the pointer holds.
    EXPECT_EQ (QLICUConverter::decode (latin1, "ISO-8859-1", 5), utf8 ("Cr\xc3\xa8me"));
    EXPECT_EQ (QLICUConverter::decode (latin1, "ISO-8859-1", 0), juce::String());
}

TEST (QLICUConverter, DetectBOMEncodingNamesTheSignature)
{
    const struct { std::vector<uint8_t> bytes; const char* name; int length; } cases[] =
    {
        { { 0xef, 0xbb, 0xbf, 'a' }, "UTF-8",    3 },
        { { 0xff, 0xfe, 'a', 0 },    "UTF-16LE", 2 },
        { { 0xfe, 0xff, 0, 'a' },    "UTF-16BE", 2 },
        { { 'a', 'b', 'c' },         "",         0 },
    };

    for (const auto& c : cases)
    {
        // Starting from -1 shows that the length is written even when no signature is found, where
        // 0 is expected.
        int length = -1;
        EXPECT_EQ (QLICUConverter::detectBOMEncoding (c.bytes.data(), length, (int) c.bytes.size()), juce::String (c.name));
        EXPECT_EQ (length, c.length) << c.name;
    }
}

TEST (JuceStringToICU, HoldsOneUnitPerCharacterZeroTerminated)
{
    const JuceStringToICU icu (utf8 ("a\xf0\x9f\x94\x8a" "b"));   // U+1F50A between two letters

    // Real UTF-16 would need four units here. This buffer keeps the low 16 bits of each character,
    // so 0x1f50a becomes 0xf50a and index still equals character position.
    ASSERT_EQ (icu.getLength(), 3);
    EXPECT_EQ (icu.getBuffer()[0], u'a');
    EXPECT_EQ (icu.getBuffer()[1], (UChar) 0xf50a);
    EXPECT_EQ (icu.getBuffer()[2], u'b');
    EXPECT_EQ (icu.getBuffer()[3], 0);

    auto shared = icu.getSharedBuffer();
    // The shared buffer is the same memory, not a copy.
    EXPECT_EQ (shared.get(), icu.getBuffer());
    // A length of -1 reads up to the terminating zero. The middle unit comes back as U+F50A, which
    // is ef 94 8a in UTF-8, not as the character that went in.
    EXPECT_EQ (stringFromUTF16 (shared.get(), -1), utf8 ("a\xef\x94\x8a" "b"));
}

TEST (QLICUConverter, StringFromUTF16DropsALeadingByteOrderMark)
{
    const UChar units[] = { 0xfeff, 'h', 'i', 0 };
    // The count includes the mark: three units give two letters. Counting to the terminator gives
    // the same text.
    EXPECT_EQ (stringFromUTF16 (units, 3), juce::String ("hi"));
    EXPECT_EQ (stringFromUTF16 (units, -1), juce::String ("hi"));
    EXPECT_EQ (stringFromUTF16 (units + 1, 1), juce::String ("h"));
    EXPECT_EQ (stringFromUTF16 (units, 0), juce::String());
}
