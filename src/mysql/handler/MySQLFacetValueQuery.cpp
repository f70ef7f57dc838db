/*
 * Reads the distinct values of one field, either from a facet's own table or from a column of the
 * metadata table. The read method picks the case, has the SQL composed and run under the caller's
 * lock, and passes the values on for language fields. Names are quoted and spliced into the text,
 * since a placeholder cannot stand for an identifier, while values are bound. An optional id
 * selection limits the records, and its placeholders must match the bound values in number and
 * order.
 */
#include "mysql/handler/MySQLFacetValueQuery.h"
#include "mysql/client/MySQLStatementValues.h"

#include "tags/locale/QLLocaleManager.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <cstring>
#include <string>
#include <vector>

// A backtick inside the name is doubled, so it stays part of the name instead of ending it.
juce::String MySQLFacetValueQuery::quoteName (const juce::String& name)
{
    return "`" + name.replace ("`", "``") + "`";
}

// A non-empty facet decides the case, and column is then unused. idSelect enters the text as it
// is, so it must be SQL that yields record ids.
juce::String MySQLFacetValueQuery::statement (const juce::String& database, const juce::String& facet,
                                              const juce::String& column, const juce::String& idSelect)
{
    const auto metadata = quoteName (database) + "." + quoteName ("metadata");

    if (facet.isNotEmpty())
    {
        // For the facet Artist, the values are in column Artist of rdb_Artist, and metadata points
        // to them through _ArtistLink.
        const auto table = quoteName (database) + "." + quoteName ("rdb_" + facet);
        const auto value = table + "." + quoteName (facet);

        // Without a record filter the facet table is read alone, so values that no record links to
        // are listed too.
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

// False means a failed query as well as a missing table. No lock is taken here, so the caller must
// keep other threads off the connection.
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

    // The bindings hold pointers to these strings and lengths, which must stay alive until the
    // statement has executed.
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

    // count(*) gives a row even when no table matches, so the number decides, not the fetch alone.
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

namespace
{
/** Runs the statement with the values bound as texts and reads its first column; false when
    any step fails (the caller logs). */
bool readBound (MYSQL* connection, const juce::String& sql, const juce::StringArray& values, juce::StringArray& out)
{
    MYSQL_STMT* stmt = mysql_stmt_init (connection);
    if (stmt == nullptr)
        return false;

    // The list is complete before any data() pointer is taken; growing it later could move the
    // strings and leave the bindings dangling.
    std::vector<std::string> texts;
    for (const auto& value : values)
        texts.push_back (value.toStdString());

    std::vector<unsigned long> lengths (texts.size());
    std::vector<MYSQL_BIND> params (texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        lengths[i] = (unsigned long) texts[i].size();
        params[i] = {};
        params[i].buffer_type = MYSQL_TYPE_STRING;
        params[i].buffer = (void*) texts[i].data();
        params[i].length = &lengths[i];
    }

    // The first column by its length; the buffer grows when a value does not fit.
    std::vector<char> buffer (256);
    unsigned long length = 0;
    my_bool isNull = 0;
    MYSQL_BIND column {};
    column.buffer_type = MYSQL_TYPE_STRING;
    column.buffer = buffer.data();
    column.buffer_length = (unsigned long) buffer.size();
    column.length = &length;
    column.is_null = &isNull;

    // The placeholder count is checked before binding because the client reads one binding per
    // placeholder and would run past a shorter array.
    bool ok = mysql_stmt_prepare (stmt, sql.toRawUTF8(), (unsigned long) sql.getNumBytesAsUTF8()) == 0
              && mysql_stmt_param_count (stmt) == (unsigned long) params.size()
              && (params.empty() || mysql_stmt_bind_param (stmt, params.data()) == 0)
              && mysql_stmt_execute (stmt) == 0 && mysql_stmt_bind_result (stmt, &column) == 0 && mysql_stmt_store_result (stmt) == 0;

    while (ok)
    {
        const auto code = mysql_stmt_fetch (stmt);
        if (code == MYSQL_NO_DATA)
            break;
        // Values read before the error stay in out; read drops the whole list when it gets false.
        if (code == 1)
        {
            ok = false;
            break;
        }

        // A 300-byte value reports length 300 against the 256-byte buffer, which grows to 300
        // before the column is fetched again from offset 0. Later rows keep the larger buffer.
        if (code == MYSQL_DATA_TRUNCATED && length > buffer.size())
        {
            buffer.resize (length);
            column.buffer = buffer.data();
            column.buffer_length = (unsigned long) buffer.size();
            mysql_stmt_fetch_column (stmt, &column, 0, 0);
        }

        out.add (MySQLStatementValues::boundText (buffer.data(), buffer.size(), length, isNull != 0));
        // The statement keeps its own copy of the binding, so a buffer that moved while growing
        // must be bound again before the next fetch.
        column.buffer = buffer.data();
        column.buffer_length = (unsigned long) buffer.size();
        mysql_stmt_bind_result (stmt, &column);
    }

    mysql_stmt_close (stmt);
    return ok;
}
}

MySQLFacetValueQuery::SharedStrings MySQLFacetValueQuery::read (MYSQL* connection, const juce::String& database,
                                                                const juce::String& field, const juce::StringArray& facetNames,
                                                                const juce::String& idSelect, juce::CriticalSection& lock,
                                                                const juce::StringArray& idValues)
{
    // A null pointer means failure or nothing to ask; a query that finds no rows returns an empty
    // list instead.
    if (connection == nullptr || field.isEmpty())
        return {};

    const juce::ScopedLock sl (lock);

    // The match ignores case and the list's spelling is used from here: field artist with Artist
    // in the list reads rdb_Artist. Without a match the field is taken as a metadata column.
    const auto index = facetNames.indexOf (field, true);
    const auto facet = index >= 0 ? facetNames[index] : juce::String();
    const auto sql = statement (database, facet, facet.isEmpty() ? field : juce::String(), idSelect);
    auto values = boost::make_shared<juce::StringArray>();

    if (! readBound (connection, sql, idValues, *values))
    {
        juce::Logger::writeToLog ("MySQL facet values failed: " + QLUTF8Text::toString (mysql_error (connection)));
        return {};
    }

    sortLanguageField (field, *values);
    return values;
}

// Applies only to names holding both parts, compared with case: Category_en passes en, the text
// after the first underscore. Other fields keep the order the server gave.
void MySQLFacetValueQuery::sortLanguageField (const juce::String& field, juce::StringArray& values)
{
    if (field.contains ("_") && field.contains ("Category"))
        QLLocaleManager::getInstance()->getCollator (values, field.fromFirstOccurrenceOf ("_", false, false));
}
