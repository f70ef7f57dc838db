#pragma once

#include "QLJuce.h"

class MySQLConnection;

/**
    Brings a database that older builds made in the three-byte "utf8" character set (utf8mb3,
    which stores every character beyond the Basic Multilingual Plane as "?") to utf8mb4, once:
    the database's default and every table that holds utf8mb3 text. Each such column keeps its
    type, nullability and default and gets the utf8mb4 twin of its collation (utf8mb3_general_ci
    becomes utf8mb4_general_ci, which compares every stored text as before); the text of the
    Basic Multilingual Plane is the same bytes in both, so no value changes. A table whose
    conversion the server refuses (no ALTER privilege, a key or row that would not fit) is left
    as it was and said in the log: names beyond the Basic Multilingual Plane cannot be stored
    there; a column is never made another type. Tables in other character sets are left alone. Runs under the connection's lock,
    awaiting answers for the maintenance bound (a large table is rewritten whole).
*/
class MySQLWideText
{
public:
    /** True when nothing of the database is left in utf8mb3 afterwards (also when nothing was). */
    static bool widen (MySQLConnection& connection, const juce::String& database);

    /** The utf8mb4 collation that compares as the given one: its utf8mb4 twin for a utf8 or
        utf8mb3 collation, utf8mb4_general_ci for any other. */
    static juce::String wideCollation (const juce::String& collation);
};
