/*
 * Turns search requests into SQL and runs them, keeping the ids found in results. Builder methods
 * write only a condition; selectRecIDsJoined completes it to a query, over the whole library
 * through runResultQuery or joined to a temporary table that holds the earlier results. A
 * condition that begins with a join brings its own where. The temporary table lives only as long
 * as the server session, so filling it allows for a session that ends midway. selectRecIDsWhere
 * and selectRecIDsIn use the same builders but return a set of ids.
 */
#include "mysql/controller/QLMySQLController.h"

#include "app/preferences/QLApplication.h"
#include "database/search/findparsemysql.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

namespace
{
// Bounds the length of one INSERT, since the server limits the size of a statement. At up to 13
// characters for a ten-digit id with its brackets and comma, 2000 ids take about 26,000
// characters.
constexpr int qlMySQLIdsPerInsert = 2000;

/** The definition of a temporary id table after its name. */
const char* const qlMySQLIdTableDefinition = "`(\t\t\t\t\t\t\t\t\t`_tempRecID` int(10) NOT NULL,\t\t\t\t\t\t\t\t\tPRIMARY KEY  (`_tempRecID`)\t\t\t\t\t\t\t\t\t)ENGINE = MEMORY";
// Differs from the definition above in MAX_ROWS, which tells the MEMORY engine how many rows to
// plan for.
const char* const qlMySQLVectorTableDefinition = "`(\t\t\t\t\t\t\t\t\t   `_tempRecID` int(10) NOT NULL,\t\t\t\t\t\t\t\t\t   PRIMARY KEY  (`_tempRecID`)\t\t\t\t\t\t\t\t\t   )ENGINE = MEMORY, MAX_ROWS=4200000000";

/** The process's name of the temporary id table: made on first use, never changed. */
const juce::String& qlMySQLProcessTempTableName()
{
    // A function's static is set up once, even when several threads call at the same time, so the
    // whole process shares one name.
    static const juce::String name (juce::Uuid().toString());
    return name;
}

// Tells how a condition is attached: a join follows the table name directly, anything else needs
// "where" or "and" before it. Only these two spellings are known, so a builder that starts with
// another kind of join must be added here.
bool qlMySQLStartsWithJoin (const juce::String& condition)
{
    const auto text = condition.trimStart();
    return text.startsWithIgnoreCase ("JOIN") || text.startsWithIgnoreCase ("LEFT JOIN");
}

/** A table name as the definitions above continue it: the opening backtick and the name with
    inner backticks doubled, without the closing one. */
juce::String qlMySQLOpenName (const juce::String& name)
{
    // A name a`b becomes `a``b, and the first character of the definition closes it.
    return "`" + name.replace ("`", "``");
}
}

//==================================================================================================
// Runners.

int QLMySQLController::selectRecIDsJoined (const juce::String& condition, bool flag)
{
    // An empty condition is how the builders say that they could not make one. It ends here with
    // the list untouched and never becomes a search for everything.
    if (condition.isEmpty())
        return 0;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    jassert (databaseName.isNotEmpty() && connection->isConnected());

    const bool joined = qlMySQLStartsWithJoin (condition);

    if (searchWithinResults && ! results.empty())
    {
        // A search within results that cannot narrow fails: it never becomes a search of the
        // whole library, and the results it was to narrow stay for the next try.
        if (! createTempTableFromResults())
            return 0;

        // A copy, so that the list can be put back if the server refuses the query.
        const auto within = results;
        const auto temp = quoteName (tempTableName);
        // A plain condition extends the "on" of the inner join with "and"; one that starts with a
        // join follows the closed bracket as it stands. Either way the condition comes last, so it
        // may end in "order by" or "limit".
        const auto sql = "select `metadata`.`RecID` from " + qualified (tempTableName) + " inner join " + qualified ("metadata")
                         + " on (`metadata`.`RecID`=" + temp + ".`_tempRecID`) " + (joined ? juce::String() : juce::String (" and ")) + condition;

        // Cleared only now, when the ids to narrow are already in the temporary table.
        results.clear();
        const auto count = connection->selectIntColumn (sql, results);
        if (checkError (sql).isNotEmpty())
        {
            // The old ids are back in the list, yet 0 is returned: it counts what this search
            // found, not what the list holds.
            results = within;
            postResultsChanged (true);
            return 0;
        }

        postResultsChanged (true);
        return count;
    }

    if (searchWithinResults)
    {
        // Nothing to search within: a plain search over the whole library.
        searchWithinResults = false;
        withinResultSet.clear();
    }

    // A search over the whole library ends the showing of a playlist; the narrowing branch above
    // leaves this flag alone.
    showingPlaylist = false;
    return runResultQuery ("select `metadata`.`RecID` from " + qualified ("metadata") + " " + (joined ? juce::String() : juce::String ("where ")) + condition,
                           flag);
}

