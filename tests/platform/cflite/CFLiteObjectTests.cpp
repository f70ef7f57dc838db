/*
 * Exercises the CFLite object functions for reference counts, strings, numbers, data, containers,
 * dates, formatters and URLs. The tests share no objects and can run in any order. Results of
 * Create and Copy calls are either handed to Owned, which releases them when the scope ends, or
 * released by hand where the test needs a mutable reference or counts references itself. Results
 * of Get calls are borrowed and must not be released. Text is mostly checked by turning it into a
 * std::string through cString, so a mismatch prints readable text instead of pointers.
 */
#include "QLTestSupport.h"

#include "platform/cflite/CFLite.h"

#include <string>

namespace
{
/** Releases on scope exit. */
struct Owned
{
    // Takes over the caller's reference without retaining, so it suits results of Create and Copy
    // calls. A borrowed Get result put here would be released once too often.
    explicit Owned (CFTypeRef object) : cf (object) {}
    // Creators return null when they refuse their input, and a failed ASSERT leaves the test early
    // with that null still held here.
    ~Owned() { if (cf != nullptr) CFRelease (cf); }
    // A copy would release the same single reference a second time.
    Owned (const Owned&) = delete;
    Owned& operator= (const Owned&) = delete;
    // A static_cast cannot remove const, which is why the tests use a C cast on cf where they need
    // a mutable reference.
    template <typename T> T as() const { return static_cast<T> (cf); }
    CFTypeRef cf;
};

// The caller owns the result, which is null when the bytes are not valid UTF-8.
CFStringRef utf8 (const char* text)
{
    return CFStringCreateWithCString (nullptr, text, kCFStringEncodingUTF8);
}

// Holds up to 255 bytes plus the terminator. A longer text comes back as "<failed>", which keeps a
// failed conversion apart from an empty string.
std::string cString (CFStringRef s)
{
    char buffer[256];
    return CFStringGetCString (s, buffer, sizeof (buffer), kCFStringEncodingUTF8) ? buffer : "<failed>";
}
}

TEST (CFLiteTest, EveryKindHasItsOwnTypeId)
{
    const CFTypeID ids[] = { CFStringGetTypeID(), CFDataGetTypeID(), CFNumberGetTypeID(), CFBooleanGetTypeID(),
                             CFDateGetTypeID(), CFArrayGetTypeID(), CFDictionaryGetTypeID(), CFNullGetTypeID(),
                             CFURLGetTypeID() };
    // Starting j at i + 1 compares each pair once, 36 pairs for the nine ids, and never an id with
    // itself.
    for (size_t i = 0; i < std::size (ids); ++i)
        for (size_t j = i + 1; j < std::size (ids); ++j)
            EXPECT_NE (ids[i], ids[j]);

    Owned s (utf8 ("x"));
    EXPECT_EQ (CFGetTypeID (s.cf), CFStringGetTypeID());
    EXPECT_EQ (CFGetTypeID (kCFNull), CFNullGetTypeID());
    EXPECT_EQ (CFGetTypeID (kCFBooleanTrue), CFBooleanGetTypeID());

    Owned name (CFCopyTypeIDDescription (CFNumberGetTypeID()));
    EXPECT_EQ (cString (name.as<CFStringRef>()), "CFNumber");
}

