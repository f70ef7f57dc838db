#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

#include <mysql.h>

/**
    The values of a prepared statement's result row, read from the buffers the client library
    fills (bound as MySQLStatement binds them): what a column's bytes mean by its type, its
    unsigned flag, its character set and, for times, its name.
*/
namespace MySQLStatementValues
{
/** The buffer a column is bound to: its type's size, or for texts and blobs the longest value
    when the result knows it, else at most 64 kB (a longer value is fetched again at its length). */
unsigned long bufferSize (const MYSQL_FIELD& field, bool maxLengthKnown);

/** One fetched column as a var: void for NULL; false in `ok` for a type no reader knows. The
    buffer holds at least the type's size, and length bytes for texts, blobs and decimals. */
juce::var toVar (const MYSQL_FIELD& field, const char* bytes, unsigned long length, bool isNull, bool& ok);

/** A column bound as a string buffer of that capacity: its text (empty for NULL), no longer
    than the buffer holds whatever length the library reports. */
juce::String boundText (const char* buffer, size_t capacity, unsigned long length, bool isNull);

/** The same column as a runtime object, owned by the caller; null for a type no reader knows. */
CFTypeRef toCFValue (const MYSQL_FIELD& field, const char* bytes, unsigned long length, bool isNull);
}
