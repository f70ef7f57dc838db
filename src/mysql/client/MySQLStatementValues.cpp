/*
 * Turns the raw bytes of a fetched result column into values. bufferSize picks the size of a
 * column's buffer before the fetch; toVar and toCFValue later read that buffer by the same field
 * type, so its sizes and their casts must agree. toCFValue builds numbers and valid dates itself
 * and passes the rest through toVar, so decimals, texts and blobs are decoded in one place.
 * boundText stands apart and serves columns bound as plain strings. Nothing here keeps state
 * between calls.
 */
#include "mysql/client/MySQLStatementValues.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <cstring>
#include <limits>

namespace
{
// Blob and text columns declare up to 4 GiB; without a known longest value the buffer starts at
// this size and a longer value is fetched again at its own length.
constexpr unsigned long qlStatementBlobStart = 1 << 16;
}

// The result is in bytes. Fixed-size types ignore field.length, which for a number is only its
// display width: an INT shown with 11 digits still takes 4 bytes.
unsigned long MySQLStatementValues::bufferSize (const MYSQL_FIELD& field, bool maxLengthKnown)
{
    switch (field.type)
    {
        case MYSQL_TYPE_TINY:       return 1;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:       return 2;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_FLOAT:
        // The binary protocol sends a three-byte MEDIUMINT as a four-byte integer.
        case MYSQL_TYPE_INT24:      return 4;
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_LONGLONG:   return 8;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:   return (unsigned long) sizeof (MYSQL_TIME);
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            // The client library fills max_length for a prepared statement only when asked to
            // while storing the result; without that it is 0 and the buffer would hold nothing.
            if (maxLengthKnown)
                return (unsigned long) field.max_length;
            // A LONGTEXT that declares 4294967295 bytes starts at 65536, while a column that
            // declares 255 gets just 255.
            return (unsigned long) juce::jmin<unsigned long> (field.length, qlStatementBlobStart);
        default:
            return (unsigned long) juce::jmin<unsigned long> (field.length, qlStatementBlobStart);
    }
}

namespace
{
// Relies on the four blob types being neighbours in the enum, 249 to 252. TEXT columns carry these
// types too, so the caller must still look at the character set.
bool qlStatementIsBlob (enum_field_types type)
{
    return type >= MYSQL_TYPE_TINY_BLOB && type <= MYSQL_TYPE_BLOB;
}

bool qlStatementIsText (enum_field_types type)
{
    return type == MYSQL_TYPE_VARCHAR || type == MYSQL_TYPE_VAR_STRING || type == MYSQL_TYPE_STRING
        || type == MYSQL_TYPE_ENUM || type == MYSQL_TYPE_SET;
}

// A TIME value arrives with year 0 and is shortened: 0 h 3 min 25 s gives "03:25", but "00:03:25"
// in a column named exactly "Time", and 1 h 2 min 3 s gives "01:02:03" under either name. With a
// year set, the full date and time are written.
juce::String qlStatementTimeText (const MYSQL_TIME& t, const char* columnName)
{
    if (t.year != 0)
        return juce::String::formatted ("%04d-%02d-%02d %02d:%02d:%02d", (int) t.year, (int) t.month, (int) t.day,
                                        (int) t.hour, (int) t.minute, (int) t.second);

    juce::String text;
    if (t.hour != 0 || std::strcmp (columnName != nullptr ? columnName : "", "Time") == 0)
        text << juce::String::formatted ("%02d:", (int) t.hour);

    return text + juce::String::formatted ("%02d:%02d", (int) t.minute, (int) t.second);
}

}

// A void result has two meanings: with ok true the column was NULL, with ok false its type is not
// handled. The caller has to test ok to tell them apart.
juce::var MySQLStatementValues::toVar (const MYSQL_FIELD& field, const char* bytes, unsigned long length, bool isNull, bool& ok)
{
    ok = true;
    if (isNull || field.type == MYSQL_TYPE_NULL)
        return {};

    const bool isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;

    switch (field.type)
    {
        case MYSQL_TYPE_TINY:      return isUnsigned ? (int) *(const juce::uint8*) bytes : (int) *(const juce::int8*) bytes;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:      return isUnsigned ? (int) *(const juce::uint16*) bytes : (int) *(const juce::int16*) bytes;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
            // A var's int is signed 32-bit, so an unsigned 4294967295 would read as -1; int64
            // holds it. The smaller unsigned types above fit an int as they are.
            if (isUnsigned)
                return (juce::int64) *(const juce::uint32*) bytes;
            return (int) *(const juce::int32*) bytes;
        case MYSQL_TYPE_LONGLONG:  return (juce::int64) *(const juce::int64*) bytes;
        case MYSQL_TYPE_FLOAT:     return (double) *(const float*) bytes;
        case MYSQL_TYPE_DOUBLE:    return *(const double*) bytes;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:  return qlStatementTimeText (*(const MYSQL_TIME*) bytes, field.name);
        case MYSQL_TYPE_DATE:
        {
            const auto& t = *(const MYSQL_TIME*) bytes;
            return juce::String::formatted ("%04d-%02d-%02d", (int) t.year, (int) t.month, (int) t.day);
        }
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            // Decimals travel as text even in a prepared statement's result: the bytes "12.50"
            // become the double 12.5.
            return QLUTF8Text::toString (bytes, (int) length).getDoubleValue();
        default:
            break;
    }

    if (qlStatementIsText (field.type))
        return QLUTF8Text::toString (bytes, (int) length);

    if (qlStatementIsBlob (field.type))
    {
        // Every character set but binary (63) is text: utf8 (33), utf8mb4 (45, 46, 224), latin1 ...
        if (field.charsetnr == 63)
            return juce::var (juce::MemoryBlock (bytes, (size_t) length));
        return QLUTF8Text::toString (bytes, (int) length);
    }

    // Types such as BIT and JSON end here, as neither the switch nor the two helpers know them.
    ok = false;
    return {};
}

