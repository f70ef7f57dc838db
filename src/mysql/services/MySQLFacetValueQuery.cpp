/*
 * Lists the distinct values of one metadata field. read looks the field up among the facet names,
 * lets statement write the SQL for either the facet's rdb_ table or the metadata column, and hands
 * the rows to sortLanguageField before returning them. hasFacetTable stands apart from that path
 * and asks the server whether a facet's table exists.
 */
#include "mysql/services/MySQLFacetValueQuery.h"

#include "tags/services/QLLocaleManager.h"

#include <boost/make_shared.hpp>

#include <cstring>

juce::String MySQLFacetValueQuery::quoteName (const juce::String& name)
{
    // Doubling a backtick keeps it inside the quoted name: a`b becomes `a``b`.
    return "`" + name.replace ("`", "``") + "`";
}

// A non-empty facet selects its own table and column is then ignored. A non-empty idSelect goes
// between the parentheses of "in" as it stands, so it must be a select or a list of record ids.
juce::String MySQLFacetValueQuery::statement (const juce::String& database, const juce::String& facet,
                                              const juce::String& column, const juce::String& idSelect)
{
    const auto metadata = quoteName (database) + "." + quoteName ("metadata");

    if (facet.isNotEmpty())
    {
        // Facet Artist in database lib is read from `lib`.`rdb_Artist`.`Artist`; with an idSelect
        // it is reached through the metadata column _ArtistLink.
        const auto table = quoteName (database) + "." + quoteName ("rdb_" + facet);
        const auto value = table + "." + quoteName (facet);

        if (idSelect.isEmpty())
            return "select " + value + " from " + table + " group by " + value;

        // The left join keeps the records without a link: they give the NULL row.
        return "select " + value + " from (select " + quoteName ("_" + facet + "Link") + " as Link from " + metadata
               + " where RecID in (" + idSelect + ")) as t1 left join " + table + " on " + table + ".RecID = t1.Link group by "
               + value;
    }

    if (idSelect.isEmpty())
        return "select distinct " + quoteName (column) + " from " + metadata + " order by " + quoteName (column);

    return "select distinct " + quoteName (column) + " from " + metadata + " where RecID in (" + idSelect + ") order by "
           + quoteName (column);
}

// False stands for a failed statement as well as for a missing table. No lock is taken here, so
// the caller must hold the connection's.
bool MySQLFacetValueQuery::hasFacetTable (MYSQL* connection, const juce::String& database, const juce::String& field)
{
    if (connection == nullptr)
        return false;

    MYSQL_STMT* stmt = mysql_stmt_init (connection);
    if (stmt == nullptr)
        return false;

    // Bound, not spliced: the names come from the database and the user's field choices.
    const char* sql = "select count(*) from information_schema.tables where table_schema = ? and table_name = ?";
    bool found = false;

    // The parameters keep only pointers to these strings and lengths, which must therefore outlive
    // mysql_stmt_execute.
    const auto schema = database.toStdString();
    const auto table = ("rdb_" + field).toStdString();
    unsigned long lengths[2] = { (unsigned long) schema.size(), (unsigned long) table.size() };
    MYSQL_BIND params[2] {};
    params[0].buffer_type = MYSQL_TYPE_STRING;
    params[0].buffer = (void*) schema.data();
    params[0].length = &lengths[0];
    params[1].buffer_type = MYSQL_TYPE_STRING;
    params[1].buffer = (void*) table.data();
    params[1].length = &lengths[1];

    long long count = 0;
    MYSQL_BIND out {};
    out.buffer_type = MYSQL_TYPE_LONGLONG;
    out.buffer = &count;

    if (mysql_stmt_prepare (stmt, sql, (unsigned long) std::strlen (sql)) == 0 && mysql_stmt_bind_param (stmt, params) == 0
        && mysql_stmt_execute (stmt) == 0 && mysql_stmt_bind_result (stmt, &out) == 0 && mysql_stmt_fetch (stmt) == 0)
        found = count > 0;

    mysql_stmt_close (stmt);
    return found;
}

// A null pointer means missing input or a failed query; an empty list means the query found no
// values.
MySQLFacetValueQuery::SharedStrings MySQLFacetValueQuery::read (MYSQL* connection, const juce::String& database,
                                                                const juce::String& field, const juce::StringArray& facetNames,
                                                                const juce::String& idSelect, juce::CriticalSection& lock)
{
    if (connection == nullptr || field.isEmpty())
        return {};

    const juce::ScopedLock sl (lock);

    // The match ignores case, but the facet list's spelling goes into the SQL, since table names
    // can be case-sensitive on the server.
    const auto index = facetNames.indexOf (field, true);
    const auto facet = index >= 0 ? facetNames[index] : juce::String();
    const auto sql = statement (database, facet, facet.isEmpty() ? field : juce::String(), idSelect);

    if (mysql_real_query (connection, sql.toRawUTF8(), (unsigned long) sql.getNumBytesAsUTF8()) != 0)
    {
        juce::Logger::writeToLog ("MySQL facet values failed: " + juce::String::fromUTF8 (mysql_error (connection)));
        return {};
    }

    auto values = boost::make_shared<juce::StringArray>();
    if (auto* result = mysql_store_result (connection))
    {
        while (auto row = mysql_fetch_row (result))
        {
            // NULL becomes an empty string, so records without a link show up as an empty entry.
            const auto* lengths = mysql_fetch_lengths (result);
            values->add (row[0] != nullptr ? juce::String::fromUTF8 (row[0], (int) lengths[0]) : juce::String());
        }
        mysql_free_result (result);
    }
    else if (mysql_field_count (connection) != 0)
    {
        // A non-zero field count means the query should have given rows, so the missing result is
        // an error.
        juce::Logger::writeToLog ("MySQL facet values failed: " + juce::String::fromUTF8 (mysql_error (connection)));
        return {};
    }

    sortLanguageField (field, *values);
    return values;
}

void MySQLFacetValueQuery::sortLanguageField (const juce::String& field, juce::StringArray& values)
{
    // Category_fr passes on the text fr; a plain Category has no underscore and keeps the server's
    // order.
    if (field.contains ("_") && field.contains ("Category"))
        QLLocaleManager::getInstance()->getCollator (values, field.fromFirstOccurrenceOf ("_", false, false));
}
