/*
 * Finds what a database still keeps in three-byte utf8 and converts it table by table. Two queries
 * on information_schema fill one map keyed by table name, the first with table defaults and the
 * second with column clauses, and a loop then sends one ALTER TABLE per entry. The catalogue is
 * read completely before the first table is changed. The session's SQL mode is switched for the
 * loop and put back after it, so nothing may return in between.
 */
#include "mysql/handler/MySQLWideText.h"

#include "foundation/values/QLCFDictionary.h"
#include "mysql/client/MySQLConnection.h"
#include "mysql/client/MySQLResult.h"
#include "mysql/handler/MySQLFacetValueQuery.h"

#include <mysql.h>

#include <cstring>
#include <map>

namespace
{
// The underscore is part of the test: "utf8mb4_general_ci" also begins with "utf8" but matches
// neither prefix, so text that is already wide is not picked up again.
bool qlIsNarrowCollation (const juce::String& collation)
{
    return collation.startsWithIgnoreCase ("utf8_") || collation.startsWithIgnoreCase ("utf8mb3_");
}

/** The column's definition as it stands, in utf8mb4. */
juce::String qlWideColumn (MySQLConnection& connection, const QLCFDictionary& column)
{
    // MODIFY replaces the whole definition, so whatever is not restated here is lost: without NOT
    // NULL the column would become nullable, and its default and comment would vanish. On MySQL a
    // varchar(64) in utf8_bin, not nullable, with default x becomes: varchar(64) CHARACTER SET
    // utf8mb4 COLLATE utf8mb4_bin NOT NULL DEFAULT 'x'.
    auto definition = "MODIFY " + MySQLFacetValueQuery::quoteName (column.getString ("COLUMN_NAME")) + " "
                      + column.getString ("COLUMN_TYPE") + " CHARACTER SET utf8mb4 COLLATE "
                      + MySQLWideText::wideCollation (column.getString ("COLLATION_NAME"))
                      + (column.getString ("IS_NULLABLE") == "YES" ? " NULL" : " NOT NULL");

    // MariaDB gives the default as SQL text (a literal quoted, NULL as the word); MySQL gives
    // the bare value of a literal.
    if (column.hasKey ("COLUMN_DEFAULT") && ! column.isNull ("COLUMN_DEFAULT"))
    {
        const auto value = column.getString ("COLUMN_DEFAULT");
        const char* server = connection.getHandle() != nullptr ? mysql_get_server_info (connection.getHandle()) : nullptr;
        const bool sqlText = server != nullptr && std::strstr (server, "MariaDB") != nullptr;
        // Quoting MariaDB's text again would make the quotes part of the default, and a default of
        // NULL would turn into the four-letter word. MySQL's bare value needs the quotes and the
        // escaping.
        definition << " DEFAULT " << (sqlText ? value : "'" + connection.escapeString (value) + "'");
    }

    if (const auto comment = column.getString ("COLUMN_COMMENT"); comment.isNotEmpty())
        definition << " COMMENT '" << connection.escapeString (comment) << "'";

    return definition;
}
}

