#pragma once

#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"

namespace qltest
{
/** Every row of a query on a summary database, columns joined by "|", rows sorted. */
inline juce::StringArray summaryRows (QLSQLite& db, const juce::String& sql)
{
    juce::StringArray rows;
    auto statement = db.prepare (sql);
    if (statement == nullptr || statement->execute().isNotEmpty())
        return rows;

    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
    {
        juce::StringArray cells;
        for (int i = 0; i < (int) row.size(); ++i)
            cells.add (sqliteRowGetString (row, i));
        rows.add (cells.joinIntoString ("|"));
    }
    rows.sort (false);
    return rows;
}
}