// NULL gives the kCFNull object, while nullptr means that the type could not be converted; a
// caller must not mix up the two.
CFTypeRef MySQLStatementValues::toCFValue (const MYSQL_FIELD& field, const char* bytes, unsigned long length, bool isNull)
{
    if (isNull || field.type == MYSQL_TYPE_NULL)
        return kCFNull;

    const bool isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;

    // Unsigned values widen to the next size, so that none reads as negative.
    switch (field.type)
    {
        case MYSQL_TYPE_TINY:
        {
            if (isUnsigned) { const SInt32 v = *(const juce::uint8*) bytes; return CFNumberCreate (nullptr, kCFNumberSInt32Type, &v); }
            const SInt8 v = *(const juce::int8*) bytes;
            return CFNumberCreate (nullptr, kCFNumberSInt8Type, &v);
        }
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
        {
            if (isUnsigned) { const SInt32 v = *(const juce::uint16*) bytes; return CFNumberCreate (nullptr, kCFNumberSInt32Type, &v); }
            const SInt16 v = *(const juce::int16*) bytes;
            return CFNumberCreate (nullptr, kCFNumberSInt16Type, &v);
        }
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        {
            if (isUnsigned) { const SInt64 v = *(const juce::uint32*) bytes; return CFNumberCreate (nullptr, kCFNumberSInt64Type, &v); }
            const SInt32 v = *(const juce::int32*) bytes;
            return CFNumberCreate (nullptr, kCFNumberSInt32Type, &v);
        }
        case MYSQL_TYPE_LONGLONG:
        {
            const SInt64 v = *(const juce::int64*) bytes;
            return CFNumberCreate (nullptr, kCFNumberSInt64Type, &v);
        }
        // CFNumberCreate copies the value out of the buffer, so the next fetch may overwrite the
        // bytes.
        case MYSQL_TYPE_FLOAT:   return CFNumberCreate (nullptr, kCFNumberFloat32Type, bytes);
        case MYSQL_TYPE_DOUBLE:  return CFNumberCreate (nullptr, kCFNumberFloat64Type, bytes);
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
        {
            // A TIME value has year 0, fails the test below and leaves the switch, to become text
            // through toVar.
            const auto& t = *(const MYSQL_TIME*) bytes;
            // Only a date the calendar holds becomes a date; another (a damaged row) stays text.
            if (t.year != 0 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31
                && t.hour < 24 && t.minute < 60 && t.second < 62)
            {
                // juce::Time counts months from 0, so March (3) is passed as 2. The last argument
                // reads the fields as local time.
                const juce::Time time ((int) t.year, (int) t.month - 1, (int) t.day, (int) t.hour, (int) t.minute, (int) t.second, 0, true);
                QLCFDictionary holder;
                holder.setDate (time, "d");
                auto value = holder.getValue ("d");
                // The dictionary drops its own reference when it goes out of scope; this one keeps
                // the date alive and passes to the caller.
                CFRetain (value);
                return value;
            }
            break;
        }
        default:
            break;
    }

    bool ok = true;
    const auto value = toVar (field, bytes, length, false, ok);
    if (! ok)
        return nullptr;

    if (value.isBinaryData())
        return CFDataCreate (nullptr, (const UInt8*) value.getBinaryData()->getData(), (CFIndex) value.getBinaryData()->getSize());

    // Only decimals arrive here as doubles, since FLOAT and DOUBLE have already returned from the
    // switch.
    if (value.isDouble())
    {
        const double d = value;
        return CFNumberCreate (nullptr, kCFNumberFloat64Type, &d);
    }

    const auto text = value.toString();
    return CFStringCreateWithCString (nullptr, text.toRawUTF8(), kCFStringEncodingUTF8);
}

// The library reports a value's full length even when it cut the value to fit: with a capacity of
// 256 and a length of 300, only 256 bytes are read. The third limit keeps the cast to int from
// overflowing.
juce::String MySQLStatementValues::boundText (const char* buffer, size_t capacity, unsigned long length, bool isNull)
{
    if (isNull || buffer == nullptr)
        return {};
    return QLUTF8Text::toString (buffer, (int) juce::jmin ((size_t) length, capacity, (size_t) std::numeric_limits<int>::max()));
}
