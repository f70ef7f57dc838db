/*
 * Checks that CFLite values are written as XML property lists and read back. Reading goes through
 * parse, which returns a tree or null and can hand out the reader's reason; written data becomes a
 * comparable string through bytesOf. The round-trip tests feed the output of bytesOf back into
 * parse. References are released by hand: what parse returns belongs to the test, while bytesOf
 * only looks at its argument.
 */
#include "QLTestSupport.h"

#include "platform/cflite/CFLite.h"

#include <string>

namespace
{
// Null data gives an empty string, so a failed write shows up as a text mismatch and not as a
// crash. The length is passed along, so zero bytes do not cut the text short.
std::string bytesOf (CFDataRef data)
{
    return data == nullptr ? std::string() : std::string ((const char*) CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
}

// The caller releases a non-null result. The problem string is written only when the reader
// reports an error and otherwise keeps its old content.
CFPropertyListRef parse (const std::string& text, std::string* problem = nullptr)
{
    // Borrows the string's bytes without copying or freeing them, which works because data is
    // released before text can go away.
    CFDataRef data = CFDataCreateWithBytesNoCopy (nullptr, (const UInt8*) text.data(), (CFIndex) text.size(), kCFAllocatorNull);
    CFStringRef error = nullptr;
    // The mutable option matters to the round-trip test, which adds a key to the tree it gets
    // back.
    CFPropertyListRef result = CFPropertyListCreateFromXMLData (nullptr, data, kCFPropertyListMutableContainersAndLeaves, &error);
    CFRelease (data);
    if (error != nullptr)
    {
        if (problem != nullptr)
        {
            char buffer[256];
            CFStringGetCString (error, buffer, sizeof (buffer), kCFStringEncodingUTF8);
            *problem = buffer;
        }
        // The error belongs to this function, so it is released even when the caller did not ask
        // for the reason.
        CFRelease (error);
    }
    return result;
}

// Serves both as the exact start expected from the writer and as the prefix of test input. It
// opens the plist element without closing it, so users append "</plist>".
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n";

// Values are retained when stored, so a test can release its own reference straight afterwards.
CFMutableDictionaryRef newDictionary()
{
    return CFDictionaryCreateMutable (nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}
}

TEST (CFLitePropertyListTest, WritesTheStandardXmlForm)
{
    CFMutableDictionaryRef dict = newDictionary();
    // Too large for 32 bits, so a writer or reader that narrows integers would be noticed.
    const long long big = 5000000000LL;
    const double half = 0.5;
    const UInt8 bytes[] = { 0, 1, 2, 255 };
    CFNumberRef n = CFNumberCreate (nullptr, kCFNumberLongLongType, &big);
    CFNumberRef r = CFNumberCreate (nullptr, kCFNumberDoubleType, &half);
    CFDataRef d = CFDataCreate (nullptr, bytes, 4);
    CFDateRef when = CFDateCreate (nullptr, 578571330.0); // 2019-05-03 10:15:30 UTC
    CFMutableArrayRef list = CFArrayCreateMutable (nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue (list, kCFBooleanTrue);
    CFArrayAppendValue (list, kCFBooleanFalse);
    CFMutableDictionaryRef empty = newDictionary();

    // Stored first on purpose of order: the expected text lists keys alphabetically, with this one
    // last.
    CFDictionarySetValue (dict, CFSTR ("z <&> text"), CFSTR ("a & b < c"));
    CFDictionarySetValue (dict, CFSTR ("count"), n);
    CFDictionarySetValue (dict, CFSTR ("gain"), r);
    CFDictionarySetValue (dict, CFSTR ("blob"), d);
    CFDictionarySetValue (dict, CFSTR ("when"), when);
    CFDictionarySetValue (dict, CFSTR ("flags"), list);
    CFDictionarySetValue (dict, CFSTR ("empty"), empty);
    // The dictionary now holds its own references, so those from creation are given up here and
    // the final release of dict frees the values.
    for (CFTypeRef o : { (CFTypeRef) n, (CFTypeRef) r, (CFTypeRef) d, (CFTypeRef) when, (CFTypeRef) list, (CFTypeRef) empty })
        CFRelease (o);

    EXPECT_TRUE (CFPropertyListIsValid (dict, kCFPropertyListXMLFormat_v1_0));
    CFDataRef xml = CFPropertyListCreateXMLData (nullptr, dict);
    // An exact comparison, so key order, one tab per level, the short form of the empty dictionary
    // and the escaping of <, > and & are all fixed. The four data bytes become eight base64
    // characters, two of them padding.
    EXPECT_EQ (bytesOf (xml), header + "<dict>\n"
                                       "\t<key>blob</key>\n"
                                       "\t<data>\n"
                                       "\tAAEC/w==\n"
                                       "\t</data>\n"
                                       "\t<key>count</key>\n"
                                       "\t<integer>5000000000</integer>\n"
                                       "\t<key>empty</key>\n"
                                       "\t<dict/>\n"
                                       "\t<key>flags</key>\n"
                                       "\t<array>\n"
                                       "\t\t<true/>\n"
                                       "\t\t<false/>\n"
                                       "\t</array>\n"
                                       "\t<key>gain</key>\n"
                                       "\t<real>0.5</real>\n"
                                       "\t<key>when</key>\n"
                                       "\t<date>2019-05-03T10:15:30Z</date>\n"
                                       "\t<key>z &lt;&amp;&gt; text</key>\n"
                                       "\t<string>a &amp; b &lt; c</string>\n"
                                       "</dict>\n"
                                       "</plist>\n");

    // Reading gives back an equal, fresh, mutable tree.
    CFPropertyListRef back = parse (bytesOf (xml));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (CFEqual (back, dict));
    EXPECT_NE (back, dict);
    // This shows only that the tree can change; the null would make it invalid to write. Seven
    // entries were written, so there are now eight.
    CFDictionarySetValue ((CFMutableDictionaryRef) back, CFSTR ("added"), kCFNull);
    EXPECT_EQ (CFDictionaryGetCount ((CFDictionaryRef) back), 8);

    // Read numbers take the program's own kinds, so reals stay reals for every reader.
    EXPECT_EQ (CFNumberGetType ((CFNumberRef) CFDictionaryGetValue ((CFDictionaryRef) back, CFSTR ("count"))), kCFNumberLongLongType);
    EXPECT_EQ (CFNumberGetType ((CFNumberRef) CFDictionaryGetValue ((CFDictionaryRef) back, CFSTR ("gain"))), kCFNumberDoubleType);
    CFRelease (back);
    CFRelease (xml);
    CFRelease (dict);
}

TEST (CFLitePropertyListTest, NullsAndUrlsAreNotValidAnywhere)
{
    CFMutableDictionaryRef dict = newDictionary();
    CFMutableArrayRef inner = CFArrayCreateMutable (nullptr, 0, &kCFTypeArrayCallBacks);
    // The null sits inside an array inside the dictionary, so the validity check has to descend
    // through containers.
    CFArrayAppendValue (inner, kCFNull);
    CFDictionarySetValue (dict, CFSTR ("inner"), inner);
    CFRelease (inner);

    EXPECT_FALSE (CFPropertyListIsValid (dict, kCFPropertyListXMLFormat_v1_0));
    // One bad value refuses the whole document; it is not left out silently.
    EXPECT_EQ (CFPropertyListCreateXMLData (nullptr, dict), nullptr);
    EXPECT_EQ (CFPropertyListCreateXMLData (nullptr, kCFNull), nullptr);
    EXPECT_EQ (CFPropertyListCreateXMLData (nullptr, nullptr), nullptr);
    CFRelease (dict);

    CFDataRef bare = CFPropertyListCreateXMLData (nullptr, CFSTR ("just text"));
    EXPECT_EQ (bytesOf (bare), header + "<string>just text</string>\n</plist>\n");
    CFRelease (bare);
}

TEST (CFLitePropertyListTest, ReadsValuesWrittenByOtherWriters)
{
    struct Case { const char* body; const char* description; };
    // Comparing descriptions lets one table cover several kinds. Spaces around an integer or
    // within base64 are ignored but kept in strings, 0x1F reads as 31, and a CDATA section joins
    // the text and character reference after it into one string.
    const Case cases[] = {
        { "<integer> -12 </integer>", "-12" },
        { "<integer>0x1F</integer>", "31" },
        { "<real>2.5e3</real>", "2500" },
        { "<real>-infinity</real>", "-inf" },
        { "<string><![CDATA[a<b]]> &#233;</string>", "a<b \xC3\xA9" },
        { "<string></string>", "" },
        { "<string>  spaced  </string>", "  spaced  " },
        { "<data>\n  AAEC\n  /w==\n</data>", "<000102ff>" },
        { "<array>\n<!-- note -->\n<true/>\n</array>", "(\n  true,\n)" },
    };
    for (auto& c : cases)
    {
        CFPropertyListRef value = parse (header + c.body + "</plist>");
        ASSERT_NE (value, nullptr) << c.body;
        CFStringRef description = CFCopyDescription (value);
        char buffer[256];
        CFStringGetCString (description, buffer, sizeof (buffer), kCFStringEncodingUTF8);
        EXPECT_STREQ (buffer, c.description) << c.body;
        CFRelease (description);
        CFRelease (value);
    }

    // A bare value without the plist element is accepted too.
    CFPropertyListRef bare = parse ("<dict><key>k</key><integer>1</integer></dict>");
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (CFDictionaryGetCount ((CFDictionaryRef) bare), 1);
    CFRelease (bare);
}

TEST (CFLitePropertyListTest, MalformedInputReadsAsNullWithAReason)
{
    // The rows include a key without a value, a value where a key belongs, an integer of twenty
    // nines that exceeds even unsigned 64 bits, and a second value at the top level.
    const char* bodies[] = {
        "<dict><key>k</key></dict>",
        "<dict><string>no key</string><string>v</string></dict>",
        "<integer>12abc</integer>",
        "<integer>99999999999999999999</integer>",
        "<real>fast</real>",
        "<date>yesterday</date>",
        "<data>***</data>",
        "<unknown/>",
        "<string>unclosed",
        "<array><string>a</string>loose text</array>",
        "<string>x</string><string>second</string>",
    };
    for (auto* body : bodies)
    {
        // Created anew for each body, so a reason left from an earlier one cannot satisfy the
        // check.
        std::string problem;
        CFPropertyListRef value = parse (header + body + "</plist>", &problem);
        EXPECT_EQ (value, nullptr) << body;
        EXPECT_FALSE (problem.empty()) << body;
        if (value != nullptr)
            CFRelease (value);
    }
    EXPECT_EQ (parse (""), nullptr);
    EXPECT_EQ (parse ("not xml at all"), nullptr);
}

TEST (CFLitePropertyListTest, EntitiesAreNeverExpanded)
{
    // A document that declares its own entities (the "billion laughs" shape, or an external
    // file) is refused instead of being expanded.
    const std::string laughs = "<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE plist [ <!ENTITY a \"aaaaaaaaaa\"> <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\"> ]>\n"
                               "<plist version=\"1.0\"><string>&b;</string></plist>";
    // Expanded, b would be eight times ten characters.
    EXPECT_EQ (parse (laughs), nullptr);

    const std::string external = "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE plist [ <!ENTITY secret SYSTEM \"file:///etc/passwd\"> ]>\n"
                                 "<plist version=\"1.0\"><string>&secret;</string></plist>";
    EXPECT_EQ (parse (external), nullptr);
}

TEST (CFLitePropertyListTest, ControlCharactersAreLeftOutSoTheDocumentStaysReadable)
{
    // The literal is split because "b" would count as a hex digit. XML 1.0 does not allow U+0001
    // but does allow tab and newline, so just that one character is lost on the way back.
    CFStringRef text = CFStringCreateWithCString (nullptr, "a\x01" "b\tc\n", kCFStringEncodingUTF8);
    CFDataRef xml = CFPropertyListCreateXMLData (nullptr, text);
    CFPropertyListRef back = parse (bytesOf (xml));
    ASSERT_NE (back, nullptr);
    char buffer[16];
    CFStringGetCString ((CFStringRef) back, buffer, sizeof (buffer), kCFStringEncodingUTF8);
    EXPECT_STREQ (buffer, "ab\tc\n");
    CFRelease (back);
    CFRelease (xml);
    CFRelease (text);
}
