// The rows of a prepared statement as the client library leaves them in the buffers the program
// binds (MySQLStatement's result buffers, the facet query's string column): every column type's
// reading (numbers, times, decimals, texts that need not be UTF-8, binary and text blobs), as a
// var and as a runtime object, and the bound texts whatever length the library reports.
// Input: the column count (first byte, 1 to 8), per column its type (an index into the types
// below), a flags byte (bit 0: unsigned, bit 1: binary character set) and a name (length byte,
// bytes); then rows until the input ends, each value a length byte (255: NULL) and its bytes,
// in a buffer of the size the statement binds for the column (or the value's length, as a value
// fetched again at its own length has).
#include "FuzzSupport.h"

#include "mysql/client/MySQLStatementValues.h"

#include <string>
#include <vector>

namespace
{
const enum_field_types statementFieldTypes[] = {
    MYSQL_TYPE_DECIMAL, MYSQL_TYPE_TINY, MYSQL_TYPE_SHORT, MYSQL_TYPE_LONG, MYSQL_TYPE_FLOAT, MYSQL_TYPE_DOUBLE,
    MYSQL_TYPE_NULL, MYSQL_TYPE_TIMESTAMP, MYSQL_TYPE_LONGLONG, MYSQL_TYPE_INT24, MYSQL_TYPE_DATE, MYSQL_TYPE_TIME,
    MYSQL_TYPE_DATETIME, MYSQL_TYPE_YEAR, MYSQL_TYPE_NEWDATE, MYSQL_TYPE_VARCHAR, MYSQL_TYPE_BIT, MYSQL_TYPE_NEWDECIMAL,
    MYSQL_TYPE_ENUM, MYSQL_TYPE_SET, MYSQL_TYPE_TINY_BLOB, MYSQL_TYPE_MEDIUM_BLOB, MYSQL_TYPE_LONG_BLOB, MYSQL_TYPE_BLOB,
    MYSQL_TYPE_VAR_STRING, MYSQL_TYPE_STRING, MYSQL_TYPE_GEOMETRY,
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const uint8_t* p = input.bytes;
    const uint8_t* const end = input.bytes + input.length;
    auto byte = [&]() -> int { return p < end ? *p++ : -1; };

    const unsigned columns = 1 + (input.selector & 7);
    std::vector<MYSQL_FIELD> fields (columns);
    std::vector<std::string> names (columns);
    for (unsigned c = 0; c < columns; ++c)
    {
        const int type = byte(), flags = byte(), length = byte();
        if (type < 0 || flags < 0 || length < 0 || end - p < length)
            return 0;
        names[c].assign (reinterpret_cast<const char*> (p), (size_t) length);
        p += length;
        auto& field = fields[c];
        field = {};
        field.type = statementFieldTypes[(size_t) type % (sizeof (statementFieldTypes) / sizeof (statementFieldTypes[0]))];
        field.flags = (flags & 1) != 0 ? UNSIGNED_FLAG : 0;
        field.charsetnr = (flags & 2) != 0 ? 63 : 33;
        field.name = names[c].data();
        field.length = 255;
    }

    while (p < end)
        for (unsigned c = 0; c < columns && p < end; ++c)
        {
            const int length = byte();
            const bool isNull = length == 255;
            const auto valueLength = isNull || length < 0 ? 0 : juce::jmin (length, (int) (end - p));
            const auto capacity = juce::jmax ((size_t) MySQLStatementValues::bufferSize (fields[c], false), (size_t) valueLength);
            std::vector<char> buffer (capacity + 1, 0);
            std::memcpy (buffer.data(), p, (size_t) valueLength);
            p += valueLength;

            bool ok = true;
            MySQLStatementValues::toVar (fields[c], buffer.data(), (unsigned long) valueLength, isNull, ok);
            if (const auto value = MySQLStatementValues::toCFValue (fields[c], buffer.data(), (unsigned long) valueLength, isNull);
                value != nullptr && value != (CFTypeRef) kCFNull)
                CFRelease (value);
            // The library reports a value's whole length even where its buffer holds less.
            MySQLStatementValues::boundText (buffer.data(), (size_t) valueLength, (unsigned long) length * 7u, isNull);
        }
    return 0;
}