juce::String MySQLWideText::wideCollation (const juce::String& collation)
{
    // The result goes into ALTER statements without quotes, so a name holding other characters
    // than those of a plain collation name is replaced as a whole.
    if (! collation.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
        return "utf8mb4_general_ci";
    // Cuts off the prefix, 8 characters here and 5 below: utf8mb3_unicode_ci and utf8_unicode_ci
    // both become utf8mb4_unicode_ci. A latin1_swedish_ci has neither prefix and ends at the
    // general collation.
    if (collation.startsWithIgnoreCase ("utf8mb3_"))
        return "utf8mb4_" + collation.substring (8);
    if (collation.startsWithIgnoreCase ("utf8_"))
        return "utf8mb4_" + collation.substring (5);
    return "utf8mb4_general_ci";
}

bool MySQLWideText::widen (MySQLConnection& connection, const juce::String& database)
{
    if (database.isEmpty())
        return true;

    const MySQLConnection::MaintenanceScope maintenance (connection);
    // The same name is needed in two forms: as a string literal to compare with the catalogue's
    // columns, and in backquotes where it names the database in ALTER statements.
    const auto schema = "'" + connection.escapeString (database) + "'";
    const auto qualifiedDatabase = MySQLFacetValueQuery::quoteName (database);

    // Tables made later without a character set of their own follow the database's.
    if (auto defaults = connection.query ("SELECT `DEFAULT_CHARACTER_SET_NAME`, `DEFAULT_COLLATION_NAME` from information_schema.schemata"
                                          " where `SCHEMA_NAME` = " + schema))
        if (auto row = defaults->fetchRowDictionary(); row != nullptr && row->getString ("DEFAULT_CHARACTER_SET_NAME") != "utf8mb4")
            if (connection.execute ("ALTER DATABASE " + qualifiedDatabase + " CHARACTER SET utf8mb4 COLLATE "
                                    + wideCollation (row->getString ("DEFAULT_COLLATION_NAME"))) != 0)
                juce::Logger::writeToLog ("MySQL: " + database + " keeps its default character set: " + connection.getErrorText());

    struct Change
    {
        juce::String collation;     // the table's utf8mb4 default
        juce::StringArray columns;  // MODIFY clauses of its utf8mb3 columns
        juce::String refusal;       // why the table is left as it is
    };
    // A table gets an entry for a narrow default, for a narrow column or for both, and the two
    // queries meet in the same entry through its name.
    std::map<juce::String, Change> narrow;

    if (auto tables = connection.query ("SELECT `TABLE_NAME`, `TABLE_COLLATION` from information_schema.tables where `TABLE_SCHEMA` = "
                                        + schema + " and `TABLE_TYPE` = 'BASE TABLE'"))
        while (auto row = tables->fetchRowDictionary())
        {
            const auto collation = row->getString ("TABLE_COLLATION");
            if (qlIsNarrowCollation (collation))
                narrow[row->getString ("TABLE_NAME")].collation = wideCollation (collation);
        }

    if (auto columns = connection.query ("SELECT c.`TABLE_NAME`, c.`COLUMN_NAME`, c.`COLUMN_TYPE`, c.`IS_NULLABLE`, c.`COLUMN_DEFAULT`,"
                                         " c.`COLLATION_NAME`, c.`COLUMN_COMMENT`, c.`EXTRA`, t.`TABLE_COLLATION` from information_schema.columns c"
                                         " join information_schema.tables t on t.`TABLE_SCHEMA` = c.`TABLE_SCHEMA` and t.`TABLE_NAME` = c.`TABLE_NAME`"
                                         " where c.`TABLE_SCHEMA` = " + schema + " and t.`TABLE_TYPE` = 'BASE TABLE'"
                                         " and c.`CHARACTER_SET_NAME` in ('utf8', 'utf8mb3') order by c.`TABLE_NAME`, c.`ORDINAL_POSITION`"))
        while (auto row = columns->fetchRowDictionary())
        {
            auto& table = narrow[row->getString ("TABLE_NAME")];
            // Empty when the table's own default is not narrow, as with a latin1 table holding one
            // utf8 column. Its default then becomes utf8mb4_general_ci, while its latin1 columns
            // stay as they are, because no clause names them.
            if (table.collation.isEmpty())
                table.collation = wideCollation (row->getString ("TABLE_COLLATION"));
            table.columns.add (qlWideColumn (connection, *row));

            // A generated column's definition is more than the clause above restates.
            if (row->getString ("EXTRA").isNotEmpty())
                table.refusal = "column " + row->getString ("COLUMN_NAME") + " is " + row->getString ("EXTRA");
        }

    bool wide = true;
    if (narrow.empty())
        return wide;

    // Strict for the changes: a lenient session would make a column that no longer fits a row
    // into another type instead of refusing.
    connection.execute ("SET @qlWideTextMode = @@SESSION.sql_mode, SESSION sql_mode = 'STRICT_ALL_TABLES'");

    for (const auto& [table, change] : narrow)
    {
        // A new table default applies only to columns added later, so the existing ones need their
        // MODIFY clauses. All go into one statement, so the table is rewritten once and is
        // converted as a whole or not at all.
        juce::StringArray clauses { "DEFAULT CHARACTER SET utf8mb4 COLLATE " + change.collation };
        clauses.addArray (change.columns);

        // A table with a refusal is never sent to the server, because the test on the left ends
        // the condition. A failure moves on to the next table.
        if (change.refusal.isEmpty() && connection.execute ("ALTER TABLE " + qualifiedDatabase + "." + MySQLFacetValueQuery::quoteName (table) + " "
                                + clauses.joinIntoString (", ")) == 0)
        {
            juce::Logger::writeToLog ("MySQL: " + table + " of " + database + " now stores text as utf8mb4");
            continue;
        }

        wide = false;
        // The server's text is read before the next statement replaces it, and only when there is
        // no refusal, since no ALTER was sent for such a table and the connection's text would
        // belong to another call.
        juce::Logger::writeToLog ("MySQL: " + table + " of " + database + " keeps the three-byte utf8 character set ("
                                  + (change.refusal.isNotEmpty() ? change.refusal : connection.getErrorText()) + "): names beyond the Basic Multilingual Plane cannot be stored there");
    }

    // The mode belongs to the session, and the connection is used for other statements afterwards.
    // Left strict, it would make the server refuse writes that it accepted before.
    connection.execute ("SET SESSION sql_mode = @qlWideTextMode");
    return wide;
}