int QLMySQLController::runResultQuery (const juce::String& sql, bool)
{
    if (sql.isEmpty())
    {
        jassertfalse;
        return 0;
    }

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    for (int attempt = 0;; ++attempt)
    {
        // Noted before the query is sent, so that lostConnection can be told which session it was
        // meant for.
        const auto session = connection->getSessionId();
        // Ids are gathered in a local list first, so a connection lost during the query leaves the
        // present results in place.
        std::vector<int> found;
        const auto count = connection->selectIntColumn (sql, found);

        if (connection->getErrorNumber() != 0 && lostConnection (nullptr, session))
        {
            // As a search: once more in a restarted server's new session, else the list stays.
            if (attempt == 0 && connection->ping())
                continue;

            tellSearchUnreachable();
            return 0;
        }

        results = std::move (found);
        checkError (sql);

        // Announced also when the server refused the statement: the list is empty now.
        postResultsChanged (true);
        return count;
    }
}

// "RecID > 0" stands for the whole library, because selectRecIDsJoined turns an empty condition
// away.
int QLMySQLController::whereAll()                      { return selectRecIDsJoined ("`metadata`.RecID > 0", false); }
int QLMySQLController::whereAllByReleaseDate()         { return selectRecIDsJoined ("`metadata`.RecID > 0 order by ReleaseDate desc", false); }
int QLMySQLController::whereDirty()                    { return selectRecIDsJoined ("`metadata`._Dirty > 0", false); }
// The time is in the unit of EntryDate, seconds since 2001, as whereDateRange writes it.
int QLMySQLController::whereEnteredSince (int time)    { return selectRecIDsJoined ("`metadata`.EntryDate >=" + juce::String (time), false); }
// Takes the highest ids as the newest records. The "order by" and "limit" work only because the
// condition ends the statement.
int QLMySQLController::whereNewest (int count)         { return selectRecIDsJoined ("`metadata`.RecID > 0 order by RecID desc limit " + juce::String (count), false); }
// RecID needs no table name even in a search within results, as the temporary table calls its
// column _tempRecID.
juce::String QLMySQLController::whereAllRecIDs()       { return "RecID > 0"; }
int QLMySQLController::selectAllRecIDs()               { return selectRecIDsJoined (whereAllRecIDs(), false); }

int QLMySQLController::selectDateRange (const juce::String& field, juce::Time from, juce::Time to)
{
    const auto condition = whereDateRange (field, from, to);
    // A field that is not a known column gives an empty condition, and so 0 with the list
    // unchanged.
    return condition.isEmpty() ? 0 : selectRecIDsJoined (condition, false);
}

juce::String QLMySQLController::whereAllRecIDs (const juce::String& expression)
{
    // The translator is given the address of this list, so the list must be declared first and
    // outlive it.
    juce::StringArray columns (getFullTextFieldNames());
    findparsemysql translator (&columns);
    return translator.buildCondition (expression);
}

int QLMySQLController::searchExpression (const juce::String& expression)
{
    return selectRecIDsJoined (whereAllRecIDs (expression), false);
}

// Runs the search and returns its count. Placing the criteria's select inside "in (...)" makes it
// a plain condition, which fits after "where" as well as after "and".
int QLMySQLController::buildRecIDListClause (const SearchCriteria& criteria, int mode)
{
    const auto select = buildCriteriaQuery (criteria, mode);
    return select.isEmpty() ? 0 : selectRecIDsJoined (" `metadata`.`recid` in (" + select + ")", false);
}

