#include "database/stores/StoreSchema.h"

#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"

namespace StoreSchema
{
const char* const createTable = "CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)";

int readVersion (QLSQLite& db)
{
    auto statement = db.prepare ("select `version` from `schema`");
    if (statement == nullptr)
        return -1;

    try
    {
        const auto row = statement->executeAndFetchRow();
        return row.empty() ? -1 : juce::jmax (0, sqliteRowGetInt (row, 0));
    }
    catch (...)
    {
        jassertfalse;
        return -1;
    }
}

void setVersion (QLSQLite& db, int version)
{
    db.execute ("UPDATE `schema` SET `version` =" + juce::String (version));
}

void insertRow (QLSQLite& db, const juce::String& columnList, int version, const juce::String& extraValues)
{
    // The name sits between double quotes as the stores have always written it; a double quote
    // inside it is doubled so the text stays one literal whatever the application is called.
    const auto name = "\"" + getQLApplicationName().replace ("\"", "\"\"") + "\"";
    db.execute ("INSERT into `schema` (" + columnList + ") VALUES (" + name + "," + juce::String (version)
                + extraValues + ")");
}
}
