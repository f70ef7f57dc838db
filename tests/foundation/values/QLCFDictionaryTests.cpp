/*
 * Pins down how QLCFDictionary stores values under text keys and what each getter answers when the
 * stored kind is not the one asked for. Most of the rules concern three cases that look alike but
 * differ: an absent key, a key holding null, and a wrapper that holds no dictionary at all. Other
 * tests cover sharing and copying of the underlying objects, the text made from numbers, dates and
 * data, and reading one record from several threads. Those threads count mismatches in an atomic,
 * which is checked after they are joined.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"

#include <boost/make_shared.hpp>
#include <unicode/uloc.h>

#include <limits>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// The typed null selects the constructor that takes a CFDictionaryRef. The wrapper then holds no
// dictionary, unlike a default-constructed one, which is empty but accepts entries.
QLCFDictionary nothing()
{
    return QLCFDictionary (CFDictionaryRef (nullptr));
}
}

TEST (QLCFDictionaryTest, SetValueWithoutOverwriteKeepsExistingValueAndNullNeverReplacesIt)
{
    QLCFDictionary record;
    record.setString ("kept", "k");

    // Without overwrite an existing value stays, whether the newcomer is null or a real value such
    // as the number below.
    record.setValue (kCFNull, "k", false);
    EXPECT_EQ (record.getString ("k"), "kept");
    record.setValue (QLCFNumber (7).getNumberRef(), "k", false);
    EXPECT_EQ (record.getString ("k"), "kept");

    // With overwrite, null does take the place of the value: the key remains and its text is gone.
    record.setValue (kCFNull, "k", true);
    EXPECT_TRUE (record.isNull ("k"));

    // An absent key takes null even without overwrite; a null object counts as null.
    record.setValue (nullptr, "fresh", false);
    EXPECT_EQ (record.getValueType ("fresh"), QLCFDictionary::typeNull);
}

// For a key holding null the getters differ: getString and getInt pass over the caller's default,
// while getDouble and getBool return it. For an absent key the getters that take a default return
// it. Callers may rely on either, so the getters cannot simply share one rule.
TEST (QLCFDictionaryTest, NullKeyAndAbsentKeyAnswerTheirOwnRules)
{
    QLCFDictionary record;
    record.setNull ("n");

    EXPECT_TRUE (record.hasKey ("n"));
    EXPECT_TRUE (record.isNull ("n"));
    // The type codes keep the two cases apart: 9 for a stored null, 0 for an absent key.
    EXPECT_EQ (record.getValueType ("n"), 9);
    EXPECT_EQ (record.getString ("n", "default"), "");
    EXPECT_EQ (record.getInt ("n", 42), 0);
    EXPECT_EQ (record.getDouble ("n", 2.5), 2.5);
    EXPECT_TRUE (record.getBool ("n", true));

    EXPECT_FALSE (record.hasKey ("absent"));
    EXPECT_FALSE (record.isNull ("absent"));
    EXPECT_EQ (record.getValueType ("absent"), 0);
    EXPECT_EQ (record.getString ("absent", "default"), "default");
    EXPECT_EQ (record.getInt ("absent", 42), 42);
    EXPECT_EQ (record.getInt64 ("absent"), 0);
    EXPECT_EQ (record.getData ("absent"), nullptr);
}

// A wrapper around nothing claims to have every key, each holding null, although its count is 0.
// So hasKey does not imply an entry, and getInt gives 0 instead of the default 5.
TEST (QLCFDictionaryTest, WrapperHoldingNothingAnswersEveryKeyAsNull)
{
    QLCFDictionary empty = nothing();
    EXPECT_EQ (empty.count(), 0);
    EXPECT_TRUE (empty.hasKey ("any"));
    EXPECT_EQ (empty.getValueType ("any"), 9);
    EXPECT_EQ (empty.getInt ("any", 5), 0);
    // There is no key array in this case, so there is nothing to release either; a caller must
    // check for null before using the result.
    EXPECT_EQ (empty.copyKeys(), nullptr);
    EXPECT_TRUE (empty.getAllKeys().isEmpty());

    empty.setString ("x", "k"); // ignored, no crash
    EXPECT_EQ (empty.count(), 0);
    // The clone is itself a real object that again holds nothing; copying does not create an empty
    // dictionary.
    EXPECT_EQ (empty.clone()->getDictionaryRef(), nullptr);
    EXPECT_TRUE (QLCFDictionary (empty).isNull ("any"));
}

// In contrast to a wrapper around null, keys here are absent, so defaults are returned. The class
// has to check what the object really is before it makes any dictionary call, because the cast
// tells the compiler nothing about it.
TEST (QLCFDictionaryTest, WrapperHoldingAnArrayAnswersEveryKeyAsAbsent)
{
    // What a record made from a Lua array holds: no crash, no entries.
    CFMutableArrayRef array = CFArrayCreateMutable (nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue (array, kCFBooleanTrue);
    QLCFDictionary odd (reinterpret_cast<CFDictionaryRef> (array));

    EXPECT_EQ (odd.count(), 0);
    EXPECT_FALSE (odd.hasKey ("k"));
    // Writing and removing must leave the array untouched, and the default returned below shows
    // that nothing was stored.
    odd.setString ("x", "k");
    odd.removeValue ("k");
    EXPECT_EQ (odd.getString ("k", "default"), "default");
    EXPECT_TRUE (odd.getAllKeys().isEmpty());
    EXPECT_EQ (QLCFDictionary (odd).count(), 0);
}

TEST (QLCFDictionaryTest, EmptyStringIsAStringNotNull)
{
    QLCFDictionary record;
    record.setString ("", "e");
    EXPECT_EQ (record.getValueType ("e"), 1);
    EXPECT_EQ (record.getString ("e", "default"), "");
    EXPECT_EQ (record.getInt ("e", 42), 42);
}

// Text is read up to the first character that does not belong to the number, and text starting
// with letters counts as 0, not as the default. The default comes back for numbers that do not fit
// and for booleans.
TEST (QLCFDictionaryTest, GetIntReadsNumbersAndLeadingDigitsOfText)
{
    QLCFDictionary record;
    record.setString ("12abc", "digits");
    record.setString ("abc", "letters");
    record.setString ("-7 dB", "negative");
    record.setDouble (3.9, "double");
    record.setDouble (-3.9, "negativeDouble");
    record.setInt64 (1LL << 40, "huge");
    record.setBool (true, "bool");

    EXPECT_EQ (record.getInt ("digits", 99), 12);
    EXPECT_EQ (record.getInt ("letters", 99), 0);
    EXPECT_EQ (record.getInt ("negative", 99), -7);
    // Fractions are cut off toward zero, so 3.9 gives 3 and -3.9 gives -3, not -4.
    EXPECT_EQ (record.getInt ("double", 99), 3);
    EXPECT_EQ (record.getInt ("negativeDouble", 99), -3);
    EXPECT_EQ (record.getInt ("huge", 99), 99);  // does not fit 32 bits
    EXPECT_EQ (record.getInt64 ("huge"), 1LL << 40);
    EXPECT_EQ (record.getInt ("bool", 99), 99); // booleans are no numbers here
    // getInt64 does not read text, so the digits that getInt turns into 12 give 0 here.
    EXPECT_EQ (record.getInt64 ("digits"), 0);
}

// Any number other than 1 is false even if the default is true. Text is not interpreted, so the
// word true returns whichever default was passed.
TEST (QLCFDictionaryTest, GetBoolIsTrueOnlyForTrueOrTheNumberOne)
{
    QLCFDictionary record;
    record.setInt (2, "two");
    record.setInt (1, "one");
    record.setInt (0, "zero");
    record.setBool (true, "yes");
    record.setString ("true", "text");

    EXPECT_FALSE (record.getBool ("two", true));
    EXPECT_TRUE (record.getBool ("one", false));
    EXPECT_FALSE (record.getBool ("zero", true));
    EXPECT_TRUE (record.getBool ("yes", false));
    EXPECT_FALSE (record.getBool ("text", false));
    EXPECT_TRUE (record.getBool ("text", true));
}

// Text without a number gives 0.0 instead of the default, as with getInt. The fractions used here
// are exact in binary, so float and double agree on them.
TEST (QLCFDictionaryTest, GetDoubleAndFloatReadNumbersAndDecimalText)
{
    QLCFDictionary record;
    record.setString ("2.75", "text");
    record.setString ("none", "word");
    record.setInt (3, "int");
    record.setFloat (0.5f, "float");

    EXPECT_DOUBLE_EQ (record.getDouble ("text", 9.0), 2.75);
    EXPECT_DOUBLE_EQ (record.getDouble ("word", 9.0), 0.0);
    EXPECT_DOUBLE_EQ (record.getDouble ("int", 9.0), 3.0);
    EXPECT_FLOAT_EQ (record.getFloat ("float", 9.0f), 0.5f);
    EXPECT_FLOAT_EQ (record.getFloat ("text", 9.0f), 2.75f);
}

// Data counts as text only if it is valid UTF-8 and has no zero byte. Otherwise each byte becomes
// two lowercase hex digits, so a, b and 0 give 616200.
TEST (QLCFDictionaryTest, GetStringOfDataIsTextWhenCleanUtf8ElseHex)
{
    QLCFDictionary record;
    const unsigned char binary[] = { 0x00, 0xFF };
    const unsigned char terminated[] = { 'a', 'b', 0 };
    // 0xC3 opens a two-byte character whose second byte is not there, which makes the whole block
    // hex, the valid a included.
    const unsigned char invalid[] = { 'a', 0xC3 };
    record.setData (juce::MemoryBlock (binary, sizeof (binary)), "binary");
    record.setData (juce::MemoryBlock (terminated, sizeof (terminated)), "terminated");
    record.setData (juce::MemoryBlock (invalid, sizeof (invalid)), "invalid");
    // The length 5 leaves out the literal's closing zero byte; with it the block would come back
    // as hex.
    record.setData (juce::MemoryBlock ("caf\xc3\xa9", 5), "text");

    EXPECT_EQ (record.getString ("binary"), "00ff");
    EXPECT_EQ (record.getString ("terminated"), "616200");
    EXPECT_EQ (record.getString ("invalid"), "61c3");
    EXPECT_EQ (record.getString ("text"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    // With false as the last argument there is no hex form, and the text ends at the zero byte.
    EXPECT_EQ (record.getString ("terminated", {}, false), "ab");
    EXPECT_EQ (record.getValueType ("binary"), 2);
}

TEST (QLCFDictionaryTest, GetStringOfOtherKinds)
{
    QLCFDictionary record;
    record.setBool (false, "bool");
    record.setInt (-12, "int");
    record.setArray (QLCFArray (juce::StringArray ("a")), "array");
    record.setDictionary (QLCFDictionary(), "record");
    // This character lies outside the 16-bit range and takes two UTF-16 units in a CFString, so a
    // conversion unit by unit would break it.
    record.setString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5 note"), "emoji");

    EXPECT_EQ (record.getString ("bool"), "false");
    EXPECT_EQ (record.getString ("int"), "-12");
    // Containers have no text form, so the default is returned for them.
    EXPECT_EQ (record.getString ("array", "d"), "d");
    EXPECT_EQ (record.getString ("record", "d"), "d");
    EXPECT_EQ (record.getString ("emoji"), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5 note"));
}

TEST (QLCFDictionaryTest, NumberTextHasNoGroupingAndAtMostSixFractionDigits)
{
    struct Case { QLCFNumber number; const char* text; };
    // The largest 64-bit integers would lose their last digits on a way through double, so
    // integers need a path of their own. 0.1f is slightly more than 0.1 as a double, and rounding
    // to six digits hides that; 1.0 drops its fraction altogether.
    const Case cases[] = {
        { QLCFNumber (1000000), "1000000" },
        { QLCFNumber ((juce::int64) 1234567890123LL), "1234567890123" },
        { QLCFNumber (-5), "-5" },
        { QLCFNumber (0), "0" },
        { QLCFNumber (std::numeric_limits<juce::int64>::max()), "9223372036854775807" },
        { QLCFNumber (std::numeric_limits<juce::int64>::min()), "-9223372036854775808" },
        { QLCFNumber (1.0), "1" },
        { QLCFNumber (1.0 / 3.0), "0.333333" },
        { QLCFNumber (0.1f), "0.1" },
        { QLCFNumber (2.5), "2.5" },
        { QLCFNumber (0.25), "0.25" },
        { QLCFNumber (1234567.5), "1234567.5" },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.number.toString(), c.text) << c.text;

    QLCFDictionary record;
    // Reading a stored number as text must give the same form as toString.
    record.setDouble (2.5, "d");
    EXPECT_EQ (record.getString ("d"), "2.5");
}

TEST (QLCFDictionaryTest, EmptyKeyIsCountedButNotListed)
{
    QLCFDictionary record;
    record.setString ("v", "");
    EXPECT_TRUE (record.getAllKeys().isEmpty());
    EXPECT_EQ (record.count(), 1);
    EXPECT_EQ (record.getString (""), "v");

    // The caller owns the array that copyKeys returns and has to release it.
    CFArrayRef keys = record.copyKeys();
    EXPECT_EQ (CFArrayGetCount (keys), 1);
    CFRelease (keys);
}

TEST (QLCFDictionaryTest, KeysAreCaseSensitiveTexts)
{
    QLCFDictionary record;
    record.setInt (1, "Title");
    record.setInt (2, "title");
    EXPECT_EQ (record.count(), 2);
    EXPECT_EQ (record.getInt ("Title"), 1);
    EXPECT_EQ (record.getInt ("title"), 2);
    record.removeValue ("Title");
    // Removing a key that is not there does nothing, so only title remains.
    record.removeValue ("missing");
    EXPECT_EQ (record.getAllKeys(), juce::StringArray ("title"));
}

TEST (QLCFDictionaryTest, KeysOfEveryLengthAndAnyNumberFindTheirValuesFromEveryThread)
{
    // More names than are kept for the whole process, a long one and one that is not ASCII: each
    // is found, replaced and removed alike, on the thread that set it and on others.
    juce::StringArray names;
    for (int i = 0; i < 5000; ++i)
        names.add ("Field " + juce::String (i));
    names.add (juce::String::repeatedString ("Long", 50));
    // The bytes must be marked as UTF-8, because juce::String takes a plain char literal for
    // ASCII.
    names.add (juce::String (juce::CharPointer_UTF8 ("L\xc3\xa4nge \xe2\x99\xaa")));

    QLCFDictionary record;
    for (int i = 0; i < names.size(); ++i)
        record.setInt (i, names[i]);
    // The name at 4999 is already present, so this replaces its value and adds no entry. Of 5002
    // names one is then removed, which leaves 5001.
    record.setInt (-1, names[4999]);
    record.removeValue (names[4998]);
    EXPECT_EQ (record.count(), names.size() - 1);

    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    // The threads only read record and names, which nobody changes until they are joined. That is
    // what lets them share both without a lock.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < names.size(); ++i)
            {
                const int expected = i == 4999 ? -1 : i;
                // The comparison with expected belongs to the second branch only. For the removed
                // name, finding the key at all is the error.
                if (i == 4998 ? record.hasKey (names[i]) : record.getInt (names[i]) != expected)
                    ++wrong;
            }
            // A dictionary made on this thread must also work with key names first used on the
            // main thread.
            QLCFDictionary own;
            own.setString ("x", names[names.size() - 1]);
            own.setString ("y", names[4500]);
            if (own.getAllKeys().size() != 2 || own.getString (names[names.size() - 1]) != "x" || own.getString (names[4500]) != "y")
                ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_TRUE (record.getAllKeys().contains (names[names.size() - 1]));
    EXPECT_FALSE (record.hasKey ("field 0"));
}

// setDictionary stores the object itself, not a copy, so a value set on inner afterwards is seen
// through outer.
TEST (QLCFDictionaryTest, StoredRecordsAreSharedAndCopiesAreShallow)
{
    QLCFDictionary inner, outer;
    outer.setDictionary (inner, "inner");
    inner.setString ("later", "k");

    auto stored = static_cast<CFDictionaryRef> (outer.getValue ("inner"));
    EXPECT_EQ (stored, inner.getDictionaryRef());
    // The mutable copy is taken after the later change, so it contains that entry.
    EXPECT_EQ (QLCFDictionary (CFDictionaryCreateMutableCopy (nullptr, 0, stored)).getString ("k"), "later");

    // A copy is a new container with the same element objects.
    QLCFDictionary copy (outer);
    EXPECT_NE (copy.getDictionaryRef(), outer.getDictionaryRef());
    EXPECT_EQ (copy.getValue ("inner"), outer.getValue ("inner"));
    // Adding to the copy leaves outer alone, since only the elements are shared. A change to inner
    // would show in both.
    copy.setInt (1, "onlyInCopy");
    EXPECT_FALSE (outer.hasKey ("onlyInCopy"));

    auto cloned = outer.clone();
    EXPECT_EQ (cloned->getValue ("inner"), inner.getDictionaryRef());
}

// A bool stored through setVar becomes the number 1 or 0, so getInt reads it, which it does not do
// for one stored with setBool. A void var stores null, while arrays and undefined leave no entry
// at all.
TEST (QLCFDictionaryTest, SetVarStoresByTypeWithBoolsAsNumbers)
{
    QLCFDictionary record;
    record.setVar (true, "bool");
    record.setVar (false, "false");
    record.setVar (7, "int");
    // The cast applies before the shift, so the shift is done in 64 bits.
    record.setVar ((juce::int64) 1 << 40, "int64");
    record.setVar (0.5, "double");
    record.setVar ("text", "string");
    record.setVar (juce::var(), "void");
    record.setVar (juce::var (juce::Array<juce::var> { 1, 2 }), "array");
    record.setVar (juce::var::undefined(), "undefined");

    EXPECT_EQ (record.getValueType ("bool"), 5);
    EXPECT_EQ (record.getInt ("bool"), 1);
    EXPECT_EQ (record.getInt ("false", 9), 0);
    EXPECT_EQ (record.getValueType ("int"), 5);
    EXPECT_EQ (record.getInt64 ("int64"), (juce::int64) 1 << 40);
    EXPECT_EQ (record.getValueType ("double"), 3);
    EXPECT_EQ (record.getString ("string"), "text");
    EXPECT_TRUE (record.isNull ("void"));
    EXPECT_FALSE (record.hasKey ("array"));
    EXPECT_FALSE (record.hasKey ("undefined"));
}

// The exact type decides what is stored. A std::string is not among the known types and leaves no
// entry, with no error to tell the caller.
TEST (QLCFDictionaryTest, SetAnyStoresKnownTypesOnly)
{
    QLCFDictionary record;
    record.setAny (juce::String ("s"), "string");
    record.setAny (juce::MemoryBlock ("ab", 2), "block");
    record.setAny (boost::make_shared<juce::MemoryBlock> ("cd", 2), "shared");
    record.setAny ((juce::int64) 5, "int64");
    record.setAny (3, "int");
    record.setAny (1.5, "double");
    record.setAny (0.5f, "float");
    // A var inside the any follows the rules of setVar, so true is read back below as the number
    // 1.
    record.setAny (juce::var (true), "var");
    record.setAny (std::string ("ignored"), "other");

    EXPECT_EQ (record.getString ("string"), "s");
    EXPECT_EQ (record.getString ("block"), "ab");
    EXPECT_EQ (record.getString ("shared"), "cd");
    EXPECT_EQ (record.getInt64 ("int64"), 5);
    EXPECT_EQ (record.getInt ("int"), 3);
    EXPECT_EQ (record.getValueType ("double"), 3);
    EXPECT_EQ (record.getValueType ("float"), 3);
    EXPECT_EQ (record.getInt ("var"), 1);
    EXPECT_FALSE (record.hasKey ("other"));
}

TEST (QLCFDictionaryTest, StringPairsStringArraysAndMerging)
{
    juce::StringPairArray pairs;
    pairs.set ("a", "1");
    pairs.set ("b", "");
    QLCFDictionary record (pairs);
    EXPECT_EQ (record.getValueType ("b"), 1);
    EXPECT_EQ (record.getInt ("a"), 1);

    QLCFArray mixed (juce::StringArray ("x", "y"));
    mixed.append (QLCFNumber (1));
    record.setArray (mixed, "list");
    // The number in the list is skipped, so the result can be shorter than the stored array and
    // its positions may shift.
    EXPECT_EQ (record.getStringArray ("list"), juce::StringArray ("x", "y"));
    // A value that is not an array gives an empty list, not a list with that one text in it.
    EXPECT_TRUE (record.getStringArray ("a").isEmpty());
    record.setStringArray (juce::StringArray ("p", "", "q"), "strings");
    EXPECT_EQ (record.getValueType ("strings"), 7);
    EXPECT_EQ (record.getStringArray ("strings"), juce::StringArray ("p", "", "q"));

    QLCFDictionary other;
    other.setString ("replaced", "a");
    other.setString ("ignored", "");
    other.setNull ("c");
    // Entries from other win over existing ones, and a null is merged like any other value.
    record.addEntriesFrom (other);
    EXPECT_EQ (record.getString ("a"), "replaced");
    EXPECT_EQ (record.getString (""), "");
    EXPECT_FALSE (record.hasKey (""));
    EXPECT_TRUE (record.isNull ("c"));
    // Source and target are the same dictionary here, so merging must not upset its own walk over
    // the entries.
    record.addEntriesFrom (record); // merging into itself changes nothing
    // The five entries are a, b, list, strings and c.
    EXPECT_EQ (record.count(), 5);
}

// The number 0 counts as a value, since only null and text made up of whitespace are treated as
// empty. A null record pointer is allowed and answers false.
TEST (QLCFDictionaryTest, HasNonEmptyValueIgnoresNullAndBlankText)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("  \t", "blank");
    record->setNull ("null");
    record->setInt (0, "zero");
    record->setString (" x ", "text");

    EXPECT_FALSE (hasNonEmptyValue (record, "blank"));
    EXPECT_FALSE (hasNonEmptyValue (record, "null"));
    EXPECT_FALSE (hasNonEmptyValue (record, "absent"));
    EXPECT_TRUE (hasNonEmptyValue (record, "zero"));
    EXPECT_TRUE (hasNonEmptyValue (record, "text"));
    EXPECT_FALSE (hasNonEmptyValue (nullptr, "text"));
}

// All threads turn the same stored values into text at once, so any formatter behind getString
// must not be shared without protection. The zone is set before they start and stays until they
// are joined.
TEST (QLCFDictionaryTest, NumberAndDateTextIsTheSameFromManyThreads)
{
    qltest::ScopedTimeZone zone ("UTC");
    QLCFDictionary record;
    record.setDouble (1.0 / 3.0, "third");
    record.setInt (1234567, "int");
    // juce::Time counts months from 0, so 4 is May, and false makes the fields UTC.
    record.setDate (juce::Time (2019, 4, 3, 10, 20, 30, 0, false), "when");

    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 500; ++i)
                if (record.getString ("third") != "0.333333" || record.getString ("int") != "1234567"
                    || record.getString ("when") != "2019-05-03 10:20:30 +0000")
                    ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (wrong.load(), 0);
}

TEST (QLCFDictionaryTest, NumberTextReadsBackWhateverTheUserLocale)
{
    // Swedish writes a U+2212 minus sign and Egyptian Arabic its own digits; stored text must not.
    for (auto* locale : { "sv_SE", "ar_EG" })
    {
        // ICU reads the status as well as writing it: with a failure code already in it, the call
        // would do nothing. It is therefore reset before each use.
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault (locale, &status);
        QLCFDictionary record;
        record.setInt (-1234, "int");
        record.setDouble (-2.5, "double");
        // A minus sign or digits in the user's own script would not read back as a number, so the
        // text must keep to ASCII.
        EXPECT_EQ (record.getString ("int"), "-1234") << locale;
        EXPECT_EQ (record.getString ("double"), "-2.5") << locale;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The default locale belongs to the whole process, so it must not stay at ar_EG for the tests
    // that run afterwards.
    uloc_setDefault ("en_US_POSIX", &status);
}