void QLMySQLController::selectAlbumOfRecord (int recID)
{
    const auto record = getRecordFields (recID, { "CDTitle", "Library" });
    // Two criteria, one for CDTitle and one for Library, each asking for the exact text the given
    // record holds.
    SearchCriteria criteria;

    for (const auto* field : { "CDTitle", "Library" })
    {
        SearchCriterion::Ptr criterion (new SearchCriterion());
        criterion->field = field;
        criterion->type = SearchCriterion::equal;
        criterion->datatype = SearchCriterion::text;
        criterion->value = record != nullptr ? record->getString (field) : juce::String();
        criteria.add (criterion);
    }

    buildRecIDListClause (criteria, 0);
}

void QLMySQLController::whereArtworkHash (const juce::String& hash)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("Select `RecID` from " + qualified ("artwork") + " where hash=? limit 1");
    if (statement == nullptr)
        return;

    statement->bind (1, hash);
    // A hash that is not stored ends here, and the list stays as it was.
    if (statement->execute().isNotEmpty() || statement->getNumRows() != 1)
        return;

    const auto row = statement->fetchRowDictionary (true);
    const auto artworkID = row != nullptr ? row->getInt ("RecID", 0) : 0;

    // Link 0 marks records without a picture, so searching for id 0 would list all of those.
    if (artworkID > 0)
        selectRecIDsJoined (" _PictureLink = " + juce::String (artworkID), false);
}

void QLMySQLController::whereArtworkHashes (const juce::StringArray& hashes)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The hashes are pasted in because one placeholder cannot stand for a list of varying length;
    // each is therefore escaped first. For a and b the query ends in in('a','b'), with the inner
    // quotes coming from the separator.
    juce::StringArray escaped;
    for (const auto& hash : hashes)
        escaped.add (connection->escapeString (hash));

    auto statement = connection->prepare ("Select `RecID` from " + qualified ("artwork") + " where hash in('" + escaped.joinIntoString ("','") + "')");
    if (statement == nullptr || statement->execute().isNotEmpty() || statement->getNumRows() == 0)
        return;

    juce::StringArray ids;
    while (const auto row = statement->fetchRowDictionary (true))
        if (const auto artworkID = row->getInt ("RecID", 0); artworkID >= 1)
            ids.add (juce::String (artworkID));

    // "in ()" is not valid SQL, so without any id there is no search.
    if (! ids.isEmpty())
        selectRecIDsJoined (" _PictureLink in (" + ids.joinIntoString (",") + ")", false);
}

//==================================================================================================
// Temporary id tables.

bool QLMySQLController::insertIds (const juce::String& table, const std::vector<int>& ids, const juce::String& caption)
{
    // The table name is pasted in as given, so it must come quoted and qualified. False is
    // returned at the first batch that fails; the batches before it stay in the table.
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // IGNORE: a list that names an id twice still fills the table (the key keeps one).
    const auto prefix = "INSERT IGNORE into " + table + " (`_tempRecID`) values ";

    // 4500 ids go out as the ranges 0 to 1999, 2000 to 3999 and 4000 to 4499.
    for (size_t first = 0; first < ids.size(); first += qlMySQLIdsPerInsert)
    {
        const auto last = juce::jmin (ids.size(), first + (size_t) qlMySQLIdsPerInsert);
        juce::String sql;
        // An estimate that saves regrowing the string; a longer text still fits, as the string
        // grows when needed.
        sql.preallocateBytes ((size_t) prefix.length() + (last - first) * 10);
        sql << prefix;

        // The ids 7, 8 and 9 become (7),(8),(9).
        for (auto i = first; i < last; ++i)
            sql << (i == first ? "(" : ",(") << ids[i] << ")";

        if (connection->execute (sql) != 0)
        {
            // Without a caption the error is left for the caller, as fillTempRecIDTable needs: its
            // caller reads the error number to decide on a second try.
            if (caption.isNotEmpty())
                checkError (caption);
            return false;
        }
    }

    return true;
}

