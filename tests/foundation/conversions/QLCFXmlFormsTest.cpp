/*
 * Checks how keyed records travel to XML and property lists and back. Records are filled through
 * setters that take the value first and the key second, written as an element tree or as one line
 * of text, then rebuilt from the elements and inspected by key. The expected results also pin what
 * is lost on the way: some entries are left out, names lose their spaces, and some values return
 * as another type. The date tests set the process's time zone through a scoped object first,
 * because their results depend on it. The last tests cover property list text and the filter that
 * strips control characters.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFPropertyList.h"
#include "foundation/values/QLCFConversionSupport.h"
#include "foundation/values/QLCFXmlForms.h"

namespace
{
// EXPECT is used because GoogleTest's ASSERT macros cannot return from a function that yields a
// value. A malformed literal is therefore reported here, and the caller goes on with the empty
// record that a null element gives.
QLCFDictionary readBack (const char* xmlText)
{
    auto xml = juce::parseXML (juce::String::fromUTF8 (xmlText));
    EXPECT_NE (xml, nullptr);
    return QLCFDictionary (xml.get(), false);
}
}

TEST (QLCFXmlForms, ElementFormNamesTypesPlainOrAppleStyle)
{
    QLCFDictionary nested;
    nested.setString ("n", "Sub Key");

    // The empty string in the middle shows that array items without text are not written: three
    // strings go in, two children come out.
    QLCFArray list;
    list.appendString ("a");
    list.appendString ("");
    list.appendString ("b");

    QLCFDictionary record;
    record.setString ("x", "Title");
    record.setInt (1, "_Dirty");
    record.setDouble (0.5, "Gain");
    record.setInt (3, "Track Number");
    record.setBool (true, "Flag");
    record.setNull ("Gone");
    record.setData (juce::MemoryBlock ("abc", 3), "Bytes");
    record.setString ("", "Empty");
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, so
    // "\x01b" would be one character and not two.
    record.setString (juce::String::fromUTF8 ("a\x01" "b\nc"), "Notes");
    record.setDictionary (nested, "Sub Record");
    record.setArray (list, "Names");
    record.setDictionary (nested, "ID3Tags");

    auto plain = record.toXmlElement ("metadata", true);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getTagName(), "metadata");
    // Twelve entries were set. The underscore key, the empty string and ID3Tags are left out,
    // which leaves nine; ID3Tags holds the same content as Sub Record, so it is the key that
    // excludes it.
    EXPECT_EQ (plain->getNumChildElements(), 9);
    EXPECT_EQ (plain->getChildByName ("_Dirty"), nullptr);
    EXPECT_EQ (plain->getChildByName ("Empty"), nullptr);
    EXPECT_EQ (plain->getChildByName ("ID3Tags"), nullptr);

    // Packs an element into "type|text" so that one comparison covers both. A dash means the
    // element has no type attribute, and "<missing>" keeps an absent child from being
    // dereferenced. The text is gathered from all descendants, which is why a nested record shows
    // "n" and the array shows "ab".
    const auto typeAndText = [] (const juce::XmlElement& root, const char* name)
    {
        auto* e = root.getChildByName (name);
        return e == nullptr ? juce::String ("<missing>")
                            : (e->hasAttribute ("type") ? e->getStringAttribute ("type") : juce::String ("-"))
                                  + "|" + e->getAllSubText();
    };

    // Columns are the element name, the expected plain form and the expected form with class
    // names. Strings carry no type in either. Flag changes its text as well as its type, from
    // "true" to "1", and the bytes "abc" appear as base64 "YWJj".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "Title", "-|x", "-|x" },
        { "Gain", "real|0.5", "NSNumber|0.5" },
        { "TrackNumber", "integer|3", "NSNumber|3" },
        { "Flag", "bool|true", "NSNumber|1" },
        { "Gone", "null|", "NSNull|" },
        { "Bytes", "blob|YWJj", "NSData|YWJj" },
        { "Notes", "-|ab\nc", "-|ab\nc" },
        { "SubRecord", "dict|n", "dict|n" },
        { "Names", "array|ab", "NSArray|ab" },
    };
    auto apple = record.toXmlElement ("metadata", false);
    for (auto& [name, plainForm, appleForm] : cases)
    {
        EXPECT_EQ (typeAndText (*plain, name), plainForm) << name;
        EXPECT_EQ (typeAndText (*apple, name), appleForm) << name;
    }

    // Spaces are removed from names at inner levels too: "Sub Key" inside "Sub Record" becomes
    // SubKey.
    EXPECT_NE (plain->getChildByName ("SubRecord")->getChildByName ("SubKey"), nullptr);
    auto* names = plain->getChildByName ("Names");
    EXPECT_EQ (names->getNumChildElements(), 2);
    EXPECT_TRUE (names->getChildElement (0)->hasTagName ("CHILD"));

    const auto line = record.toXmlString ("metadata", true);
    EXPECT_TRUE (line.startsWith ("<metadata>")) << line;
    EXPECT_FALSE (line.contains ("<?xml")) << line;
    EXPECT_TRUE (line.endsWith ("</metadata>")) << line;
}

TEST (QLCFXmlForms, TextFormIsTheFrameworksTextOfTheElementForm)
{
    // Every character a text can hold, in values, nested records and arrays, names with spaces
    // and beyond ASCII: the text form written straight must be the framework's text of the
    // element form byte for byte, as stored chunks and backups hold it.
    juce::String everyAscii;
    // Starts at 1 because a zero character would end the string.
    for (juce::juce_wchar c = 1; c < 128; ++c)
        everyAscii += juce::String::charToString (c);
    // Covers UTF-8 sequences of two, three and four bytes, the control U+0085, a no-break space
    // and a CR LF pair, since each may be escaped, dropped or passed through differently.
    const auto wide = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\x8a \xc2\x85\xc2\xa0 line\r\nend");

    QLCFDictionary inner;
    inner.setString (everyAscii, "All");
    inner.setDictionary (QLCFDictionary(), "Empty Inner");
    inner.setInt (7, "Count");

    QLCFArray mixed;
    mixed.appendString (wide);
    mixed.appendString ("");
    mixed.append (inner);
    mixed.append (QLCFDictionary());

    QLCFDictionary record;
    record.setString (everyAscii, "Ascii");
    record.setString (wide, juce::String::fromUTF8 ("Wide K\xc3\xa9y"));
    // Not empty when set, but nothing is left once the controls are dropped, so both writers must
    // agree on this case separately from the truly empty string that follows.
    record.setString (juce::String::fromUTF8 ("\x01\x02"), "OnlyDropped");
    record.setString ("", "Empty");
    record.setDouble (-1.25e-7, "Small");
    record.setInt (-3, "Negative");
    record.setBool (false, "Off");
    record.setNull ("Gone");
    record.setData (juce::MemoryBlock(), "NoBytes");
    // The length is given explicitly because the first byte is zero. The last two bytes are
    // characters that XML would have to escape if they were written as they are.
    record.setData (juce::MemoryBlock ("\0\xff<&", 4), "Bytes");
    record.setDate (QLCFDate::parse ("2024-02-29 23:59:58"), "Recorded");
    record.setDictionary (inner, "Inner Record");
    record.setArray (mixed, "Mixed");
    record.setArray (QLCFArray(), "NoItems");
    record.setInt (1, "_Dirty");

    // The inner record is also written as a root of its own, so the comparison covers four
    // combinations of record and naming style.
    for (const bool plainNames : { true, false })
        for (const auto* source : { &record, &inner })
        {
            // The text format has to stay single-line and without a header, as the direct writer
            // produces it; other settings would make the two differ in layout alone.
            const auto framework = source->toXmlElement ("MAGIC", plainNames)
                                       ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
            EXPECT_EQ (source->toXmlString ("MAGIC", plainNames), framework) << framework;
        }
    EXPECT_EQ (QLCFDictionary().toXmlString ("MAGIC", true), "<MAGIC/>");
}

TEST (QLCFXmlForms, ReadingTypesFromElements)
{
    auto record = readBack (R"(<r>
        <A type="integer">3.7</A> <B type="integer">42</B> <C type="real">0.5</C>
        <D type="NSNumber">7</D> <E type="bool">true</E> <F type="bool">false</F> <G type="bool">1</G>
        <H type="bool">yes</H> <I type="null"/> <J>text <b>bold</b></J> <K type="string"></K>
        <L type="blob">YWJj</L> <M type="blob">*</M> <N type="unknown">z</N>
        <O type="keyvalues"><P>p</P></O>
        </r>)");

    // The codes returned by getValueType seen in these tests are 1 for a string, 3 for a number
    // with a fraction, 5 for a whole number, 6 for a date, 7 for an array and 8 for a record. An
    // element marked "integer" that holds 3.7 keeps its fraction and so gives 3.
    EXPECT_EQ (record.getValueType ("A"), 3);
    EXPECT_DOUBLE_EQ (record.getDouble ("A", 0), 3.7);
    EXPECT_EQ (record.getValueType ("B"), 5);
    EXPECT_EQ (record.getInt64 ("B"), 42);
    EXPECT_DOUBLE_EQ (record.getDouble ("C", 0), 0.5);
    EXPECT_EQ (record.getInt64 ("D"), 7);
    // The default of -1 tells a missing entry from a false one. "true" and "1" read as 1, while
    // "yes" is stored as 0 rather than being rejected.
    EXPECT_EQ (record.getInt ("E", -1), 1);
    EXPECT_EQ (record.getInt ("F", -1), 0);
    EXPECT_EQ (record.getInt ("G", -1), 1);
    EXPECT_EQ (record.getInt ("H", -1), 0);
    EXPECT_TRUE (record.isNull ("I"));
    EXPECT_EQ (record.getString ("J", {}), "text bold");
    // An empty string element is kept on reading, although the writer leaves empty strings out.
    EXPECT_EQ (record.getValueType ("K"), 1);
    EXPECT_EQ (record.getString ("L", {}), "abc");
    // Undecodable base64 and an unknown type name leave no entry at all, unlike an unreadable
    // date, which reads as null.
    EXPECT_FALSE (record.hasKey ("M"));
    EXPECT_FALSE (record.hasKey ("N"));
    EXPECT_EQ (record.getValueType ("O"), 8);
}

TEST (QLCFXmlForms, DatesReadBackThroughTheTextParser)
{
    qltest::ScopedTimeZone utc ("UTC");
    auto record = readBack (R"(<r>
        <ReleaseDate type="date">2019-05-03 10:20:30 +0100</ReleaseDate>
        <Other type="NSDate">2019-05-03 10:20:30</Other>
        <Bad type="date">soon</Bad></r>)");

    // The release date loses its time of day and comes back as midnight, whereas the other date
    // keeps 10:20:30.
    EXPECT_EQ (record.getString ("ReleaseDate", {}), "2019-05-03 00:00:00 +0000");
    EXPECT_EQ (record.getString ("Other", {}), "2019-05-03 10:20:30 +0000");
    EXPECT_TRUE (record.isNull ("Bad"));
}

TEST (QLCFXmlForms, DatesComeBackMovedByTheLocalOffset)
{
    // The written "+0200" reads as 0 hours, so the parser applies the zone's offset of today.
    for (auto* zone : { "UTC", "Europe/Berlin" })
    {
        qltest::ScopedTimeZone tz (zone);
        // Computed at run time because Berlin is one or two hours ahead depending on the season in
        // which the test runs. The check that follows proves that the zone change took effect.
        const int shiftHours = (int) (secondsFromGMT() / 3600);
        EXPECT_EQ (shiftHours == 0, juce::String (zone) == "UTC");
        // JUCE counts months from 0, so 4 is May, and the final false means the fields are given
        // in UTC.
        const juce::Time written (2019, 4, 3, 10, 20, 30, 0, false);

        QLCFDictionary record;
        record.setDate (written, "Recorded");
        auto xml = record.toXmlElement ("r", true);
        QLCFDictionary back (xml.get(), false);

        // The type is asserted first because the cast to CFDateRef below is unchecked.
        ASSERT_EQ (back.getValueType ("Recorded"), 6) << zone;
        // Both values are in seconds, so a shift of two hours must show up as exactly 7200.
        const double moved = QLCFDate ((CFDateRef) back.getValue ("Recorded")).getAbsoluteTime()
                           - QLCFDate (written).getAbsoluteTime();
        EXPECT_EQ (moved, shiftHours * 3600.0) << zone << " " << xml->toString().toStdString();
    }
}

TEST (QLCFXmlForms, ArraysRoundTripOnlyAsStringsOrRecords)
{
    QLCFArray strings;
    strings.appendString ("a");
    strings.appendString ("");
    strings.appendString ("b");

    QLCFArray numbers;
    for (int i : { 1, 2 })
    {
        // CFNumberCreate hands over a reference that the caller owns, so it is released once the
        // array has taken the number.
        CFNumberRef n = CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &i);
        numbers.append (n);
        CFRelease (n);
    }

    QLCFDictionary record;
    record.setArray (strings, "Strings");
    record.setArray (numbers, "Numbers");
    record.setArray (QLCFArray(), "None");

    auto xml = record.toXmlElement ("r", true);
    QLCFDictionary back (xml.get(), false);

    // The empty string is gone after the round trip, so positions within a string array are not
    // preserved.
    EXPECT_EQ (back.getStringArray ("Strings").joinIntoString ("|"), "a|b");
    auto* numbersBack = (CFArrayRef) back.getValue ("Numbers");
    ASSERT_EQ (back.getValueType ("Numbers"), 7);
    ASSERT_EQ (CFArrayGetCount (numbersBack), 2);
    // Two items come back, but as records and not as numbers: an array's element type does not
    // survive unless it holds strings or records.
    EXPECT_EQ (CFGetTypeID (CFArrayGetValueAtIndex (numbersBack, 0)), CFDictionaryGetTypeID());
    EXPECT_EQ (back.getValueType ("None"), 7);
    EXPECT_EQ (QLCFDictionary ((const juce::XmlElement*) nullptr, false).count(), 0);
}

TEST (QLCFXmlForms, PropertyListDropsOnlyTopLevelNulls)
{
    QLCFDictionary deeper;
    deeper.setNull ("inner");

    QLCFDictionary record;
    record.setString ("v", "kept");
    record.setNull ("gone");

    const auto text = propertyListToString (record.getDictionaryRef());
    EXPECT_TRUE (text.contains ("<key>kept</key>")) << text;
    EXPECT_FALSE (text.contains ("gone"));

    auto block = propertyListToMemoryBlock (record.getDictionaryRef());
    ASSERT_NE (block, nullptr);
    // The returned reference belongs to the caller, hence the CFRelease below.
    CFPropertyListRef back = propertyListFromMemoryBlock (*block);
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (CFGetTypeID (back), CFDictionaryGetTypeID());
    EXPECT_EQ (CFDictionaryGetCount ((CFDictionaryRef) back), 1);
    CFRelease (back);

    QLCFDictionary outer;
    outer.setDictionary (deeper, "nested");
    // Property lists have no null type. Only the top level is filtered, so a null one level down
    // makes the whole conversion fail and return nullptr.
    EXPECT_EQ (propertyListToXmlData (outer.getDictionaryRef()), nullptr);
    EXPECT_EQ (propertyListToString (nullptr), "");
    EXPECT_EQ (propertyListToMemoryBlock (nullptr), nullptr);

    // The 19 bytes are the whole literal without its terminator, a list cut off inside a key.
    EXPECT_EQ (propertyListFromMemoryBlock (juce::MemoryBlock ("<plist><dict><key>a", 19)), nullptr);
    EXPECT_EQ (propertyListFromMemoryBlock (juce::MemoryBlock()), nullptr);
}

TEST (QLCFPropertyList, HoldsTheParsedValueOrNull)
{
    QLCFDictionary record;
    record.setString ("Door", "Title");
    const auto text = propertyListToString (record.getDictionaryRef());

    QLCFPropertyList parsed (text);
    ASSERT_TRUE (parsed.isValid());
    EXPECT_EQ (CFDictionaryGetTypeID(), CFGetTypeID (parsed.get()));

    // Text that cannot be parsed and empty text both leave the object invalid, so isValid has to
    // be asked before get is used.
    QLCFPropertyList broken ("<plist><dict><key>a");
    EXPECT_FALSE (broken.isValid());
    QLCFPropertyList empty ("");
    EXPECT_FALSE (empty.isValid());
}

TEST (QLCFConversionSupport, DroppedControlsLeaveEveryOtherCharacterInOrderAtAnyLength)
{
    using qlcfconv::withoutDroppedControls;
    // Holds four characters to be dropped: U+0001, DEL, U+0085 and none of the line breaks, which
    // stay.
    const juce::String mixed (juce::CharPointer_UTF8 ("a\x01" "b\n\xc3\xa9\r\x7f" "c\xc2\x85" "d\xe6\x97\xa5"));
    EXPECT_EQ (withoutDroppedControls (mixed), juce::String (juce::CharPointer_UTF8 ("ab\n\xc3\xa9\rcd\xe6\x97\xa5")));
    EXPECT_EQ (withoutDroppedControls ("plain"), "plain");
    EXPECT_EQ (withoutDroppedControls ({}), juce::String());
    EXPECT_EQ (withoutDroppedControls ("\x02\x03"), juce::String());

    // Two megabytes with a control every few characters: the whole text comes through, less
    // exactly its controls (this took half a minute when kept characters were appended singly).
    juce::MemoryOutputStream big;
    // Each round adds five bytes: x, the control, y and a two-byte é. Three characters in four
    // bytes should remain, which gives the 1,500,000 characters and 2,000,000 bytes expected
    // below.
    for (int i = 0; i < 500000; ++i)
        big << "x\x01y\xc3\xa9";
    const auto kept = withoutDroppedControls (big.toUTF8());
    EXPECT_EQ (kept.length(), 500000 * 3);
    EXPECT_EQ (kept.getNumBytesAsUTF8(), (size_t) 500000 * 4);
    EXPECT_FALSE (kept.containsChar (1));
}
