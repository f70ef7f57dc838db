/*
 * Pins down how a QLCFDictionary turns into JSON-like text, a juce::var, single typed values,
 * string pairs and a printed dump. The conversions differ in what they do with empty strings,
 * nulls, binary data and keys that start with an underscore, so a member left out by one may be
 * kept by another. Setters take the value first and the key second. As the dictionary has no fixed
 * order, text with more than one member is compared as a set or against both orders.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
/** The members of a "{...}" text, in any order (dictionary order is not fixed). */
std::set<juce::String> membersOf (const juce::String& text)
{
    EXPECT_TRUE (text.startsWith ("{") && text.endsWith ("}")) << text;
    auto inner = text.substring (1, text.length() - 1);
    std::set<juce::String> members;
    // The double quote is not among the quote characters given, so a comma inside a string value
    // would split it too; the texts passed in must not hold one.
    for (auto& m : juce::StringArray::fromTokens (inner, ",", "[]"))
        members.insert (m);
    return members;
}
}

TEST (QLCFDictionaryText, ToTextWritesNamedNonEmptyMembersWithEscapes)
{
    QLCFDictionary record;
    record.setString ("A/B", "Artist");
    record.setInt (1999, "Year");
    record.setInt (1, "_Dirty");
    record.setString ("", "Empty");
    record.setNull ("Nothing");
    record.setData (juce::MemoryBlock ("ab", 2), "Bytes");

    const auto text = record.toText();
    // Four of the six members are gone: the key with a leading underscore, the empty string, the
    // null and the data. The slash in the value is escaped.
    EXPECT_TRUE (text == "{\"Artist\" : \"A\\/B\",\"Year\" : 1999}" || text == "{\"Year\" : 1999,\"Artist\" : \"A\\/B\"}") << text;

    QLCFDictionary other;
    // The literal is broken after \x01 and \x85 because a hex escape takes all hex digits that
    // follow, and "d" and "e" are such digits.
    other.setString (juce::String::fromUTF8 ("q\"b\\s\nr\r\x01" "d\xc2\x85" "e"), "Track Title");
    other.setDouble (2.5, "Gain");
    other.setDouble (0.1, "Tenth");
    other.setInt64 (1234567890123LL, "Big");
    other.setBool (false, "Flag");
    other.setString ("x", " ");
    // The control characters 0x01 and U+0085 vanish, while the newline and the carriage return are
    // escaped. Spaces are taken out of keys, so the key " " has no name left and its member is
    // missing here. 0.1 is written with 17 significant digits, enough to read the same double
    // back.
    EXPECT_EQ (membersOf (other.toText()), (std::set<juce::String> {
        "\"TrackTitle\" : \"q\\\"b\\\\s\\nr\\rde\"", "\"Gain\" : 2.5", "\"Tenth\" : 0.10000000000000001",
        "\"Big\" : 1234567890123", "\"Flag\" : false" }));

    EXPECT_EQ (QLCFDictionary().toText(), "{}");
}

TEST (QLCFDictionaryText, ArraysKeepCommasOfNullsAfterTheFirstWrittenElement)
{
    const auto arrayText = [] (std::initializer_list<int> items)   // 0 stands for null
    {
        QLCFArray array;
        for (int item : items)
        {
            if (item == 0)
            {
                array.append (kCFNull);
                continue;
            }
            CFNumberRef n = CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &item);
            array.append (n);
            // The array keeps its own reference, so the one from CFNumberCreate has to be given up
            // here.
            CFRelease (n);
        }
        QLCFDictionary record;
        record.setArray (array, "A");
        return record.toText();
    };

    // A null writes no text of its own, but its comma stays once an element has been written. A
    // null in front leaves no comma either, as the next line shows.
    EXPECT_EQ (arrayText ({ 1, 0, 2 }), "{\"A\" : [1,,2]}");
    EXPECT_EQ (arrayText ({ 0, 1 }), "{\"A\" : [1]}");
    EXPECT_EQ (arrayText ({}), "{\"A\" : []}");
}

