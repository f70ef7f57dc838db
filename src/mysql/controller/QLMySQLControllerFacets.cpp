/*
 * Keeps facet values in the MySQL database: a facet is a `metadata` column with a value table
 * `rdb_<name>` beside it, and records point to a row of that table through `_<name>Link`. The
 * loaders fill columnNames and facetNames, and the later methods test fields against these lists
 * before they create, weight or clean a facet table. A new table goes from createFacetTable to
 * ensureUniqueFacetValues, which has mergeFacetTwins join duplicates before it adds the unique
 * key. Methods hold the connection's lock while their statements run, and getFacetValuesForSearch
 * hands it on instead. The lock is a re-entrant juce::CriticalSection, so methods may call each
 * other while holding it.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/values/QLCFDictionary.h"
#include "mysql/handler/MySQLFacetValueQuery.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

// Fills columnNames once. A list with entries is kept as it is, while a list left empty by a
// failed query is asked for again at the next call.
void QLMySQLController::loadColumnNames()
{
    if (! columnNames.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = run ("SHOW FIELDS from " + qualified ("metadata"));
    if (statement == nullptr || statement->getNumRows() == 0)
        return;

    while (auto row = statement->fetchRowDictionary (true))
    {
        // `RecID` and link columns such as `_LibraryLink` join tables and hold no values of their
        // own. Both tests on the name must hold, so a column `_Notes` would still be listed.
        const auto field = row->getString ("Field");
        if (field == "RecID" || (field.startsWith ("_") && field.endsWith ("Link")))
            continue;
        columnNames.add (field);
    }
}

// Derives the facet names from the table names: `rdb_Library` loses its first four characters and
// becomes `Library`. The spelling is the server's, and facetSpelling relies on that. Like
// columnNames, the list is loaded only while it is empty.
void QLMySQLController::loadFacetNames()
{
    if (! facetNames.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (auto tables = readColumn ("show tables from " + quoteName (databaseName) + " like 'rdb_%%'"))
        for (const auto& table : *tables)
            facetNames.add (table.substring (4));
}

// Looks the field up without regard to case and gives back the listed spelling: with `Library` in
// the list, `library` yields `Library`. An empty string means that the field is no facet, and
// callers use it as that test.
juce::String QLMySQLController::facetSpelling (const juce::String& field) const
{
    const auto index = facetNames.indexOf (field, true);
    return index >= 0 ? facetNames[index] : juce::String();
}

// Turns an existing column into a facet. For `Library` this makes the table `rdb_Library`, then
// the column `_LibraryLink` in `metadata` with the index `Librarylinkindex`. The name must match
// columnNames in case too, and nothing happens while that list is not loaded.
void QLMySQLController::createFacetTable (const juce::String& facetField, int width)
{
    if (! columnNames.contains (facetField))
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // An existing facet keeps its table: recreating it empty would leave every link pointing
    // nowhere.
    const auto table = "rdb_" + facetField;
    // The cached list may lack a table that another client has made since it was loaded, so the
    // server is asked as well before anything is dropped.
    const bool exists = facetNames.contains (facetField)
                        || MySQLFacetValueQuery::hasFacetTable (connection->getHandle(), databaseName, facetField);

    if (exists)
    {
        juce::Logger::writeToLog ("create normaled table: " + facetField + " is a facet already");
        return;
    }

    const auto value = quoteName (facetField);
    connection->execute ("DROP TABLE if exists " + qualified (table));
    // The key covers what fits a MyISAM key of 1000 bytes at four bytes a utf8mb4 character.
    connection->execute ("CREATE TABLE  " + qualified (table) + " (`RecID` int(10) unsigned NOT NULL AUTO_INCREMENT," + value + " varchar("
                         + juce::String (width) + ") DEFAULT NULL, `weighting` int(10) unsigned NOT NULL default '0', PRIMARY KEY (`RecID`),KEY "
                         + quoteName (facetField + "_key") + " (" + value + (width > 250 ? "(250)" : "") + ")) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci");
    checkError ("create normaled table");

    // Existing records get link 0, which matches no value row because AUTO_INCREMENT starts at 1.
    // So 0 stands for "no value linked", and the column needs no NULL.
    connection->execute ("ALTER TABLE " + qualified ("metadata") + " ADD COLUMN " + quoteName ("_" + facetField + "Link")
                         + " INT UNSIGNED NOT NULL DEFAULT 0,ADD INDEX " + quoteName (facetField + "linkindex") + "("
                         + quoteName ("_" + facetField + "Link") + ")");
    checkError ("create alter main table");
    // Runs last because it needs both parts: the merge rewrites the link column, and the unique
    // key goes on the value table.
    ensureUniqueFacetValues ({ facetField });
}

// Lists the values of one field among the current results. Without results, or if the temporary
// table cannot be made, it falls back to the values of the whole database. Null means no rows, a
// failed query or an exception, so callers must test the pointer.
QLDatabaseController::SharedStrings QLMySQLController::getFacetValuesForResults (const juce::String& field)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    try
    {
        juce::String sql;
        const auto value = quoteName (field);

        // The temporary table holds the record ids of the results, and the join on `_tempRecID`
        // limits `metadata` to them. The group by then leaves one row per value.
        if (! results.empty() && createTempTableFromResults())
        {
            const auto temp = quoteName (tempTableName);
            sql = "SELECT " + value + " from " + qualified ("metadata") + "," + quoteName (databaseName) + "." + temp + " where `metadata`.`RecID`="
                  + temp + ".`_tempRecID` group by " + value;
        }
        else
        {
            // Exactly one of the two names is filled: a facet is passed in its listed spelling,
            // another field as the plain column name.
            const auto facet = facetSpelling (field);
            sql = MySQLFacetValueQuery::statement (databaseName, facet, facet.isEmpty() ? field : juce::String(), {});
        }

        auto statement = run (sql);
        if (statement == nullptr || statement->getNumRows() == 0)
            return {};

        auto values = boost::make_shared<juce::StringArray>();
        while (auto row = statement->fetchRowDictionary (false))
        {
            // Rows fetched with false are read by position, so "0" is the first column. NULL and
            // empty text both show as "n/a", which keeps records without a value visible in the
            // list.
            const auto text = row->getString ("0");
            values->add (text.isEmpty() ? juce::String ("n/a") : text);
        }
        return values;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("getFacetValuesForResults: ") + QLUTF8Text::toString (e.what()));
        jassertfalse;
        return {};
    }
}

// Lists the values of a field for the records that a search finds. A void request leaves idSelect
// empty, so no record selection is passed on, whereas a request without conditions becomes a
// select over all of `metadata`.
QLDatabaseController::SharedStrings QLMySQLController::getFacetValuesForSearch (const juce::String& field, const juce::var& request)
{
    juce::String idSelect;
    juce::StringArray values;

    if (! request.isVoid())
    {
        // A request that asks for nothing in particular selects every record.
        idSelect = buildSearchQuery (request, values);
        if (idSelect.isEmpty())
            idSelect = "SELECT `recid` from " + qualified ("metadata");
    }

    auto connection = getConnection();
    // The lock is passed on and not taken here. The strings that buildSearchQuery collected must
    // travel with idSelect, as they belong to that statement.
    return MySQLFacetValueQuery::read (connection->getHandle(), databaseName, field, facetNames, idSelect, connection->lock, values);
}

// Counts the rows of each facet table with one query per facet. A facet whose count fails is left
// out, just like an empty one. The result is sorted without regard to case.
juce::StringArray QLMySQLController::getFacetsWithValues()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    juce::StringArray withValues;
    for (const auto& facet : facetNames)
        if (auto statement = run ("SELECT COUNT(*) as count from " + qualified ("rdb_" + facet)))
            if (auto row = statement->fetchRowDictionary (true))
                if (row->getInt ("count") > 0)
                    withValues.add (facet);

    withValues.sort (true);
    return withValues;
}

// Deletes the value rows that no record links to. It changes the value table alone and leaves
// `metadata` untouched.
void QLMySQLController::removeOrphanFacetValues (const juce::String& field)
{
    // Table names are case-sensitive on most servers: the facet list's spelling names the table.
    const auto facetField = facetSpelling (field);
    if (facetField.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto table = qualified ("rdb_" + facetField);
    // The left join keeps value rows without a matching record and fills their `metadata` side
    // with NULL. The link column itself is NOT NULL, so a NULL here can only mean that no record
    // matched.
    const auto link = "`metadata`." + quoteName ("_" + facetField + "Link");
    const auto sql = "delete " + table + " from " + table + " left join " + qualified ("metadata") + " on " + quoteName ("rdb_" + facetField)
                     + ".`RecID` =" + link + " where " + link + " is NULL";

    auto statement = connection->prepare (sql);
    if (statement == nullptr || statement->execute().isNotEmpty())
    {
        juce::Logger::writeToLog ("removeOrphanFacetValues failed: " + facetField);
        jassertfalse;
    }
}

// Picks one of three sources: `metadata` filtered by another column, the facet's own table, or the
// distinct values of the whole column. The filter applies only if both its field and its value are
// given.
QLDatabaseController::SharedStrings QLMySQLController::getDistinctValues (const juce::String& field, const juce::String& whereField,
                                                                            const juce::String& whereValue)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto value = quoteName (field);
    SharedStrings list;

    // The value is bound to the placeholder. Column names cannot be bound in MySQL, so they go
    // through quoteName into the text.
    if (whereField.isNotEmpty() && whereValue.isNotEmpty())
        list = readColumn ("select distinct " + value + " from " + qualified ("metadata") + " where " + quoteName (whereField) + " = ? order by " + value,
                           { whereValue });
    else if (facetNames.contains (field))
        list = readColumn ("select " + value + " from " + qualified ("rdb_" + field) + " order by " + value);
    else
        list = readColumn ("select distinct " + value + " from " + qualified ("metadata") + " order by " + value);

    // An empty list is turned into null, so callers have a single test for "no values".
    return list != nullptr && ! list->isEmpty() ? list : nullptr;
}

// Resolves the folder to its row id in `rdb_Pathname` and returns the paths of the records linked
// to it. An unknown folder gives null.
QLDatabaseController::SharedStrings QLMySQLController::getFilePathsForFacetValue (const juce::String& folder)
{
    auto list = readColumn ("SELECT `FilePath` from " + qualified ("metadata") + " where _PathnameLink in (select `recid` from "
                            + qualified ("rdb_Pathname") + " where `Pathname` = ?)", { folder });
    return list != nullptr && ! list->isEmpty() ? list : nullptr;
}

// Stores the order of the list as weights: for {"B", "A"}, B gets 0 and A gets 1, and an ascending
// sort by `weighting` gives back that order. Rows whose value is not in the list keep their old
// weight.
void QLMySQLController::setFacetWeighting (SharedStrings values, const juce::String& field)
{
    const auto facetField = facetSpelling (field);
    if (values == nullptr || facetField.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("UPDATE " + qualified ("rdb_" + facetField) + " SET `weighting` = ? where " + quoteName (facetField) + "=?");
    if (statement == nullptr)
        return;

    for (int i = 0; i < values->size(); ++i)
    {
        statement->bind (1, i);
        statement->bind (2, (*values)[i]);
        statement->execute();
        // The one prepared statement serves the whole loop, so it is reset before the next pair is
        // bound.
        statement->reset();
    }
}

// Reads the libraries in the order that setFacetWeighting stored. Null means that there is no
// Library facet, while a failed query or an empty table gives an empty list.
QLDatabaseController::SharedStrings QLMySQLController::getLibraryWeighting()
{
    if (facetSpelling ("Library").isEmpty())
        return {};

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = run ("SELECT rdb_Library.Library as `LibraryWeighting` FROM rdb_Library order by `weighting` asc");
    auto list = boost::make_shared<juce::StringArray>();

    if (statement != nullptr)
        while (auto row = statement->fetchRowDictionary (true))
            list->add (row->getString ("LibraryWeighting"));

    return list;
}

//==================================================================================================
// One row per value: writers that add the same new value at once must meet on one row.

void QLMySQLController::ensureUniqueFacetValues (const juce::StringArray& facets)
{
    // Can be called again at any time: tables that already have a unique key besides the primary
    // one are passed over.
    if (facets.isEmpty() || databaseName.isEmpty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    // The merges and the keys group and rewrite whole tables: on a large library that is more
    // than the read bound of one lookup.
    const MySQLConnection::MaintenanceScope maintenance (*connection);

    // The value tables that have their unique key already: one question for all of them.
    const auto keyed = readColumn ("SELECT DISTINCT `table_name` from information_schema.statistics where `table_schema` = ?"
                                   " and `table_name` like 'rdb\\_%' and `non_unique` = 0 and `index_name` <> 'PRIMARY'",
                                   { databaseName });

    for (const auto& facet : facets)
    {
        // Compared without regard to case, because some servers store table names in lower case.
        // If the list of keyed tables could not be read, each facet goes through the merge and the
        // key attempt.
        const auto table = "rdb_" + facet;
        if (keyed != nullptr && keyed->contains (table, true))
            continue;

        const auto addKey = "ALTER TABLE " + qualified (table) + " ADD UNIQUE KEY " + quoteName (facet + "_unique") + " (" + quoteName (facet) + ")";

        // A writer of another client may add a twin between the merge and the key: merge again.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto merged = mergeFacetTwins (facet);
            if (merged > 0)
                juce::Logger::writeToLog ("MySQL: " + juce::String (merged) + " values stored twice in " + table + " of " + databaseName
                                          + " merged into their first rows");

            // execute returns 0 on success. Error 1062 is MySQL's duplicate entry, the one case in
            // which another merge can help, so the loop repeats for it and stops for other errors.
            // After three failed attempts the table stays without the key until a later call.
            if (connection->execute (addKey) == 0)
            {
                juce::Logger::writeToLog ("MySQL: " + table + " of " + databaseName + " keeps one row per value");
                break;
            }

            // 1062: a twin again; anything else (a key too long for this server, no privilege) is
            // left as it is, and values are looked up before they are added, as before.
            if (connection->getErrorNumber() != 1062)
            {
                juce::Logger::writeToLog ("MySQL: " + table + " of " + databaseName + " gets no unique key: " + connection->getErrorText());
                break;
            }
        }
    }
}

// Joins rows that hold the same value into the one with the lowest id and returns how many rows
// were deleted. NULL values are left alone, since a unique key accepts several of them.
int QLMySQLController::mergeFacetTwins (const juce::String& facet)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    const MySQLConnection::MaintenanceScope maintenance (*connection);

    const auto table = qualified ("rdb_" + facet);
    const auto value = quoteName (facet);
    const auto link = quoteName ("_" + facet + "Link");

    // Grouped as the unique key compares them (the column's collation).
    auto twins = run ("SELECT MIN(`RecID`) as `keep`, GROUP_CONCAT(`RecID`) as `ids` from " + table + " where " + value
                      + " is not null group by " + value + " having count(*) > 1");
    if (twins == nullptr)
        return 0;

    // The groups are read to the end before the first write, so no update runs in the middle of
    // reading the result.
    std::vector<std::pair<juce::String, juce::String>> merges;
    while (const auto row = twins->fetchRowDictionary (true))
    {
        // With the ids "7,3,12", keep is 3 and others becomes "7,12". The ids are parsed and
        // written out again as numbers, so just digits and commas reach the statements below.
        const auto keep = row->getInt64 ("keep");
        juce::StringArray others;
        for (const auto& id : juce::StringArray::fromTokens (row->getString ("ids"), ",", {}))
            if (id.getLargeIntValue() != keep && id.getLargeIntValue() > 0)
                others.add (juce::String (id.getLargeIntValue()));

        if (keep > 0 && ! others.isEmpty())
            merges.emplace_back (juce::String (keep), others.joinIntoString (","));
    }

    int deleted = 0;
    for (const auto& [keep, others] : merges)
    {
        // The records first: a row is deleted only once nothing links to it.
        if (connection->execute ("UPDATE " + qualified ("metadata") + " SET " + link + " = " + keep + " where " + link + " in (" + others + ")") != 0)
            continue;

        // Reached only after the links were moved. If the update fails, the twins stay, are not
        // counted, and turn up again in the next merge.
        if (connection->execute ("DELETE from " + table + " where `RecID` in (" + others + ")") == 0)
            deleted += (int) connection->getAffectedRows();
    }

    return deleted;
}
