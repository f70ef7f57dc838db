/*
 * Reads a stored query result row by row and turns each text-protocol column into a Core
 * Foundation value. The two public fetch calls differ only in the container they fill: both pass a
 * callback to qlMySQLFetchRowValues, which advances the row cursor, converts each column through
 * qlMySQLPlainValue and releases its own reference after the callback. The cursor belongs to the
 * result handle, so dictionary fetches, array fetches and seek() all move the same position.
 * Public methods take the connection's lock before they touch the handle, while the helpers rely
 * on their caller for it.
 */
#include "mysql/client/MySQLResult.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <mysql.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
// One formatter per pattern for the process (short styles, no locale, the process's zone);
// ICU formatters are not re-entrant, so parsing holds the lock.
CFDateRef qlMySQLParseRowDate (const char* pattern, const std::string& text)
{
    // One formatter per pattern for the life of the process, released at exit with the cache.
    struct Formatters
    {
        ~Formatters()
        {
            // The lookup by pattern inserts a null entry before its formatter exists, and
            // CFRelease must not be given null.
            for (auto& entry : byPattern)
                if (entry.second != nullptr)
                    CFRelease (entry.second);
        }
        std::map<std::string, CFDateFormatterRef> byPattern;
    };
    static juce::CriticalSection formatterLock;
    static Formatters formatters;

    const juce::ScopedLock sl (formatterLock);
    // This is a reference into the map, so the assignment below fills the cache itself. A pattern
    // seen for the first time yields null here.
    auto& formatter = formatters.byPattern[pattern];

    if (formatter == nullptr)
    {
        formatter = CFDateFormatterCreate (nullptr, nullptr, kCFDateFormatterShortStyle, kCFDateFormatterShortStyle);
        auto* format = CFStringCreateWithCString (nullptr, pattern, kCFStringEncodingUTF8);
        CFDateFormatterSetFormat (formatter, format);
        CFRelease (format);
        // A lenient formatter would take the all-zero date as a day of year -1.
        CFDateFormatterSetProperty (formatter, kCFDateFormatterIsLenient, kCFBooleanFalse);
    }

    // The lock is still held from here to the return, because the shared formatter does the
    // parsing. Text that is not valid UTF-8 gives no string and therefore no date.
    auto* string = CFStringCreateWithCString (nullptr, text.c_str(), kCFStringEncodingUTF8);
    if (string == nullptr)
        return nullptr;

    // The date follows the Create rule: the caller owns it and has to release it. It is null when
    // the text does not match the pattern.
    auto date = CFDateFormatterCreateDateFromString (nullptr, formatter, string, nullptr);
    CFRelease (string);
    return date;
}

CFTypeRef qlMySQLTextValue (const std::string& bytes)
{
    // Bytes that are not valid UTF-8 give null here. The fallback string keeps such a column in
    // the row, since a null result would make the row reader drop it.
    auto* string = CFStringCreateWithBytes (nullptr, (const UInt8*) bytes.data(), (CFIndex) bytes.size(), kCFStringEncodingUTF8, false);
    return string != nullptr ? (CFTypeRef) string : (CFTypeRef) CFStringCreateWithCString (nullptr, "", kCFStringEncodingUTF8);
}

/** The value of one column of a text-protocol row, owned by the caller; null when the column
    gives no value (a date that does not parse). */
CFTypeRef qlMySQLPlainValue (const char* raw, unsigned long length, const MYSQL_FIELD& field)
{
    // A null pointer is how the client library reports SQL NULL. It must be handled before the
    // std::string is built, which cannot be made from a null pointer.
    if (raw == nullptr)
        return kCFNull;

    const std::string bytes (raw, length);   // NUL-terminated for the number readers

    switch (field.type)
    {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        {
            // Decimals pass through a binary double too, so a text such as "0.1" becomes the
            // nearest double rather than an exact decimal.
            const double value = std::atof (bytes.c_str());
            return CFNumberCreate (nullptr, kCFNumberFloat64Type, &value);
        }

        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_BIT:
        {
            const SInt32 value = (SInt32) std::atol (bytes.c_str());
            return CFNumberCreate (nullptr, kCFNumberSInt32Type, &value);
        }

        case MYSQL_TYPE_LONGLONG:
        {
            const SInt64 value = (SInt64) std::strtoll (bytes.c_str(), nullptr, 0);
            return CFNumberCreate (nullptr, kCFNumberSInt64Type, &value);
        }

        case MYSQL_TYPE_NULL:
            return kCFNull;

        case MYSQL_TYPE_TIMESTAMP:
            // Servers since MySQL 4.1 send a timestamp as a date and time; older ones as 14 digits.
            if (auto date = qlMySQLParseRowDate ("yyyyMMddHHmmss", bytes))
                return date;
            return qlMySQLParseRowDate ("yyyy-MM-dd H:m:s", bytes);

        case MYSQL_TYPE_DATE:      return qlMySQLParseRowDate ("yyyy-MM-dd", bytes);
        case MYSQL_TYPE_DATETIME:  return qlMySQLParseRowDate ("yyyy-MM-dd H:m:s", bytes);
        // A year is delivered as a date like the other calendar types, not as a number.
        case MYSQL_TYPE_YEAR:      return qlMySQLParseRowDate ("yyyy", bytes);

        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            return qlMySQLTextValue (bytes);

        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            // TEXT columns arrive under the same type codes as BLOB columns, so the character set
            // decides: 63 is MySQL's binary set and gives raw data, another number gives text.
            if (field.charsetnr != 63)
                return qlMySQLTextValue (bytes);
            return CFDataCreate (nullptr, (const UInt8*) bytes.data(), (CFIndex) bytes.size());

        // Types without a case of their own are handed over as their raw bytes, so the column
        // still appears in the row.
        default:
            return CFDataCreate (nullptr, (const UInt8*) bytes.data(), (CFIndex) bytes.size());
    }
}