// Drops, creates and fills the table, stopping at the first step that fails and naming it in
// failedStep. Nothing is reported here, because createTempRecIDTable may still succeed at its
// second try.
bool QLMySQLController::fillTempRecIDTable (const std::vector<int>& recIDs, juce::String& failedStep)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The name is kept once set, so a later fill drops the table of the one before and does not
    // leave it behind.
    if (tempTableName.isEmpty())
        tempTableName = qlMySQLProcessTempTableName();

    if (connection->execute ("DROP TEMPORARY TABLE if exists " + qualified (tempTableName)) != 0)
        failedStep = "Drop tempTable table";
    else if (connection->execute ("CREATE TEMPORARY TABLE " + quoteName (databaseName) + "." + qlMySQLOpenName (tempTableName) + qlMySQLIdTableDefinition) != 0)
        failedStep = "Create tempTable table";
    else if (! insertIds (qualified (tempTableName), recIDs, {}))
        failedStep = "Insert vector";
    else
        return true;

    return false;
}

bool QLMySQLController::createTempRecIDTable (std::vector<int>* recIDs)
{
    // Without ids no table is made, and false tells the caller not to query one.
    if (recIDs == nullptr || recIDs->empty())
        return false;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    jassert (databaseName.isNotEmpty() && connection->isConnected());

    // The table lives as long as the session: one that ends between the table's creation and
    // its fill (a server restarted, the client reconnected) takes the table with it, so the fill
    // is made again, once, in the new session.
    const auto session = connection->getSessionId();
    juce::String failedStep;
    if (fillTempRecIDTable (*recIDs, failedStep))
        return true;

    // 1146: the table just made is gone, which only a new session explains (the client
    // reconnects inside a statement, and a restarted server may hand out the old thread id).
    const auto error = connection->getErrorNumber();
    if (error == 1146)
        connection->noteLostConnection();

    // Only a changed session or a lost connection earns the second fill; any other error would
    // come back, so it goes straight to checkError.
    if (connection->getSessionId() != session || MySQLConnection::isLostConnectionError (error))
    {
        juce::Logger::writeToLog ("MySQL: " + failedStep + " failed in a session that ended (" + juce::String (connection->getErrorNumber())
                                  + "); filled again");
        // If this fails as well, failedStep names the step that stopped the second try, and that
        // is the one reported.
        if (fillTempRecIDTable (*recIDs, failedStep))
            return true;
    }

    checkError (failedStep);
    return false;
}

bool QLMySQLController::createTempTableFromResults()
{
    return createTempRecIDTable (getResults());
}

juce::String QLMySQLController::tempTableForVector (const juce::var& vec)
{
    jassert (vec.hasProperty ("umid") && vec.hasProperty ("items"));

    const auto* items = vec.getProperty ("items", {}).getArray();
    if (items == nullptr || items->isEmpty())
        return {};

    // Each umid has a table of its own, so several lists can exist side by side in a session: umid
    // 42 gives 42vector. The name is returned unquoted, so whoever puts it into SQL must quote it.
    const auto name = vec.getProperty ("umid", "vec_").toString() + "vector";

    std::vector<int> ids;
    ids.reserve ((size_t) items->size());
    for (const auto& item : *items)
        ids.push_back ((int) item);

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // A table left by an earlier call with the same umid would make the CREATE fail.
    connection->execute ("DROP TEMPORARY TABLE if exists " + qualified (name));
    connection->execute ("CREATE TEMPORARY TABLE " + quoteName (databaseName) + "." + qlMySQLOpenName (name) + qlMySQLVectorTableDefinition);
    if (checkError ("Create tempTable table").isNotEmpty())
        return {};

    // The name is returned only when all ids are in, so a caller never gets the name of a
    // half-filled table.
    return insertIds (qualified (name), ids, "Insert vector") ? name : juce::String();
}

// Sorts the present results by letting the server order them. The inner join also drops ids that
// no longer have a metadata record.
void QLMySQLController::recIDsInTempTableOrdered()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (! createTempTableFromResults())
        return;

    auto order = buildOrderClause();
    // Without an "order by" the server may return joined rows in any order, so the id serves when
    // the preferences name no column.
    if (order.isEmpty())
        order = " order by `RecID`";

    const auto temp = quoteName (tempTableName);
    const auto sql = "select `RecID` from " + qualified (tempTableName) + " join " + qualified ("metadata") + " on (" + temp
                     + ".`_tempRecID`=`metadata`.`RecID`) " + order;

    results.clear();
    connection->selectIntColumn (sql, results);
    checkError (sql);
    postResultsChanged (true);
}

