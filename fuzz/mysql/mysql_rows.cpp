// The rows a MySQL server sends as the client library delivers them (a stored result of the text
// protocol: each value followed by a zero byte, the row's pointers one past its last value), read
// by MySQLResult into records and value arrays: every column type's conversion (numbers, dates
// of each form, texts that need not be UTF-8, binary and text blobs), NULL columns, and seeks.
// The result is laid out as the library lays out its own, so its own fetch and free run on it.
// Input: the column count (first byte, 1 to 8), per column its type (an index into the types
// below), a binary-charset flag and a name (length byte, bytes), then rows until the input
// ends, each value a length byte (255: NULL) and its bytes.
#include "FuzzSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/client/MySQLConnection.h"
#include "mysql/client/MySQLResult.h"

#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const enum_field_types rowFieldTypes[] = {
    MYSQL_TYPE_DECIMAL, MYSQL_TYPE_TINY, MYSQL_TYPE_SHORT, MYSQL_TYPE_LONG, MYSQL_TYPE_FLOAT, MYSQL_TYPE_DOUBLE,
    MYSQL_TYPE_NULL, MYSQL_TYPE_TIMESTAMP, MYSQL_TYPE_LONGLONG, MYSQL_TYPE_INT24, MYSQL_TYPE_DATE, MYSQL_TYPE_TIME,
    MYSQL_TYPE_DATETIME, MYSQL_TYPE_YEAR, MYSQL_TYPE_NEWDATE, MYSQL_TYPE_VARCHAR, MYSQL_TYPE_BIT, MYSQL_TYPE_NEWDECIMAL,
    MYSQL_TYPE_ENUM, MYSQL_TYPE_SET, MYSQL_TYPE_TINY_BLOB, MYSQL_TYPE_MEDIUM_BLOB, MYSQL_TYPE_LONG_BLOB, MYSQL_TYPE_BLOB,
    MYSQL_TYPE_VAR_STRING, MYSQL_TYPE_STRING, MYSQL_TYPE_GEOMETRY,
};

struct RowReader
{
    const uint8_t* p;
    const uint8_t* end;
    bool take (size_t n) const  { return (size_t) (end - p) >= n; }
    int byte()                  { return take (1) ? *p++ : -1; }
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    RowReader in { input.bytes, input.bytes + input.length };
    const unsigned columns = 1 + (input.selector & 7);

    // The column definitions (names kept alive here, as the library keeps them in its pool).
    std::vector<std::string> names (columns);
    auto* fields = static_cast<MYSQL_FIELD*> (std::calloc (columns, sizeof (MYSQL_FIELD)));
    for (unsigned c = 0; c < columns; ++c)
    {
        const int type = in.byte(), binary = in.byte(), length = in.byte();
        if (type < 0 || binary < 0 || length < 0 || ! in.take ((size_t) length))
        {
            std::free (fields);
            return 0;
        }
        names[c].assign (reinterpret_cast<const char*> (in.p), (size_t) length);
        in.p += length;
        fields[c].name = const_cast<char*> (names[c].c_str());
        fields[c].name_length = (unsigned) names[c].size();
        fields[c].type = rowFieldTypes[(size_t) type % (sizeof (rowFieldTypes) / sizeof (rowFieldTypes[0]))];
        fields[c].charsetnr = (binary & 1) != 0 ? 63 : 45;
    }

    // The rows: each in one buffer of zero-terminated values, its pointers into it (field count
    // plus one, the last one past the end), linked as the library links them.
    // Reserved: the row pointers point into these strings, which must not move.
    constexpr size_t maxRows = 64;
    std::vector<std::string> buffers;
    std::vector<std::vector<char*>> pointers;
    std::vector<std::vector<bool>> nulls;
    buffers.reserve (maxRows);
    pointers.reserve (maxRows);
    nulls.reserve (maxRows);
    while (in.p < in.end && buffers.size() < maxRows)
    {
        std::string buffer;
        std::vector<size_t> offsets;
        std::vector<bool> isNull;
        for (unsigned c = 0; c < columns; ++c)
        {
            const int length = in.byte();
            const bool null = length == 255 || length < 0;
            const size_t n = null ? 0 : std::min ((size_t) length, (size_t) (in.end - in.p));
            offsets.push_back (buffer.size());
            isNull.push_back (null);
            if (! null)
            {
                buffer.append (reinterpret_cast<const char*> (in.p), n);
                in.p += n;
                buffer.push_back ('\0');
            }
        }
        offsets.push_back (buffer.size() + 1);
        buffer.push_back ('\0');
        buffers.push_back (std::move (buffer));
        pointers.emplace_back();
        for (size_t i = 0; i < offsets.size(); ++i)
            pointers.back().push_back (nullptr);
        nulls.push_back (std::move (isNull));
        auto& row = pointers.back();
        for (unsigned c = 0; c <= columns; ++c)
            row[c] = (c < columns && nulls.back()[c]) ? nullptr : &buffers.back()[0] + offsets[c];
    }
    std::vector<MYSQL_ROWS> rows (buffers.size());
    for (size_t r = 0; r < rows.size(); ++r)
    {
        rows[r].data = pointers[r].data();
        rows[r].length = (unsigned long) buffers[r].size();
        rows[r].next = r + 1 < rows.size() ? &rows[r + 1] : nullptr;
    }

    // The result as mysql_store_result makes it: the lengths right after the structure; its data
    // and fields freed by the library (the pools are empty: everything in them is ours).
    auto* result = static_cast<MYSQL_RES*> (std::calloc (1, sizeof (MYSQL_RES) + sizeof (unsigned long) * columns));
    auto* rowData = static_cast<MYSQL_DATA*> (std::calloc (1, sizeof (MYSQL_DATA)));
    rowData->rows = (my_ulonglong) rows.size();
    rowData->fields = columns;
    rowData->data = rows.empty() ? nullptr : rows.data();
    result->row_count = rows.size();
    result->field_count = columns;
    result->fields = fields;
    result->data = rowData;
    result->data_cursor = rowData->data;
    result->lengths = reinterpret_cast<unsigned long*> (result + 1);
    result->eof = 1;

    {
        MySQLResult reader (MySQLConnection::getInstance(), result);
        const auto count = reader.getNumRows();
        reader.getNumFields();
        while (auto record = reader.fetchRowDictionary())
            record->toXmlString ("row", false);
        reader.seek (count / 2);
        while (auto values = reader.fetchRowArray())
            values->toStringArray();
        reader.seek (count + 3);
        reader.fetchRowArray();
    }
    std::free (fields);
    return 0;
}
