/*
 * Tests the conversion between Core Foundation records and BSON in both directions, plain and
 * gzipped. Reading tests build a document from JSON or with libbson and inspect the resulting
 * dictionary; writing tests fill a QLCFDictionary or QLCFArray and inspect the bytes as canonical
 * JSON or with an iterator. The conversion is deliberately uneven: some kinds of value are left
 * out, ints widen to 64 bits and dates lose their fraction of a second. A result with nothing in
 * it comes back as null, not as an empty object.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"

#include <bson/bson.h>

#include <limits>

namespace
{
// The -1 tells libbson to measure the zero-terminated text itself. Malformed JSON gives a null
// document, so the result has to be checked before it is dereferenced.
QLBsonDocument documentFromJson (const char* json)
{
    bson_error_t error;
    return QLBsonDocument (bson_new_from_json (reinterpret_cast<const uint8_t*> (json), -1, &error));
}

std::string jsonOf (const juce::MemoryBlock& bytes)
{
    bson_t document;
    // This only points the bson_t at the caller's bytes without copying them, so there is nothing
    // to destroy afterwards, but bytes must stay alive while document is in use.
    bson_init_static (&document, static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    char* text = bson_as_canonical_extended_json (&document, nullptr);
    std::string result (text);
    // The text belongs to libbson's allocator and is released with bson_free, after result has
    // taken its copy.
    bson_free (text);
    return result;
}
}

TEST (QLBsonConversion, EmptyDocumentGivesNothing)
{
    QLBsonDocument empty (bson_new());
    EXPECT_EQ (nullptr, dictionaryFromBson (*empty));
    EXPECT_EQ (nullptr, bsonToCFArray (bson_get_data (empty.get()), empty->len));
    // Four bytes are too few for any BSON document, which needs a four-byte length and a closing
    // zero byte.
    EXPECT_EQ (nullptr, dictionaryFromBsonBytes ("junk", 4));
}

// Each value is checked under its own key so that a failure names the kind. The object id moves
// from _id to _bsonid as hexadecimal text, an empty sub-document vanishes, and an unsupported kind
// is logged with its type number and skipped without losing the rest of the record.
TEST (QLBsonConversion, ReadsEveryMappedKind)
{
    auto document = documentFromJson (R"({"_id": {"$oid": "5f1d7a2b3c4d5e6f70819203"}, "d": 2.5, "s": "text",
        "i32": {"$numberInt": "7"}, "i64": {"$numberLong": "9000000000"}, "b": true, "n": null,
        "when": {"$date": {"$numberLong": "1360491600750"}}, "bin": {"$binary": {"base64": "AAEC", "subType": "00"}},
        "sub": {"x": "y"}, "emptySub": {}, "list": ["a", {"k": "v"}, 3], "regex": {"$regularExpression": {"pattern": "a", "options": ""}}})");
    ASSERT_NE (nullptr, document);

    qltest::LogCapture log;
    auto record = dictionaryFromBson (*document);
    ASSERT_NE (nullptr, record);

    EXPECT_FALSE (record->hasKey ("_id"));
    EXPECT_EQ ("5f1d7a2b3c4d5e6f70819203", record->getString ("_bsonid"));
    EXPECT_DOUBLE_EQ (2.5, record->getDouble ("d"));
    EXPECT_EQ ("text", record->getString ("s"));
    EXPECT_EQ (7, record->getInt ("i32"));
    EXPECT_EQ (9000000000LL, record->getInt64 ("i64"));
    EXPECT_TRUE (record->getBool ("b"));
    EXPECT_TRUE (record->isNull ("n"));
    EXPECT_EQ (QLCFDictionary::typeDate, record->getValueType ("when"));
    EXPECT_EQ (3, (int) CFDataGetLength ((CFDataRef) record->getValue ("bin")));
    EXPECT_EQ (QLCFDictionary::typeDictionary, record->getValueType ("sub"));
    EXPECT_FALSE (record->hasKey ("emptySub"));
    EXPECT_EQ (2, (int) CFArrayGetCount ((CFArrayRef) record->getValue ("list")));   // the number is skipped
    EXPECT_FALSE (record->hasKey ("regex"));
    EXPECT_TRUE (log.contains ("Unsupported Format:11"));

    // Core Foundation counts seconds from 2001, so the constant shifts the value to the 1970
    // epoch. Rounding is needed since the sum is a double that may lie slightly below the whole
    // millisecond. The 750 ms survive reading; it is writing that drops them.
    const auto absolute = CFDateGetAbsoluteTime ((CFDateRef) record->getValue ("when"));
    EXPECT_EQ (1360491600750, std::llround ((absolute + kCFAbsoluteTimeIntervalSince1970) * 1000.0));
}

TEST (QLBsonConversion, WritesOnlyWhatCarriesData)
{
    QLCFDictionary record;
    record.setDictionary (QLCFDictionary(), "emptyDict");
    record.setData (juce::MemoryBlock(), "emptyData");
    // JUCE counts months from 0, so 11 is December. Noon UTC on the last day of 1969 is -43200
    // seconds, a negative time, and such a date is left out of the document.
    record.setDate (juce::Time (1969, 11, 31, 12, 0, 0, 0, false), "before1970");
    record.setArray (QLCFArray(), "emptyArray");
    record.setInt (5, "int");

    // Numbers inside an array are not written, yet the array itself is, so this one ends up as an
    // empty list under its key. An empty dictionary or data block loses its key as well.
    QLCFArray numbers;
    numbers.append (QLCFNumber (1));
    numbers.append (QLCFNumber (2));
    record.setArray (numbers, "numbers");

    QLCFArray mixed;
    mixed.appendString ("a");
    mixed.append (QLCFNumber (3));
    mixed.appendString ("c");
    record.setArray (mixed, "mixed");

    // Month 1 is February, so this is 1360491600.750 seconds after 1970. The output must contain
    // 1360491600000, with the fraction cut off.
    record.setDate (juce::Time (juce::Time (2013, 1, 10, 10, 20, 0, 750, false).toMilliseconds()), "when");

    auto bytes = cfDictionaryToBson (record);
    ASSERT_NE (nullptr, bytes);
    auto json = jsonOf (*bytes);
    // Spaces are taken out so that the searches below do not depend on how libbson lays out its
    // JSON.
    json.erase (std::remove (json.begin(), json.end(), ' '), json.end());
    EXPECT_EQ (std::string::npos, json.find ("emptyDict")) << json;
    EXPECT_EQ (std::string::npos, json.find ("emptyData")) << json;
    EXPECT_EQ (std::string::npos, json.find ("before1970")) << json;
    EXPECT_NE (std::string::npos, json.find ("\"emptyArray\":[]")) << json;
    // A value stored with setInt is written as a 64-bit number, even one as small as 5.
    EXPECT_NE (std::string::npos, json.find ("\"int\":{\"$numberLong\":\"5\"}")) << json;
    EXPECT_NE (std::string::npos, json.find ("\"numbers\":[]")) << json;
    EXPECT_NE (std::string::npos, json.find ("\"$date\":{\"$numberLong\":\"1360491600000\"}")) << json;

    // The kept elements keep their source indexes "0" and "2".
    bson_t document;
    bson_init_static (&document, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize());
    bson_iter_t iter, child;
    ASSERT_TRUE (bson_iter_init_find (&iter, &document, "mixed"));
    ASSERT_TRUE (bson_iter_recurse (&iter, &child));
    juce::StringArray keys;
    while (bson_iter_next (&child))
        keys.add (bson_iter_key (&child));
    EXPECT_EQ (juce::StringArray ({ "0", "2" }), keys);

    // A dictionary without entries gives null instead of the bytes of an empty document, which
    // matches what the reading side does with one.
    EXPECT_EQ (nullptr, cfDictionaryToBson (QLCFDictionary()));
}

TEST (QLBsonConversion, GzippedRecordRoundTrips)
{
    QLCFDictionary record;
    record.setString ("Door slam", "Description");
    record.setDouble (44100.0, "SampleRate");
    record.setInt (2, "Channels");
    record.setBool (true, "Flag");

    auto packed = cfDictionaryToGzippedBson (record);
    ASSERT_NE (nullptr, packed);
    auto back = dictionaryFromGzippedBsonBlock (packed.get());
    ASSERT_NE (nullptr, back);
    EXPECT_EQ ("Door slam", back->getString ("Description"));
    EXPECT_DOUBLE_EQ (44100.0, back->getDouble ("SampleRate"));
    EXPECT_EQ (2, back->getInt ("Channels"));
    EXPECT_TRUE (back->getBool ("Flag"));

    // Neither a zero-length input nor bytes that cannot be unpacked is treated as an empty record;
    // both give null.
    EXPECT_EQ (nullptr, dictionaryFromGzippedBson ("", 0));
    EXPECT_EQ (nullptr, dictionaryFromGzippedBson ("not zlib", 8));
}

// Of the three elements the number is dropped and two come back. At the top level an array of
// nothing but numbers gives null, unlike the same array inside a dictionary, which is kept as an
// empty list.
TEST (QLBsonConversion, TopLevelArrayKeepsDictionariesAndStrings)
{
    QLCFArray array;
    QLCFDictionary plugin;
    plugin.setString ("Reverb", "name");
    array.append (plugin);
    array.append (QLCFNumber (1));
    array.appendString ("text");

    auto bytes = cfArrayToBson (array);
    ASSERT_NE (nullptr, bytes);
    auto back = bsonToCFArray (bytes->getData(), bytes->getSize());
    ASSERT_NE (nullptr, back);
    EXPECT_EQ (2, back->count());

    QLCFArray onlyNumbers;
    onlyNumbers.append (QLCFNumber (1));
    EXPECT_EQ (nullptr, cfArrayToBson (onlyNumbers));
}

TEST (QLBsonConversion, IntsComeBackAs64BitAndDatesAsWholeSeconds)
{
    QLCFDictionary record;
    record.setInt (7, "int");
    record.setDate (juce::Time (juce::Time (2013, 1, 10, 10, 20, 0, 750, false).toMilliseconds()), "when");
    auto bytes = cfDictionaryToBson (record);
    ASSERT_NE (nullptr, bytes);
    auto back = dictionaryFromBsonBytes (bytes->getData(), bytes->getSize());
    ASSERT_NE (nullptr, back);

    // The type is checked next to the value because a caller that asks for the number's type sees
    // the widening, though getInt still returns 7.
    EXPECT_EQ (kCFNumberSInt64Type, CFNumberGetType ((CFNumberRef) back->getValue ("int")));
    EXPECT_EQ (7, back->getInt ("int"));
    const auto seconds = CFDateGetAbsoluteTime ((CFDateRef) back->getValue ("when")) + kCFAbsoluteTimeIntervalSince1970;
    EXPECT_DOUBLE_EQ (1360491600.0, seconds);
}

TEST (QLBsonConversion, DatesAtThe64BitLimitsReadAndAreNotWrittenBack)
{
    // A stored count near INT64_MIN once overflowed the shift to the 2001 reference; such a date
    // (and one near INT64_MAX) reads as a date, and its milliseconds, which do not fit 64 bits
    // once whole seconds are taken again, are not written back.
    for (const auto milliseconds : { std::numeric_limits<int64_t>::min() + 7143616, std::numeric_limits<int64_t>::max() })
    {
        // Built with libbson calls, so the extreme millisecond count goes into the document
        // unchanged.
        QLBsonDocument document (bson_new());
        bson_append_date_time (document.get(), "when", -1, milliseconds);
        // A second field keeps the record from becoming empty once the date is dropped; otherwise
        // the result would be null and the test could not tell a skipped date from a failed
        // conversion.
        bson_append_utf8 (document.get(), "s", -1, "x", -1);
        auto record = dictionaryFromBson (*document);
        ASSERT_NE (nullptr, record) << milliseconds;
        EXPECT_EQ (QLCFDictionary::typeDate, record->getValueType ("when")) << milliseconds;

        auto bytes = cfDictionaryToBson (*record);
        ASSERT_NE (nullptr, bytes);
        // For the upper limit, 9223372036854775807 ms becomes 9223372036854776 as a double of
        // whole seconds. Times 1000, that is 193 beyond the largest 64-bit value.
        EXPECT_EQ (jsonOf (*bytes), R"({ "s" : "x" })") << milliseconds;
    }
}