void QLMySQLController::recIDsInTempTable (std::vector<int>& recIDs)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Filled from the caller's own list, which the query below then uses as its target.
    if (! createTempRecIDTable (&recIDs))
        return;

    const auto temp = quoteName (tempTableName);
    connection->selectIntColumn ("select `RecID` from " + qualified (tempTableName) + " join " + qualified ("metadata") + " on (" + temp
                                     + ".`_tempRecID`=`metadata`.`RecID`)",
                                 recIDs);
}

//==================================================================================================
// Clause builders.

juce::String QLMySQLController::buildFilterClause (const juce::String& field, const juce::String& value, bool contains, bool negate,
                                                  bool useFacet)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Escaping goes through the connection because it depends on the session's character set.
    const auto v = connection->escapeString (value);

    // A facet's values sit in a table rdb_ plus the field name, and metadata holds only a link to
    // them. Artist with Bach joins rdb_Artist on _ArtistLink and, with contains set, asks for like
    // '%Bach%'. This clause has its own "where", unlike the ones returned below.
    if (useFacet && facetNames.contains (field))
    {
        const auto table = quoteName ("rdb_" + field);
        juce::String clause = "JOIN " + qualified ("rdb_" + field) + " on `metadata`." + quoteName ("_" + field + "Link") + " = " + table
                              + ".RecID where " + table + "." + quoteName (field) + " ";

        if (contains)
            clause << (negate ? "not like '%" : "like '%") << v << "%'";
        else
            clause << (negate ? "!= '" : "= '") << v << "'";

        return clause;
    }

    const auto column = quoteName (field);

    // On a plain column, contains compares the beginning of the text. The length is taken from the
    // value before escaping: O'Neil counts 6 characters, though its escaped form has 7.
    if (contains)
        return "left(" + column + "," + juce::String (value.length()) + ") " + (negate ? "!= '" : "= '") + v + "'";

    return column + (negate ? " != '" : " = '") + v + "'";
}

juce::String QLMySQLController::buildColumnFilter (const juce::String& field, const juce::String& value, bool contains, bool negate)
{
    // Only known column names get into the SQL, and an empty value asks for no filter. The empty
    // clause tells selectRecIDsWhere to return null.
    if (! columnNames.contains (field) || value.isEmpty())
        return {};

    return buildFilterClause (field, value, contains, negate, true);
}

juce::String QLMySQLController::likeClause (const juce::String& field, int number)
{
    // Without wildcards, "like" matches only a value whose whole text is this number.
    return quoteName (field) + " like " + juce::String (number);
}

juce::String QLMySQLController::buildContainsClause (const juce::String& field, const juce::String& value)
{
    // Both sides are made lower case, so the match ignores case even where the column's collation
    // does not.
    return "lower(" + quoteName (field) + ") like '%" + escapeString (value.toLowerCase()) + "%'";
}

juce::String QLMySQLController::whereDateRange (const juce::String& field, juce::Time from, juce::Time to)
{
    if (! columnNames.contains (field))
        return {};

    juce::String low, high;

    if (field == "EntryDate" || field == "TouchedDate")
    {
        // Seconds since 2001 as stored; milliseconds kept, never rounded to a few digits.
        low = juce::String (QLCFDate (from).getAbsoluteTime(), 3);
        // Both bounds have the same form, a plain number with three decimals.
        high = juce::String (QLCFDate (to).getAbsoluteTime(), 3);
    }
    else if (field == "ReleaseDate")
    {
        // getMonth counts from 0, hence the 1 added: 5 March 2020 is written 2020-3-5.
        auto day = [] (juce::Time t) { return juce::String (t.getYear()) + "-" + juce::String (t.getMonth() + 1) + "-" + juce::String (t.getDayOfMonth()); };
        low = day (from);
        high = day (to);
    }
    else
    {
        jassertfalse;   // a column whose dates the range does not know how to write
    }

    const auto column = "`metadata`." + quoteName (field);
    // Both ends belong to the range, so a record dated exactly at either bound is found.
    return column + " >= '" + low + "' and " + column + " <= '" + high + "'";
}

