/*
 * Runs the selections that decide which records are shown, and reads the value lists, single
 * fields and artwork that go with them. The where and select methods build a condition and pass it
 * to selectRecIDsJoined, which searches the whole library or only the current results and ends in
 * runResultQuery, where the results are replaced and the change is posted. selectRecIDSet and
 * selectRecIDsWhere return a set of ids instead and leave the shown results alone. Value lists go
 * from findValueField through valueListStatement to readValueList. Conditions are pasted into the
 * SQL as they come, so whoever builds one must quote and escape it first.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "foundation/formats/QLBoundedImages.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"

namespace
{
// Decides whether a condition brings its own join or needs a "where" or "and" before it. The test
// is case-sensitive and looks at the very first character: "join x" or " JOIN x" counts as a plain
// condition.
bool isJoin (const juce::String& condition)
{
    return condition.startsWith ("JOIN") || condition.startsWith ("LEFT JOIN");
}
}

// With the prefix "ql_", the condition "RecID > 0" gives "select `ql_metadata`.`RecID` from
// `ql_metadata` where RecID > 0". An empty condition would leave the "where" with nothing after
// it, so callers test for that first.
juce::String QLSQLiteController::selectRecIDsStatement (const juce::String& condition) const
{
    const auto metadata = tablePrefix + "metadata";
    return "select `" + metadata + "`.`RecID` from `" + metadata + "` " + (isJoin (condition) ? "" : "where ") + condition;
}

// The common path of the selections that change what is shown. The result is the number of records
// now shown, but 0 also covers an empty condition, a failed temp table and a failed query, so it
// does not prove that the results were emptied.
int QLSQLiteController::selectRecIDsJoined (const juce::String& condition, bool)
{
    // Leaves before the narrowing and playlist flags are touched, so an empty condition changes
    // nothing.
    if (condition.isEmpty())
        return 0;

    const juce::ScopedLock sl (controllerLock);
    juce::String sql;

    if (searchWithinResults && ! results.empty())
    {
        // A narrowing that cannot be made fails: it never becomes a search of the whole library,
        // and the rows it was to narrow stay shown for the next try.
        if (! createTempTableFromResults())
            return 0;

        const auto metadata = tablePrefix + "metadata";
        const auto temp = getTempRecIDTableName();
        // The condition carries on the "on" clause of the inner join, which filters just as a
        // "where" would; a condition that starts with its own join follows the clause directly. An
        // "order by" or "limit" at the end of the condition still applies to the whole statement.
        sql = "select `" + metadata + "`.`RecID` from `" + temp + "` inner join `" + metadata + "` on (`"
              + metadata + "`.`RecID`=`" + temp + "`.`_tempRecID`) " + (isJoin (condition) ? "" : " and ") + condition;
    }
    else
    {
        if (searchWithinResults)
        {
            // Nothing left to narrow to: the selection runs over the whole library again.
            searchWithinResults = false;
            withinResultSet.clear();
        }
        else
        {
            // A plain search of the library ends the playlist view. A narrowing leaves the flag as
            // it was.
            showingPlaylist = false;
        }

        sql = selectRecIDsStatement (condition);
    }

    return runResultQuery (sql, false);
}

// Replaces the shown results only after the ids have been read in full. On an empty statement, no
// database or a failed read, the old results stay and no change is posted; a query that finds no
// rows does empty them and does post.
int QLSQLiteController::runResultQuery (const juce::String& sql, bool)
{
    const juce::ScopedLock sl (controllerLock);

    if (sql.isEmpty() || database == nullptr)
        return 0;

    // Ids only, no rows: a listing of the whole library holds nothing else per record.
    std::vector<int> ids;

    if (! QLControllerQuery::readIds (database.get(), sql, ids))
        return 0;

    // The swap avoids copying a long list; the old ids are freed with the local vector on return.
    results.swap (ids);
    postResultsChanged (true);
    return (int) results.size();
}

// Collects ids as bits, so repeats merge and the order of the query is lost: rows 7, 3, 7 set bits
// 3 and 7. Neither results nor the narrowing flag plays a part.
QLDatabaseController::SharedBits QLSQLiteController::selectRecIDSet (const juce::String& sql)
{
    const juce::ScopedLock sl (controllerLock);

    if (sql.isEmpty() || database == nullptr)
        return {};

    std::vector<int> ids;

    if (! QLControllerQuery::readIds (database.get(), sql, ids))
        return {};

    auto bits = boost::make_shared<juce::BigInteger>();

    for (const auto id : ids)
        if (id >= 0)
            bits->setBit (id);

    // An empty set comes back as a null pointer, the same as a failed read, so callers cannot tell
    // the two apart and must test before use.
    return bits->isZero() ? SharedBits() : bits;
}

// Tries the field as a plain column first and then as a facet. If neither yields a condition the
// answer is null, which keeps an unknown field from selecting the whole library.
QLDatabaseController::SharedBits QLSQLiteController::selectRecIDsWhere (const juce::String& field, const juce::String& value,
                                                                        bool flagA, bool flagB)
{
    auto condition = buildColumnFilter (field, value, flagA, flagB);

    if (condition.isEmpty())
        condition = buildFilterClause (field, value, flagA, flagB, true);

    if (condition.isEmpty())
        return {};

    return selectRecIDSet (selectRecIDsStatement (condition));
}

// Newest means the highest RecID, not a date. While narrowing is on, the limit counts within the
// current results. SQLite takes a negative limit as no limit.
int QLSQLiteController::whereNewest (int count)
{
    return selectRecIDsJoined ("`RecID` > 0 order by RecID desc limit " + juce::String (count), false);
}

int QLSQLiteController::whereEnteredSince (int timeValue)
{
    return selectRecIDsJoined ("`EntryDate` >=" + juce::String (timeValue), false);
}

int QLSQLiteController::whereAll()
{
    return selectRecIDsJoined ("`" + tablePrefix + "metadata`.RecID > 0", false);
}

// The "order by" rides along at the end of the condition, so nothing may be appended after it
// except a limit.
int QLSQLiteController::whereAllByReleaseDate()
{
    return selectRecIDsJoined ("`" + tablePrefix + "metadata`.RecID > 0 order by ReleaseDate desc", false);
}

int QLSQLiteController::whereDirty()
{
    return selectRecIDsJoined ("`" + tablePrefix + "metadata`._Dirty > 0", false);
}

// The bare column name also works in a narrowing, because the temp table calls its own column
// _tempRecID and RecID stays unambiguous in the join.
juce::String QLSQLiteController::whereAllRecIDs()
{
    return "RecID > 0";
}

int QLSQLiteController::selectAllRecIDs()
{
    return selectRecIDsJoined (whereAllRecIDs(), false);
}

int QLSQLiteController::selectDateRange (const juce::String& field, juce::Time from, juce::Time to)
{
    const auto condition = whereDateRange (field, from, to);
    return condition.isEmpty() ? 0 : selectRecIDsJoined (condition, false);
}

// Runs a selection and returns its count, although it is named for a clause. The criteria query
// becomes a subselect, so it must yield a single column of ids.
int QLSQLiteController::buildRecIDListClause (const SearchCriteria& criteria, int mode)
{
    const auto query = buildCriteriaQuery (criteria, mode);
    return query.isEmpty() ? 0 : selectRecIDsJoined ("`recid` in (" + query + ")", false);
}

// For the prefix "ql_" and the facet "Genre" this names the column Genre of the table
// ql_rdb_Genre.
juce::String QLSQLiteController::facetValueColumn (const juce::String& facet) const
{
    return quoteName (tablePrefix + "rdb_" + facet) + "." + quoteName (facet);
}

QLDatabaseController::SharedStrings QLSQLiteController::readValueList (const juce::String& sql,
                                                                       const std::vector<boost::any>& binds)
{
    auto values = boost::make_shared<juce::StringArray>();

    if (! QLControllerQuery::readTexts (database.get(), sql, binds, *values))
        return {};

    // NULL and the empty text are both "no value" and both read as empty, and a facet value
    // "n/a" chooses the records without a value: they are one entry, "n/a", where the first came.
    bool noValueListed = false;
    // The index moves on only when an entry stays, since a removal shifts the next one into its
    // place. "", "Jazz", "n/a" becomes "n/a", "Jazz": the first entry is renamed, the third
    // dropped.
    for (int i = 0; i < values->size();)
    {
        if (values->getReference (i).isNotEmpty() && values->getReference (i) != "n/a")
        {
            ++i;
            continue;
        }
        if (noValueListed)
        {
            values->remove (i);
            continue;
        }
        values->getReference (i++) = "n/a";
        noValueListed = true;
    }

    return values;
}

// Builds one of four statements: facet or metadata column, over the whole library or only the ids
// that idSelect yields. A facet takes precedence and column is then unused. Facets get distinct
// values by grouping, columns by "distinct". Any placeholders inside idSelect are the only ones in
// the statement, so its binds can be used unchanged.
juce::String QLSQLiteController::valueListStatement (const juce::String& facet, const juce::String& column, const juce::String& idSelect)
{
    const auto metadata = quoteName (tablePrefix + "metadata");

    if (facet.isNotEmpty())
    {
        const auto table = quoteName (tablePrefix + "rdb_" + facet);

        if (idSelect.isEmpty())
            return "select " + facetValueColumn (facet) + " from " + table + " group by  " + facetValueColumn (facet);

        // The left join keeps the records without a value: they give the NULL row ("n/a").
        return "select " + facetValueColumn (facet) + " from ((SELECT " + quoteName ("_" + facet + "Link") + " as Link from " + metadata
               + " where recid in (" + idSelect + ")) as t1) left join " + table + " on " + table + ".recid=t1.Link group by  "
               + facetValueColumn (facet);
    }

    if (idSelect.isEmpty())
        return "select distinct " + quoteName (column) + " from " + metadata + " order by " + quoteName (column);

    return "select distinct " + quoteName (column) + " from " + metadata + " where recid in (" + idSelect + ")  order by " + quoteName (column);
}

QLDatabaseController::SharedStrings QLSQLiteController::getFacetValuesForResults (const juce::String& field)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    juce::String facet, column;

    if (! findValueField (field, facet, column))
        return {};

    // Without the temp table there is nothing to limit the list to, so it shows the values of the
    // whole library.
    if (! createTempTableFromResults())
        return readValueList (valueListStatement (facet, column, {}), {});

    const auto temp = quoteName (getTempRecIDTableName());

    if (facet.isNotEmpty())
        return readValueList (valueListStatement (facet, column, "select `_tempRecID` from " + temp), {});

    const auto metadata = quoteName (tablePrefix + "metadata");
    // Starting from the temp table with a left join keeps an id that has no metadata row; its NULL
    // value then reads as "n/a".
    return readValueList ("select distinct " + quoteName (column) + " from " + temp + " left join " + metadata + " on " + metadata
                              + ".recid= " + temp + ".`_tempRecID`  order by " + quoteName (column),
                          {});
}

juce::StringArray QLSQLiteController::getFacetsWithValues()
{
    const juce::ScopedLock sl (controllerLock);
    juce::StringArray kept;

    if (database == nullptr)
        return kept;

    if (auto facets = getFacetTableNames())
    {
        for (const auto& facet : *facets)
        {
            const auto query = QLControllerQuery::run (database.get(),
                                                       "SELECT COUNT(*) as count from " + quoteName (tablePrefix + "rdb_" + facet));

            if (query.firstInt (0) > 0)
                kept.add (facet);
        }
    }

    // Sorted without regard to case, so the order of the table names does not show.
    kept.sort (true);
    return kept;
}

// The value is put into the text, not bound, because the result is a clause for other statements:
// "Don't" ends as like '%don''t%'. An unknown field gives an empty clause.
juce::String QLSQLiteController::buildContainsClause (const juce::String& field, const juce::String& value)
{
    const auto column = metadataColumn (field);

    if (column.isEmpty())
        return {};

    // SQLite literals need only their apostrophes doubled; a doubled double quote would be
    // searched for as two characters.
    return quoteName (column) + " like '%" + sqliteEscapeString (value.toLowerCase()) + "%'";
}

juce::var QLSQLiteController::getFieldsForRecID (int recID, const juce::String& field)
{
    if (database == nullptr || ! database->isOpen() || recID <= 0 || field.isEmpty())
        return {};

    const juce::ScopedLock sl (controllerLock);
    const auto column = metadataColumn (field);

    if (column.isEmpty())
        return {};

    // The column name can't be bound, so it comes from metadataColumn, which lets through only
    // known names; the id is bound.
    const auto query = QLControllerQuery::run (database.get(),
                                               "SELECT " + quoteName (column) + " from " + quoteName (tablePrefix + "metadata") + " where recid=?",
                                               { recID }, 1);

    if (query.rows.empty() || query.firstRow().empty())
        return {};

    const auto& cell = query.firstRow()[0];

    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so each
    // storage type is tried in turn. A cell of none of these types, such as NULL, ends as a void
    // var.
    if (const auto* i = boost::any_cast<juce::int64> (&cell))    return *i;
    if (const auto* d = boost::any_cast<double> (&cell))         return *d;
    if (const auto* s = boost::any_cast<juce::String> (&cell))   return *s;
    if (const auto* b = boost::any_cast<SharedBlock> (&cell))    return *b != nullptr ? juce::var (**b) : juce::var();

    return {};
}

void QLSQLiteController::executeStatement (const juce::String& sql)
{
    const juce::ScopedLock sl (controllerLock);

    if (database != nullptr)
        database->execute (sql);
}

juce::Image QLSQLiteController::getArtworkImageForRecID (int recID)
{
    const auto bytes = getArtworkForRecID (recID);

    // Data of four bytes or fewer is treated as no artwork and never reaches the image loader.
    if (bytes == nullptr || bytes->getSize() <= 4)
        return {};

    return loadBoundedImage (bytes->getData(), bytes->getSize());
}

void QLSQLiteController::clearArtworkGroupCache()
{
    const juce::ScopedLock sl (controllerLock);
    artworkGroupCache.clear();
}

// On success exactly one of facet and column is filled. A name known as both is taken as a facet,
// and valueListStatement relies on that choice.
bool QLSQLiteController::findValueField (const juce::String& field, juce::String& facet, juce::String& column)
{
    // Only names the library knows reach a statement.
    facet = findFacet (field);
    column = facet.isEmpty() ? metadataColumn (field) : juce::String();
    return facet.isNotEmpty() || column.isNotEmpty();
}

juce::String QLSQLiteController::metadataColumn (const juce::String& field)
{
    // The name lists leave out the row id, which is a column all the same.
    if (field.equalsIgnoreCase ("recid"))
        return "recid";

    return findColumn (field);
}
