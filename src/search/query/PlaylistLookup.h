#pragma once

#include "database/sqlite/QLSQLite.h"

/** The row id of the playlist with this uuid in the `lists` table of the database attached to
    the connection under the given name (of several rows with the uuid, the first the database
    returns); -1 when there is none, or when the statement does not prepare (also a logged
    assertion).
    Header-only: it sits on the SQLite wrapper, which itself links search_query. */
inline int findListIdByUuid (QLSQLite& connection, const juce::String& databaseName, const juce::String& uuid)
{
    const juce::ScopedLock sl (connection.connectionLock);

    auto statement = connection.prepare ("SELECT `id` from `" + databaseName.replace ("`", "``")
                                         + "`.lists where `uuid` = ?");

    if (statement == nullptr)
    {
        // No such attached database or table: the caller leaves the search unrestricted.
        jassertfalse;
        return -1;
    }

    statement->bindString (1, uuid);

    try
    {
        if (! statement->execute().isEmpty())
            return -1;

        const auto row = statement->fetchRow();
        return row.empty() ? -1 : sqliteRowGetInt (row, 0);
    }
    catch (const std::exception&)
    {
        return -1;
    }
}
