#pragma once

#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"

namespace qltest
{
/** Number of JUCE assertion lines the capture holds. */
inline int countAssertions (const LogCapture& log)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++n;
    return n;
}

/** Number of captured lines that are exactly the text. */
inline int countLines (const LogCapture& log, const juce::String& text)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line == text)
            ++n;
    return n;
}

/** The first column of the first row of a query, as text; "<no statement>" when it does not prepare. */
inline juce::String queryScalar (QLSQLite& db, const juce::String& sql)
{
    auto statement = db.prepare (sql);
    if (statement == nullptr)
        return "<no statement>";
    return sqliteRowGetString (statement->executeAndFetchRow(), 0);
}
}
