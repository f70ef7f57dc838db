#pragma once

#include "QLJuce.h"

class QLSQLite;

/** The `schema` table that every per-user side store carries: one row with the application's
    name and the store's version. */
namespace StoreSchema
{
/** The statement that creates the two-column table. */
extern const char* const createTable;

/** The version of the first `schema` row, or -1 when the table holds no row (a new file). */
int readVersion (QLSQLite& db);

/** "UPDATE `schema` SET `version` =" and the number. */
void setVersion (QLSQLite& db, int version);

/** Inserts the row (application name, version); extraValues are appended after the version,
    each preceded by a comma, for stores whose table has more columns. */
void insertRow (QLSQLite& db, const juce::String& columnList, int version, const juce::String& extraValues = {});
}