TEST (CFLiteTest, RetainAndReleaseCountReferences)
{
    // A plain pointer, because this test balances the count by hand: 1 after creation, 2 after
    // CFRetain, 3 while the array holds it, and back to 2 when the array goes.
    CFStringRef s = utf8 ("counted");
    EXPECT_EQ (CFGetRetainCount (s), 1);
    CFRetain (s);
    EXPECT_EQ (CFGetRetainCount (s), 2);

    // These callbacks make the array retain what is appended and release it when the array is
    // freed. A capacity of 0 sets no limit.
    CFMutableArrayRef array = CFArrayCreateMutable (nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue (array, s);
    EXPECT_EQ (CFGetRetainCount (s), 3);
    CFRelease (array);
    EXPECT_EQ (CFGetRetainCount (s), 2);
    // One release answers CFRetain and the other the creation, so s must not be used after the
    // second.
    CFRelease (s);
    CFRelease (s);

    // Singletons ignore counting and are never freed.
    CFRelease (kCFNull);
    CFRelease (kCFBooleanTrue);
    EXPECT_EQ (CFGetTypeID (kCFNull), CFNullGetTypeID());
    EXPECT_TRUE (CFBooleanGetValue (kCFBooleanTrue));
    EXPECT_FALSE (CFBooleanGetValue (kCFBooleanFalse));
}

TEST (CFLiteTest, StringsFromUtf8RefuseInvalidBytesAndCountUtf16Units)
{
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The refusal gives null, so
    // there is nothing to release.
    EXPECT_EQ (utf8 ("\xC3\x28"), nullptr);
    EXPECT_EQ (utf8 ("\xED\xA0\x80"), nullptr); // an encoded surrogate
    EXPECT_EQ (utf8 ("\xC0\xAF"), nullptr);     // overlong

    struct Case { const char* text; CFIndex units; };
    // Length counts UTF-16 units, not bytes or characters: the two bytes C3 A9 make one unit,
    // while the four bytes of the last case lie above U+FFFF and need a surrogate pair, two units.
    const Case cases[] = { { "", 0 }, { "abc", 3 }, { "\xC3\xA9", 1 }, { "\xF0\x9F\x8E\xB5", 2 } };
    for (auto& c : cases)
    {
        Owned s (utf8 (c.text));
        ASSERT_NE (s.cf, nullptr) << c.text;
        EXPECT_EQ (CFStringGetLength (s.as<CFStringRef>()), c.units) << c.text;
        EXPECT_EQ (cString (s.as<CFStringRef>()), c.text);
    }

    // In Latin-1 the byte E9 is a whole character, which takes two bytes in UTF-8, so three bytes
    // in become five out.
    Owned latin (CFStringCreateWithBytes (nullptr, (const UInt8*) "\xE9t\xE9", 3, kCFStringEncodingISOLatin1, false));
    EXPECT_EQ (cString (latin.as<CFStringRef>()), "\xC3\xA9t\xC3\xA9");
    // Eight bytes are ample for three characters, so this failure comes from the accented letter
    // having no ASCII form and not from the size.
    char ascii[8];
    EXPECT_FALSE (CFStringGetCString (latin.as<CFStringRef>(), ascii, sizeof (ascii), kCFStringEncodingASCII));
    // The UTF-8 text needs five bytes and a terminator. Too small a buffer has to report failure,
    // not success with a shortened text.
    char tiny[3];
    EXPECT_FALSE (CFStringGetCString (latin.as<CFStringRef>(), tiny, sizeof (tiny), kCFStringEncodingUTF8));
}

TEST (CFLiteTest, StringEditingComparisonAndCase)
{
    CFMutableStringRef s = CFStringCreateMutable (nullptr, 0);
    CFStringAppend (s, CFSTR ("hello "));
    CFStringAppendCString (s, "wORLD of sound", kCFStringEncodingUTF8);
    // Capitalising also lowers the letters after the first: "wORLD" becomes "World", not "WORLD".
    CFStringCapitalize (s, nullptr);
    EXPECT_EQ (cString (s), "Hello World Of Sound");
    CFStringUppercase (s, nullptr);
    EXPECT_EQ (cString (s), "HELLO WORLD OF SOUND");
    CFRelease (s);

    // The literal is split because the "e" would otherwise be read as another digit of the hex
    // escape. Upper-casing turns the sharp s into "SS", so the text grows from six units to seven
    // in place.
    Owned sharp (CFStringCreateMutableCopy (nullptr, 0, CFSTR ("stra\xC3\x9F" "e")));
    CFStringUppercase ((CFMutableStringRef) sharp.cf, nullptr);
    EXPECT_EQ (cString (sharp.as<CFStringRef>()), "STRASSE");

    // A copy of a string that cannot change is that string; a copy of one that can keeps the
    // text it was made with, and cannot change itself.
    Owned fixed (utf8 ("take 1")), fixedCopy (CFStringCreateCopy (nullptr, fixed.as<CFStringRef>()));
    // Compares pointers, not text. Both Owned objects release this one string, so the copy has to
    // count as a reference of its own.
    EXPECT_EQ (fixedCopy.cf, fixed.cf);
    // The cast satisfies the compiler but does not make the string mutable: both edits must leave
    // the text as it was.
    CFStringAppend ((CFMutableStringRef) fixed.cf, CFSTR (" changed"));
    CFStringUppercase ((CFMutableStringRef) fixed.cf, nullptr);
    EXPECT_EQ (cString (fixed.as<CFStringRef>()), "take 1");
    Owned changing (CFStringCreateMutableCopy (nullptr, 0, CFSTR ("take")));
    Owned changingCopy (CFStringCreateCopy (nullptr, changing.as<CFStringRef>()));
    EXPECT_NE (changingCopy.cf, changing.cf);
    // Both sides are edited after the copy was made. The original becomes "take 2", while its copy
    // ignores " 3" and stays "take".
    CFStringAppend ((CFMutableStringRef) changing.cf, CFSTR (" 2"));
    CFStringAppend ((CFMutableStringRef) changingCopy.cf, CFSTR (" 3"));
    EXPECT_EQ (cString (changing.as<CFStringRef>()), "take 2");
    EXPECT_EQ (cString (changingCopy.as<CFStringRef>()), "take");

    Owned a (utf8 ("abc")), b (utf8 ("abd")), upper (utf8 ("ABC"));
    EXPECT_EQ (CFStringCompare (a.as<CFStringRef>(), CFSTR ("abc"), 0), kCFCompareEqualTo);
    EXPECT_EQ (CFStringCompare (a.as<CFStringRef>(), b.as<CFStringRef>(), 0), kCFCompareLessThan);
    // Only inequality is checked here, so the test does not fix which case sorts first.
    EXPECT_NE (CFStringCompare (a.as<CFStringRef>(), upper.as<CFStringRef>(), 0), kCFCompareEqualTo);
    EXPECT_EQ (CFStringCompare (a.as<CFStringRef>(), upper.as<CFStringRef>(), kCFCompareCaseInsensitive), kCFCompareEqualTo);
    // Compares pointers: equal literals must give one constant object. The dictionary test relies
    // on this when it compares stored values with CFSTR directly.
    EXPECT_EQ (CFSTR ("same"), CFSTR ("same"));

    // Variable arguments are not converted to match the format, so 9LL has to be a long long for
    // %lld, and %@ needs a CF object.
    Owned formatted (CFStringCreateWithFormat (nullptr, nullptr, CFSTR ("%d-%s-%@-%.2f-%lld%%"), 7, "c", CFSTR ("obj"), 0.5, 9LL));
    EXPECT_EQ (cString (formatted.as<CFStringRef>()), "7-c-obj-0.50-9%");
}

TEST (CFLiteTest, NumbersRememberTheirKindAndConvertByTruncation)
{
    const int i = 42;
    // The value 1099511627776 does not fit in 32 bits, which the failing conversion to int below
    // depends on.
    const long long ll = 1LL << 40;
    const float f = 2.75f;
    const double d = -3.9;
    const signed char c = 1;
    Owned ni (CFNumberCreate (nullptr, kCFNumberIntType, &i));
    Owned nll (CFNumberCreate (nullptr, kCFNumberLongLongType, &ll));
    Owned nf (CFNumberCreate (nullptr, kCFNumberFloatType, &f));
    Owned nd (CFNumberCreate (nullptr, kCFNumberDoubleType, &d));
    Owned nc (CFNumberCreate (nullptr, kCFNumberCharType, &c));

    EXPECT_EQ (CFNumberGetType (ni.as<CFNumberRef>()), kCFNumberIntType);
    EXPECT_EQ (CFNumberGetType (nll.as<CFNumberRef>()), kCFNumberLongLongType);
    EXPECT_EQ (CFNumberGetType (nf.as<CFNumberRef>()), kCFNumberFloatType);
    EXPECT_EQ (CFNumberGetType (nd.as<CFNumberRef>()), kCFNumberDoubleType);
    EXPECT_EQ (CFNumberGetType (nc.as<CFNumberRef>()), kCFNumberCharType);

    int asInt = 0;
    // Conversion cuts towards zero: -3.9 gives -3, where rounding down would give -4, and 2.75
    // gives 2, where rounding to nearest would give 3.
    EXPECT_TRUE (CFNumberGetValue (nd.as<CFNumberRef>(), kCFNumberIntType, &asInt));
    EXPECT_EQ (asInt, -3);
    EXPECT_TRUE (CFNumberGetValue (nf.as<CFNumberRef>(), kCFNumberIntType, &asInt));
    EXPECT_EQ (asInt, 2);
    // A value out of range returns false but still writes the nearest limit, so the output alone
    // does not tell a caller that the conversion failed.
    EXPECT_FALSE (CFNumberGetValue (nll.as<CFNumberRef>(), kCFNumberIntType, &asInt));
    EXPECT_EQ (asInt, INT32_MAX);

    double asDouble = 0;
    EXPECT_TRUE (CFNumberGetValue (ni.as<CFNumberRef>(), kCFNumberDoubleType, &asDouble));
    EXPECT_EQ (asDouble, 42.0);
    long long asLong = 0;
    EXPECT_TRUE (CFNumberGetValue (nll.as<CFNumberRef>(), kCFNumberSInt64Type, &asLong));
    EXPECT_EQ (asLong, ll);

    // Equal values are equal whatever their kinds.
    const double fortyTwo = 42.0;
    Owned other (CFNumberCreate (nullptr, kCFNumberDoubleType, &fortyTwo));
    EXPECT_TRUE (CFEqual (ni.cf, other.cf));
    // Objects that compare equal must hash alike, or a lookup with the int 42 could miss an entry
    // stored under the double 42.0.
    EXPECT_EQ (CFHash (ni.cf), CFHash (other.cf));
    // An unknown kind gives null, so nothing is left to release.
    EXPECT_EQ (CFNumberCreate (nullptr, (CFNumberType) 99, &i), nullptr);
}

TEST (CFLiteTest, DataCopiesOrBorrowsBytes)
{
    UInt8 bytes[] = { 1, 2, 3 };
    Owned copy (CFDataCreate (nullptr, bytes, 3));
    // kCFAllocatorNull as deallocator keeps the object from freeing the array, which lives on the
    // stack. The array is declared first and therefore outlives the object that borrows it.
    Owned borrowed (CFDataCreateWithBytesNoCopy (nullptr, bytes, 3, kCFAllocatorNull));
    // Changed after both objects exist: the copy still starts with 1, while the borrowed data now
    // starts with 9, so the two compare unequal.
    bytes[0] = 9;

    EXPECT_EQ (CFDataGetLength (copy.as<CFDataRef>()), 3);
    EXPECT_EQ (CFDataGetBytePtr (copy.as<CFDataRef>())[0], 1);
    EXPECT_EQ (CFDataGetBytePtr (borrowed.as<CFDataRef>()), bytes);
    EXPECT_FALSE (CFEqual (copy.cf, borrowed.cf));

    // A null pointer is accepted because the length is 0, and the result is an empty object, not
    // null.
    Owned empty (CFDataCreate (nullptr, nullptr, 0));
    EXPECT_EQ (CFDataGetLength (empty.as<CFDataRef>()), 0);
}

TEST (CFLiteTest, ArraysRetainElementsAndIgnoreBadIndexes)
{
    CFMutableArrayRef array = CFArrayCreateMutable (nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue (array, CFSTR ("a"));
    // Appending a null pointer adds nothing, whereas kCFNull is a real object and takes a slot, so
    // the count is 2 and not 3.
    CFArrayAppendValue (array, nullptr);
    CFArrayAppendValue (array, kCFNull);
    EXPECT_EQ (CFArrayGetCount (array), 2);
    EXPECT_EQ (CFArrayGetValueAtIndex (array, 2), nullptr);
    EXPECT_EQ (CFArrayGetValueAtIndex (array, -1), nullptr);

    // The copy has its own list: removing "a" moves kCFNull to its index 0 and leaves both
    // elements in the original.
    CFMutableArrayRef copy = CFArrayCreateMutableCopy (nullptr, 0, array);
    CFArrayRemoveValueAtIndex (copy, 0);
    EXPECT_EQ (CFArrayGetCount (array), 2);
    EXPECT_EQ (CFArrayGetValueAtIndex (copy, 0), kCFNull);
    // CFRangeMake takes a start and a length, not an end index.
    EXPECT_TRUE (CFArrayContainsValue (array, CFRangeMake (0, 2), CFSTR ("a")));
    CFRelease (copy);
    CFRelease (array);
}

TEST (CFLiteTest, DictionariesCopyStringKeysAndCompareThemByValue)
{
    // The key callbacks copy string keys, so a later edit of the caller's mutable key cannot alter
    // the stored one. Values are retained, not copied.
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable (nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    CFMutableStringRef key = CFStringCreateMutableCopy (nullptr, 0, CFSTR ("title"));
    CFDictionaryAddValue (dict, key, CFSTR ("first"));
    // The caller's key now reads "titlechanged", while the entry is still found under "title".
    CFStringAppend (key, CFSTR ("changed"));

    Owned lookup (utf8 ("title"));
    EXPECT_EQ (CFDictionaryGetValue (dict, lookup.cf), CFSTR ("first"));
    EXPECT_FALSE (CFDictionaryContainsKey (dict, key));
    CFRelease (key);

    // Add leaves an existing entry alone, Replace acts only on an existing one, and Set does
    // either. That leaves "title", "b" and "c", three entries.
    CFDictionaryAddValue (dict, CFSTR ("title"), CFSTR ("ignored"));
    EXPECT_EQ (CFDictionaryGetValue (dict, CFSTR ("title")), CFSTR ("first"));
    CFDictionaryReplaceValue (dict, CFSTR ("absent"), CFSTR ("ignored"));
    EXPECT_FALSE (CFDictionaryContainsKey (dict, CFSTR ("absent")));
    CFDictionaryReplaceValue (dict, CFSTR ("title"), CFSTR ("second"));
    CFDictionarySetValue (dict, CFSTR ("b"), kCFNull);
    CFDictionarySetValue (dict, CFSTR ("c"), kCFBooleanTrue);
    EXPECT_EQ (CFDictionaryGetCount (dict), 3);

    // Removing from the middle keeps every other entry reachable.
    CFDictionaryRemoveValue (dict, CFSTR ("b"));
    EXPECT_EQ (CFDictionaryGetValue (dict, CFSTR ("c")), kCFBooleanTrue);
    EXPECT_EQ (CFDictionaryGetValue (dict, CFSTR ("title")), CFSTR ("second"));
    // Two slots are just enough once "b" is gone; the call is not told the size. The check accepts
    // either order of keys.
    const void* keys[2] = {};
    CFDictionaryGetKeysAndValues (dict, keys, nullptr);
    EXPECT_TRUE (CFEqual (keys[0], CFSTR ("title")) || CFEqual (keys[1], CFSTR ("title")));

    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy (nullptr, 0, dict);
    EXPECT_TRUE (CFEqual (copy, dict));
    // Same keys and same count, but one differing value is enough to make the dictionaries
    // unequal.
    CFDictionarySetValue (copy, CFSTR ("c"), kCFBooleanFalse);
    EXPECT_FALSE (CFEqual (copy, dict));
    CFRelease (copy);
    CFRelease (dict);
}

TEST (CFLiteTest, DatesAndGregorianFields)
{
    // Absolute time counts seconds from 1 January 2001, 00:00 UTC, and a null zone means UTC.
    const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate (0.0, nullptr);
    EXPECT_EQ (g.year, 2001);
    EXPECT_EQ (g.month, 1);
    EXPECT_EQ (g.day, 1);

    struct Case { int y, mo, d, h, mi; double s; };
    // The rows cover a fraction of a second, a date before 1970 and the century rule: 2000 and
    // 3600 divide by 400 and have a 29 February, 3500 does not.
    const Case cases[] = { { 2019, 5, 3, 10, 20, 30.5 }, { 1969, 12, 31, 23, 59, 59 }, { 3600, 2, 29, 0, 0, 0 }, { 3500, 3, 1, 0, 0, 0 },
                           { 2000, 2, 29, 12, 0, 0 } };
    for (auto& c : cases)
    {
        CFGregorianDate in { c.y, (SInt8) c.mo, (SInt8) c.d, (SInt8) c.h, (SInt8) c.mi, c.s };
        // An error made alike in both directions would cancel out here, so the fixed check of time
        // 0.0 above is needed too.
        const CFGregorianDate out = CFAbsoluteTimeGetGregorianDate (CFGregorianDateGetAbsoluteTime (in, nullptr), nullptr);
        EXPECT_EQ (out.year, c.y);
        EXPECT_EQ (out.month, c.mo);
        EXPECT_EQ (out.day, c.d);
        EXPECT_EQ (out.hour, c.h);
        EXPECT_EQ (out.minute, c.mi);
        EXPECT_DOUBLE_EQ (out.second, c.s);
    }

    // Must stand before CFTimeZoneCopyDefault, which is expected to pick up Berlin.
    qltest::ScopedTimeZone zone ("Europe/Berlin");
    Owned berlin (CFTimeZoneCopyDefault());
    EXPECT_EQ (CFTimeZoneGetSecondsFromGMT (berlin.as<CFTimeZoneRef>(), 0.0), 3600.0);
    // 180 days after 1 January 2001 is 30 June, when summer time adds a second hour.
    EXPECT_EQ (CFTimeZoneGetSecondsFromGMT (berlin.as<CFTimeZoneRef>(), 6 * 30 * 86400.0), 7200.0);
    EXPECT_EQ (CFAbsoluteTimeGetGregorianDate (0.0, berlin.as<CFTimeZoneRef>()).hour, 1);

    // Summer time of 2019 began at 01:00 UTC on 31 March and ended at 01:00 UTC on 27 October.
    const CFAbsoluteTime newYear2019 = 567993600.0, springChange = 575686800.0, autumnChange = 593830800.0;
    EXPECT_EQ (CFTimeZoneGetNextDaylightSavingTimeTransition (berlin.as<CFTimeZoneRef>(), newYear2019), springChange);
    // Asked at the very moment of a change, the function gives the following one, so feeding each
    // result back in moves forward.
    EXPECT_EQ (CFTimeZoneGetNextDaylightSavingTimeTransition (berlin.as<CFTimeZoneRef>(), springChange), autumnChange);
    Owned utc (CFTimeZoneCreateWithName (nullptr, CFSTR ("UTC"), false));
    // UTC has no changes, which is reported as 0.0.
    EXPECT_EQ (CFTimeZoneGetNextDaylightSavingTimeTransition (utc.as<CFTimeZoneRef>(), newYear2019), 0.0);
}

TEST (CFLiteTest, NumberFormattersWriteTheConfiguredSeparators)
{
    CFLocaleRef german = CFLocaleCreate (nullptr, CFSTR ("de_DE"));
    CFNumberFormatterRef formatter = CFNumberFormatterCreate (nullptr, german, kCFNumberFormatterDecimalStyle);
    // Released before any formatting, so the formatter must keep for itself whatever it needs from
    // the locale.
    CFRelease (german);

    const double value = 1234567.891234567;
    Owned localised (CFNumberFormatterCreateStringWithValue (nullptr, formatter, kCFNumberDoubleType, &value));
    // The decimal style stops at three fraction digits unless told otherwise.
    EXPECT_EQ (cString (localised.as<CFStringRef>()), "1.234.567,891");

    CFNumberFormatterSetProperty (formatter, kCFNumberFormatterDecimalSeparator, CFSTR ("."));
    CFNumberFormatterSetProperty (formatter, kCFNumberFormatterGroupingSeparator, CFSTR (""));
    const int six = 6;
    Owned digits (CFNumberCreate (nullptr, kCFNumberIntType, &six));
    // The limit is passed as a CFNumber object, not a plain int. With six digits .891234567 rounds
    // up to .891235.
    CFNumberFormatterSetProperty (formatter, kCFNumberFormatterMaxFractionDigits, digits.cf);
    Owned plain (CFNumberFormatterCreateStringWithValue (nullptr, formatter, kCFNumberDoubleType, &value));
    EXPECT_EQ (cString (plain.as<CFStringRef>()), "1234567.891235");
    CFRelease (formatter);
}

TEST (CFLiteTest, DateFormattersParseWholeTextsOnly)
{
    // The pattern holds no zone, so the default zone decides which moment a date means: midnight
    // UTC on 2 January 2001 is 86400 seconds.
    qltest::ScopedTimeZone zone ("UTC");
    CFDateFormatterRef formatter = CFDateFormatterCreate (nullptr, nullptr, kCFDateFormatterShortStyle, kCFDateFormatterShortStyle);
    // The pattern replaces the short styles given at creation.
    CFDateFormatterSetFormat (formatter, CFSTR ("yyyy-MM-dd"));
    EXPECT_EQ (cString (CFDateFormatterGetFormat (formatter)), "yyyy-MM-dd");

    Owned good (CFDateFormatterCreateDateFromString (nullptr, formatter, CFSTR ("2001-01-02"), nullptr));
    ASSERT_NE (good.cf, nullptr);
    EXPECT_EQ (CFDateGetAbsoluteTime (good.as<CFDateRef>()), 86400.0);
    // Without a range the whole text has to match. Month 13 is refused as well and does not roll
    // over into the next year.
    EXPECT_EQ (CFDateFormatterCreateDateFromString (nullptr, formatter, CFSTR ("2001-01-02 trailing"), nullptr), nullptr);
    EXPECT_EQ (CFDateFormatterCreateDateFromString (nullptr, formatter, CFSTR ("2001-13-02"), nullptr), nullptr);

    // The range works both ways: going in it covers the 19 units to look at, coming out its length
    // is the 10 units the date took up.
    CFRange range = CFRangeMake (0, 19);
    Owned prefix (CFDateFormatterCreateDateFromString (nullptr, formatter, CFSTR ("2001-01-02 trailing"), &range));
    EXPECT_NE (prefix.cf, nullptr);
    EXPECT_EQ (range.length, 10);

    Owned text (CFDateFormatterCreateStringWithDate (nullptr, formatter, good.as<CFDateRef>()));
    EXPECT_EQ (cString (text.as<CFStringRef>()), "2001-01-02");
    CFRelease (formatter);
}

TEST (CFLiteTest, UrlsKeepWebAddressesAndFilePaths)
{
    Owned web (CFURLCreateWithString (nullptr, CFSTR ("http://example.com/a%20b?q=1"), nullptr));
    ASSERT_NE (web.cf, nullptr);
    EXPECT_EQ (cString (CFURLGetString (web.as<CFURLRef>())), "http://example.com/a%20b?q=1");
    // A web address has no file system path, so the result is null.
    EXPECT_EQ (CFURLCopyFileSystemPath (web.as<CFURLRef>(), kCFURLPOSIXPathStyle), nullptr);
    // A raw space is refused and not escaped, so callers have to escape the text first.
    EXPECT_EQ (CFURLCreateWithString (nullptr, CFSTR ("http://example.com/a b"), nullptr), nullptr);

    struct Case { const char* path; CFURLPathStyle style; const char* url; const char* windows; const char* posix; };
    // In the first row the drive becomes the first path segment, hence "/C:" in the POSIX form. In
    // the third the server becomes the URL's host, which the Windows form restores and the POSIX
    // form drops, and # is escaped because it would otherwise start a fragment. A relative path
    // gets no scheme.
    const Case cases[] = {
        { "C:\\Sounds\\big bang.wav", kCFURLWindowsPathStyle, "file:///C:/Sounds/big%20bang.wav", "C:\\Sounds\\big bang.wav", "/C:/Sounds/big bang.wav" },
        { "/Users/me/caf\xC3\xA9.aif", kCFURLPOSIXPathStyle, "file:///Users/me/caf%C3%A9.aif", "\\Users\\me\\caf\xC3\xA9.aif", "/Users/me/caf\xC3\xA9.aif" },
        { "\\\\server\\share\\x#1.wav", kCFURLWindowsPathStyle, "file://server/share/x%231.wav", "\\\\server\\share\\x#1.wav", "/share/x#1.wav" },
        { "relative\\dir", kCFURLWindowsPathStyle, "relative/dir", "relative\\dir", "relative/dir" },
    };
    for (auto& c : cases)
    {
        Owned path (utf8 (c.path));
        Owned url (CFURLCreateWithFileSystemPath (nullptr, path.as<CFStringRef>(), c.style, false));
        EXPECT_EQ (cString (CFURLGetString (url.as<CFURLRef>())), c.url);
        Owned windows (CFURLCopyFileSystemPath (url.as<CFURLRef>(), kCFURLWindowsPathStyle));
        EXPECT_EQ (cString (windows.as<CFStringRef>()), c.windows);
        Owned posix (CFURLCopyFileSystemPath (url.as<CFURLRef>(), kCFURLPOSIXPathStyle));
        EXPECT_EQ (cString (posix.as<CFStringRef>()), c.posix);
    }

    // Only characters not allowed in a URL are escaped, the accented letter as its two UTF-8
    // bytes. The % stays, so text that is already escaped is not escaped twice.
    Owned escaped (CFURLCreateStringByAddingPercentEscapes (nullptr, CFSTR ("http://h/a b\"<\xC3\xA9>?x=1&y=%"), nullptr,
                                                            nullptr, kCFStringEncodingUTF8));
    EXPECT_EQ (cString (escaped.as<CFStringRef>()), "http://h/a%20b%22%3C%C3%A9%3E?x=1&y=%");
    // The third argument lists characters to leave alone, here the space, and the fourth lists
    // allowed ones to escape anyway, here &.
    Owned forced (CFURLCreateStringByAddingPercentEscapes (nullptr, CFSTR ("a&b c"), CFSTR (" "), CFSTR ("&"),
                                                           kCFStringEncodingUTF8));
    EXPECT_EQ (cString (forced.as<CFStringRef>()), "a%26b c");
}