juce::String QLMySQLController::buildOrderClause()
{
    const auto orderClause = QLApplication::getInstance()->v5Prefs.getChildWithName ("orderclause");
    juce::String order;

    // The order of the entries sets their rank: the first sorts, and the later ones settle ties.
    for (const auto& child : orderClause)
    {
        const auto field = child.getProperty ("orderfield").toString();
        // A saved field that is not a column of this library is passed over, as it would make the
        // whole query fail.
        if (! columnNames.contains (field))
            continue;

        // The comma depends on the text so far, not on the entry's position, so skipping the first
        // entry leaves no stray comma. Title ascending and Year descending give "order by" Title
        // ASC, Year DESC; an entry without sortorder counts as ascending.
        order << (order.isEmpty() ? " order by " : ",") << "`metadata`." << quoteName (field)
              << ((bool) child.getProperty ("sortorder", true) ? " ASC" : " DESC");
    }

    return order;
}

//==================================================================================================
// Id sets, fields and folders.

QLDatabaseController::SharedBits QLMySQLController::selectRecIDsWhere (const juce::String& field, const juce::String& value, bool contains,
                                                                        bool negate)
{
    const auto clause = buildColumnFilter (field, value, contains, negate);
    // Null means that no query was run, because the field is unknown or the value is empty.
    if (clause.isEmpty())
        return {};

    return selectRecIDSet ("select `metadata`.`RecID` from " + qualified ("metadata") + " " + (qlMySQLStartsWithJoin (clause) ? "" : "where ") + clause);
}

QLDatabaseController::SharedBits QLMySQLController::selectRecIDsIn (const SearchCriteria& criteria, int mode)
{
    const auto select = buildCriteriaQuery (criteria, mode);
    if (select.isEmpty())
        return {};

    return selectRecIDSet ("select `metadata`.RecID from " + qualified ("metadata") + " where `recid` in (" + select + ")");
}

juce::String QLMySQLController::getFieldForResultIndex (const juce::String& field, int resultIndex)
{
    if (field.isEmpty())
    {
        jassertfalse;
        return {};
    }

    const auto recID = recIDAtIndex (resultIndex);
    // An index that leads to no record gives an id of 0 or less, and so an empty string.
    if (recID <= 0)
        return {};

    const auto record = getRecordFields (recID, { field });
    // The key is checked as well, since a record may come back without the field asked for.
    return record != nullptr && record->hasKey (field) ? record->getString (field) : juce::String();
}

QLDatabaseController::FolderListing QLMySQLController::getFilesInFolder (const juce::String& folderPath)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const bool facets = facetNames.contains ("Pathname");
    // Where Pathname is a facet, the folder's text is in rdb_Pathname and the files are reached
    // through the link. Both forms return the same three columns and take the folder as their one
    // placeholder, so the code below serves either.
    const auto sql = facets ? "select `FilePath`, `ModificationDate`,`metadata`.`RecID` as RecID from " + qualified ("rdb_Pathname") + " left join "
                                  + qualified ("metadata") + " on `metadata`._PathnameLink=rdb_Pathname.recid  where rdb_Pathname.Pathname=?"
                            : "SELECT `FilePath`,`ModificationDate`,`RecID` FROM " + qualified ("metadata") + " WHERE `Pathname`= ?";

    FolderListing listing;
    auto statement = connection->prepare (sql);
    if (statement == nullptr)
    {
        jassertfalse;
        return listing;
    }

    statement->bind (1, folderPath);
    if (statement->execute().isNotEmpty())
        return listing;

    while (const auto row = statement->fetchRowDictionary (true))
    {
        const auto path = row->getString ("FilePath");
        const auto recID = row->getInt64 ("RecID");
        const QLCFDate date (QLCFDate::parse (row->getString ("ModificationDate")));

        juce::Time modified;
        // A date that cannot be read is replaced by the present time, so the entry still carries a
        // usable time.
        if (! date.isValid())
            modified = juce::Time::getCurrentTime();
        else
            modified = date.toTime (false);   // a year after 3000 gives the null time

        // The listing is keyed by file path: of two rows with the same path, the later one stays.
        listing[path] = { recID, modified };
    }

    return listing;
}