void qlMySQLReleaseValue (CFTypeRef value)
{
    // kCFNull is a shared constant that qlMySQLPlainValue returns without creating it, so there is
    // no reference of ours to give back.
    if (value != nullptr && value != (CFTypeRef) kCFNull)
        CFRelease (value);
}
}

MySQLResult::MySQLResult (MySQLConnection::Ptr connectionToUse, st_mysql_res* resultToOwn)
    : connection (std::move (connectionToUse)), result (resultToOwn)
{
}

MySQLResult::~MySQLResult()
{
    const juce::ScopedLock sl (connection->lock);

    if (result != nullptr)
        mysql_free_result (result);
}

namespace
{
/** Fetches the next row of the result and hands take each column's plain value (null columns
    left out); false when there is no further row. */
template <typename Take>
bool qlMySQLFetchRowValues (MYSQL_RES* result, Take&& take)
{
    if (result == nullptr)
        return false;

    auto row = mysql_fetch_row (result);
    if (row == nullptr)
        return false;

    // The lengths describe only the row just fetched, so they are asked for again on each call.
    // They are needed because a binary value may contain zero bytes, which rules out strlen.
    const auto* lengths = mysql_fetch_lengths (result);
    const auto* fields = mysql_fetch_fields (result);

    for (unsigned int i = 0; i < mysql_num_fields (result); ++i)
    {
        const auto value = qlMySQLPlainValue (row[i], lengths[i], fields[i]);
        // Null means "no value" and skips the column, whereas SQL NULL arrives as kCFNull and is
        // passed on.
        if (value == nullptr)
            continue;

        // The value is only lent to the callback: the reference is dropped on the next line, so a
        // container has to hold one of its own.
        take (fields[i], value);
        qlMySQLReleaseValue (value);
    }
    return true;
}
}

boost::shared_ptr<QLCFDictionary> MySQLResult::fetchRowDictionary()
{
    const juce::ScopedLock sl (connection->lock);
    auto record = boost::shared_ptr<QLCFDictionary> (new QLCFDictionary());
    // The record is made before it is known whether a row is left, and it is returned only if one
    // was fetched. A row whose columns were all skipped is thus an empty record, not null.
    const bool fetched = qlMySQLFetchRowValues (result, [&record] (const MYSQL_FIELD& field, CFTypeRef value)
    {
        record->setValue (value, QLUTF8Text::toString (field.name != nullptr ? field.name : ""));
    });
    return fetched ? record : boost::shared_ptr<QLCFDictionary>();
}

boost::shared_ptr<QLCFArray> MySQLResult::fetchRowArray()
{
    const juce::ScopedLock sl (connection->lock);
    auto values = boost::shared_ptr<QLCFArray> (new QLCFArray());
    const bool fetched = qlMySQLFetchRowValues (result, [&values] (const MYSQL_FIELD&, CFTypeRef value)
    {
        // Skipped columns leave no gap: a row of three columns whose second is an unparsable date
        // gives two entries, with the third column at index 1.
        values->append (value);
    });
    return fetched ? values : boost::shared_ptr<QLCFArray>();
}

void MySQLResult::seek (juce::uint64 row)
{
    const juce::ScopedLock sl (connection->lock);

    // Rows count from 0, so seek (0) makes the next fetch return the first row again. The row
    // number is not checked against getNumRows() here.
    if (result != nullptr)
        mysql_data_seek (result, (my_ulonglong) row);
}

juce::uint64 MySQLResult::getNumRows()
{
    const juce::ScopedLock sl (connection->lock);
    return result != nullptr ? (juce::uint64) mysql_num_rows (result) : 0;
}

unsigned int MySQLResult::getNumFields()
{
    const juce::ScopedLock sl (connection->lock);
    return result != nullptr ? (unsigned int) mysql_num_fields (result) : 0;
}