TEST (QLCFDictionaryText, ToVarDropsNullsAndEmptiesAndKeepsWholeNumbersWhole)
{
    QLCFArray list;
    list.appendString ("x");
    list.appendString ("");
    list.append (kCFNull);

    QLCFDictionary inner;
    inner.setInt (5, "five");

    QLCFDictionary record;
    record.setInt (5, "n");
    record.setInt64 (820338378, "date");
    record.setDouble (2.5, "seconds");
    record.setDouble (48000.0, "rate");
    record.setString ("", "empty");
    record.setNull ("null");
    record.setData (juce::MemoryBlock ("abc", 3), "data");
    record.setBool (true, "flag");
    record.setArray (list, "list");
    record.setDictionary (inner, "inner");
    record.setString ("kept", "_private");

    const auto v = record.toVar();
    ASSERT_TRUE (v.isObject());
    // Set as an int but given as a 64-bit number, so a check with isInt() would fail.
    EXPECT_TRUE (v["n"].isInt64());
    EXPECT_EQ ((juce::int64) v["n"], 5);
    EXPECT_TRUE (v["date"].isInt64());
    EXPECT_EQ ((juce::int64) v["date"], 820338378);
    EXPECT_TRUE (v["seconds"].isDouble());
    EXPECT_EQ ((double) v["seconds"], 2.5);
    EXPECT_TRUE (v["rate"].isInt64());    // a whole real number is given as a whole number
    EXPECT_EQ ((juce::int64) v["rate"], 48000);
    EXPECT_FALSE (v.hasProperty ("empty"));
    EXPECT_FALSE (v.hasProperty ("null"));
    // Data comes out as Base64 here, whereas getVar gives text or hex.
    EXPECT_EQ (v["data"].toString(), "YWJj");
    EXPECT_TRUE (v["flag"].isBool());
    // Of the three elements appended, the empty string and the null are dropped.
    EXPECT_EQ (v["list"].size(), 1);
    EXPECT_TRUE (v["inner"]["five"].isInt64());
    // toText leaves out keys with a leading underscore, but toVar keeps them.
    EXPECT_EQ (v["_private"].toString(), "kept");
}

TEST (QLCFDictionaryText, GetVarTypesEachKind)
{
    QLCFDictionary record;
    record.setInt (7, "int");
    record.setDouble (0.5, "double");
    record.setString ("", "empty");
    record.setData (juce::MemoryBlock ("\x00\xff", 2), "binary");
    record.setData (juce::MemoryBlock ("ok", 2), "text");
    record.setNull ("null");
    record.setBool (true, "flag");
    record.setArray (QLCFArray(), "array");

    EXPECT_TRUE (record.getVar ("int", {}).isInt64());
    EXPECT_TRUE (record.getVar ("double", {}).isDouble());
    // The default of 3 shows which cases count as missing: a stored empty string comes back as a
    // string and a stored null as void, while an absent key and an array both give the default.
    EXPECT_TRUE (record.getVar ("empty", 3).isString());
    // Bytes that are not text become hex digits, and bytes that are text are given as that text.
    EXPECT_EQ (record.getVar ("binary", {}).toString(), "00ff");
    EXPECT_EQ (record.getVar ("text", {}).toString(), "ok");
    EXPECT_TRUE (record.getVar ("null", 3).isVoid());
    EXPECT_TRUE (record.getVar ("flag", {}).isBool());
    EXPECT_EQ ((int) record.getVar ("absent", 3), 3);
    EXPECT_EQ ((int) record.getVar ("array", 3), 3);
}

TEST (QLCFDictionaryText, StringPairsIncludeEmptyKeyAndIgnoreCase)
{
    QLCFDictionary record;
    record.setString ("root", "");
    record.setInt (2, "Count");
    record.setString ("", "Blank");
    record.setNull ("Null");

    const auto pairs = record.toStringPairArray();
    // The empty string and the null are left out, but a member whose key is empty stays. Numbers
    // become text.
    EXPECT_EQ (pairs.size(), 2);
    EXPECT_EQ (pairs[""], "root");
    EXPECT_EQ (pairs["count"], "2");
}

TEST (QLCFDictionaryText, DumpPrintsPictureAsHasArtwork)
{
    QLCFDictionary record;
    record.setData (juce::MemoryBlock ("\x89PNG", 4), "Picture");
    record.setString ("Rain", "Title");

    testing::internal::CaptureStderr();
    record.dump();
    // Capturing ends before the checks, so that their own failure messages are not swallowed.
    const auto printed = testing::internal::GetCapturedStderr();

    EXPECT_NE (printed.find ("Picture                          = has artwork"), std::string::npos) << printed;
    EXPECT_NE (printed.find ("Title                            = Rain"), std::string::npos) << printed;
    // The picture's bytes must not reach the terminal, only the note that there is one.
    EXPECT_EQ (printed.find ("PNG"), std::string::npos);
}
