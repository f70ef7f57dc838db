#include "database/sqlite_controller/queries/QLSearchQuery.h"

#include "database/search/findparsesqlite.h"
#include "database/sqlite/SQLiteQuoting.h"
#include "database/sqlite/SQLiteYieldingReads.h"
#include "database/sqlite_controller/QLBackgroundReads.h"
#include "database/sqlite_controller/queries/QLCriteriaClauses.h"
#include "database/sqlite_controller/queries/QLIdTables.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderTable.h"
#include "database/sqlite_controller/queries/QLResultOrdering.h"
#include "search/query/PlaylistLookup.h"
#include "search/query/SearchCriteriaFromVar.h"

#include <algorithm>
#include <unordered_map>

using QLLibrarySQL::quoteName;

namespace
{
/** One sub-select of record ids and the values its placeholders take, in order. */
struct Clause
{
    juce::String sql;
    juce::StringArray binds;
    /** When not empty: the selects whose intersection sql is, in order, with the binds in order. */
    juce::StringArray intersected;

    bool isEmpty() const { return sql.isEmpty(); }
};

/** The names the request may use, fetched once per build. */
struct Names
{
    juce::String prefix;
    juce::String metadata;      // `Vorlanmetadata`
    QLDatabaseController::SharedStrings columns, facets;

    bool isFacet (const juce::String& field) const  { return QLLibrarySQL::contains (facets, field, false); }
    bool isColumn (const juce::String& field) const { return QLLibrarySQL::contains (columns, field, false); }
    juce::String facetTable (const juce::String& field) const { return quoteName (prefix + "rdb_" + field); }
    juce::String link (const juce::String& field) const      { return metadata + "." + quoteName ("_" + field + "Link"); }
    juce::String selectRecID() const                           { return "SELECT " + metadata + ".recid from "; }
};

bool isComparisonOperator (const juce::String& op)
{
    return juce::StringArray { "=", "!=", "<>", "<", "<=", ">", ">=" }.contains (op);
}

/** Splits a full-text expression that begins with NOT into the negated operand and the rest.
    The translator writes "-x y" as " NOT x y", which the full-text syntax rejects: NOT needs a
    left operand. */
bool splitLeadingNegation (const juce::String& expression, juce::String& negated, juce::String& rest)
{
    const auto text = expression.trimStart();

    if (! text.startsWith ("NOT "))
        return false;

    const auto operand = text.substring (4).trimStart();
    int end = 0;

    if (operand.startsWithChar ('(') || operand.startsWithChar ('"'))
    {
        const auto open = operand[0];
        const auto close = open == '(' ? (juce::juce_wchar) ')' : (juce::juce_wchar) '"';
        int depth = 0;

        for (end = 0; end < operand.length(); ++end)
        {
            const auto c = operand[end];

            if (open == '(' && c == open)
                ++depth;
            else if (c == close && (open == '(' ? --depth == 0 : end > 0))
                break;
        }

        end = juce::jmin (end + 1, operand.length());
    }
    else
    {
        while (end < operand.length() && ! juce::CharacterFunctions::isWhitespace (operand[end]) && operand[end] != '(')
            ++end;
    }

    negated = operand.substring (0, end).trim();
    rest = operand.substring (end).trim();
    return negated.isNotEmpty();
}

Clause buildTextClause (const juce::StringArray& terms, const juce::StringArray& negations, const Names& names)
{
    Clause clause;

    if (terms.isEmpty() && negations.isEmpty())
        return clause;

    // The MATCH texts are bound, never written into the statement: the translator's quotes
    // and apostrophes reach the full-text parser exactly as written. A term that only negates
    // has nothing for MATCH to start from, so it subtracts its matches instead.
    const juce::String id (terms.isEmpty() ? "`recid`" : "`docid`");

    if (terms.isEmpty())
    {
        clause.sql = "SELECT `recid` from " + names.metadata + " WHERE ";
    }
    else
    {
        clause.sql = "SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?";
        clause.binds.add (terms.joinIntoString (" "));
    }

    for (int i = 0; i < negations.size(); ++i)
    {
        if (i > 0 || ! terms.isEmpty())
            clause.sql << " AND ";

        clause.sql << id << " NOT IN (SELECT `docid` from `fulltext` WHERE `fulltext` MATCH ?)";
        clause.binds.add (negations[i]);
    }

    return clause;
}

Clause buildPatternClause (const juce::StringArray& patterns, const juce::StringArray& columns)
{
    Clause clause;

    if (patterns.isEmpty() || columns.isEmpty())
        return clause;

    juce::StringArray parts;

    for (const auto& column : columns)
        parts.add ("ifnull(" + quoteName (column) + ",'')");

    const auto concatenated = parts.joinIntoString ("||");

    for (const auto& p : patterns)
    {
        const bool negated = p.startsWithChar ('-');
        const auto pattern = negated ? p.substring (1) : p;

        clause.sql << (clause.sql.isEmpty() ? "SELECT `docid` from `fulltext` WHERE " : " AND ")
                   << concatenated << (negated ? " NOT LIKE " : " LIKE ") << sqliteQuoteString (pattern);
    }

    return clause;
}

Clause buildFieldValuesClause (const juce::var& elements, const Names& names)
{
    Clause clause;
    juce::StringArray selects;

    const auto* array = elements.getArray();

    if (array == nullptr)
        return clause;

    for (const auto& element : *array)
    {
        if (! element.isObject() || ! element.hasProperty ("field"))
            continue;

        juce::Array<juce::var> values;

        if (const auto* list = element.getProperty ("values", {}).getArray())
            values = *list;
        else if (! element.hasProperty ("values") && element.hasProperty ("value"))
            values.add (element.getProperty ("value", {}));
        else
            continue;

        const auto field = element.getProperty ("field", {}).toString();
        const bool facet = names.isFacet (field);

        if (! facet && ! names.isColumn (field))
            continue;

        for (const auto& item : values)
        {
            auto v = item.toString();
            const bool prefix = v.endsWithChar ('*');

            if (prefix)
                v = v.dropLastCharacters (1);

            const auto compare = prefix ? " like '" + sqliteEscapeString (v) + "%'" : juce::String ("=?");
            juce::String select;

            if (facet && v.isNotEmpty())
                select << names.selectRecID() << names.facetTable (field) << " left join " << names.metadata << " on "
                       << names.facetTable (field) << ".RecID = " << names.link (field) << " where "
                       << names.facetTable (field) << "." << quoteName (field) << " " << compare;
            else if (facet)
                select << names.selectRecID() << names.metadata << "  where " << names.link (field) << "  = 0 OR "
                       << names.link (field) << " is NULL";
            else if (v.isNotEmpty())
                select << names.selectRecID() << names.metadata << "  where " << names.metadata << "." << quoteName (field) << compare;
            else
                select << names.selectRecID() << names.metadata << "  where " << names.metadata << "." << quoteName (field)
                       << "  = '' OR " << names.metadata << "." << quoteName (field) << " is NULL";

            if (v.isNotEmpty() && ! prefix)
                clause.binds.add (v);

            selects.add (select);
        }
    }

    clause.sql = selects.joinIntoString (" UNION ");
    return clause;
}

Clause buildFacetClause (const juce::var& elements, const Names& names)
{
    Clause clause;
    juce::StringArray selects;

    const auto* array = elements.getArray();

    if (array == nullptr)
        return clause;

    for (const auto& element : *array)
    {
        if (! element.isObject() || ! (element.hasProperty ("facet") || element.hasProperty ("field")) || ! element.hasProperty ("value"))
            continue;

        const auto field = (element.hasProperty ("facet") ? element.getProperty ("facet", {}) : element.getProperty ("field", {})).toString();
        auto v = element.getProperty ("value", {}).toString();
        const bool exclude = element.getProperty ("mode", {}).toString() == "exclude";
        const auto op = element.getProperty ("operator", {}).toString();
        const bool prefix = v.endsWithChar ('*');

        if (prefix)
            v = v.dropLastCharacters (1);

        juce::String select;

        if (names.isFacet (field))
        {
            if (v.isEmpty() || v == "n/a")
            {
                selects.add (names.selectRecID() + names.metadata + " where " + names.link (field) + " IS NULL");
                continue;
            }

            const auto value = names.facetTable (field) + "." + quoteName (field);
            select << names.selectRecID() << names.facetTable (field) << " left join " << names.metadata << " on "
                   << names.facetTable (field) << ".recid = " << names.link (field) << " where ";

            const bool folder = field == "Pathname" && v.endsWithChar ('/');
            const bool category = field == "CategoryFull" || field == "OpenTier";

            if (prefix && (folder || category))
            {
                // The value itself or anything below it: a folder and its sub-folders, a category
                // and its sub-categories. Excluding negates the whole test.
                select << (exclude ? "NOT " : "") << "(" << value << " = ? OR " << value << " LIKE '"
                       << sqliteEscapeString (v) << (folder ? "%')" : "-%')");
                clause.binds.add (folder ? v.dropLastCharacters (1) : v);
            }
            else if (prefix)
            {
                select << value << (exclude ? " NOT" : "") << " like '" << sqliteEscapeString (v) << "%'";
            }
            else
            {
                select << value << (exclude ? " !=?" : "=?");
                clause.binds.add (v);
            }
        }
        else if (names.isColumn (field))
        {
            juce::String compare;

            if (prefix)
                compare = exclude ? " NOT LIKE '%' || ? || '%'" : " LIKE '%' || ? || '%'";
            else if (exclude)
                compare = " !=?";
            else if (op.isNotEmpty())
                compare = isComparisonOperator (op) ? op + " ?" : juce::String();
            else
                compare = " = ?";

            if (compare.isEmpty())
                continue;

            select << names.selectRecID() << names.metadata << " where " << quoteName (field) << compare;
            clause.binds.add (v);
        }
        else
        {
            continue;
        }

        selects.add (select);
    }

    clause.sql = selects.joinIntoString (" INTERSECT ");

    if (selects.size() > 1)
        clause.intersected = selects;

    return clause;
}

Clause buildArtworkClause (const juce::var& request, const Names& names)
{
    Clause clause;
    const bool exclude = request.hasProperty ("excludeartwork");
    const auto* hashes = request.getProperty (exclude ? "excludeartwork" : "artwork", {}).getArray();

    if (hashes == nullptr)
        return clause;

    juce::StringArray quoted;

    for (const auto& hash : *hashes)
        quoted.add (sqliteQuoteString (hash.toString()));

    if (quoted.isEmpty())
        return clause;

    // Records without a picture are among those that do not show an excluded picture.
    clause.sql << names.selectRecID() << names.metadata << " where "
               << (exclude ? "ifnull(" + names.link ("Picture") + ",0) not in" : names.link ("Picture") + " in")
               << " (SELECT `recid` from `artwork` where `hash` in (" << quoted.joinIntoString (",") << "))";
    return clause;
}
}

//==================================================================================================
juce::var QLSearchQuery::getSearchTerms (const juce::var& request)
{
    if (! request.isObject() || ! request.hasProperty ("terms"))
        return request;

    auto copy = request.clone();

    if (auto* terms = copy.getProperty ("terms", {}).getArray())
    {
        const auto columns = library.getFullTextColumns();

        for (auto& term : *terms)
        {
            if (! term.isObject())
                continue;

            findparsesqlite translator (&columns, static_cast<const int16_t*> (library.getController().termExpansionSource.get()));
            translator.defaultAnd = true;
            translator.identifierQuote = "`";

            juce::String expression;
            juce::Array<juce::var> pieces;
            translator.buildExpression (term.getProperty ("term", {}).toString(), expression, pieces);

            if (expression.isNotEmpty())
                term.getDynamicObject()->setProperty ("ftterm", expression);
        }
    }

    return copy;
}

void QLSearchQuery::buildSearchQuery (const juce::var& request, juce::String& sql, juce::StringArray& binds)
{
    buildStatement (request, sql, binds, true);
}

void QLSearchQuery::buildStatement (const juce::var& request, juce::String& sql, juce::StringArray& binds, bool wrapLoneClause,
                                    juce::StringArray* idSelects)
{
    if (! request.isObject())
        return;

    auto& controller = library.getController();
    Names names;
    names.prefix = library.getTablePrefix();
    names.metadata = quoteName (names.prefix + "metadata");
    names.columns = controller.getColumnNames();
    names.facets = controller.getFacetTableNames();

    Clause text, pattern, fieldValues, facets, duration, criteria, artwork, list, vector, multiTags;

    auto criteriaClause = [&] (const char* key)
    {
        Clause c;
        const auto part = request.getProperty (key, {});
        const auto items = searchCriteriaFromVar (part.getProperty ("items", {}));

        if (! items.isEmpty())
            c.sql = QLCriteriaClauses::buildCriteriaQuery (library, items, (int) part.getProperty ("mode", 0));

        return c;
    };

    criteria = criteriaClause ("adv");
    duration = criteriaClause ("dur");
    artwork = buildArtworkClause (request, names);

    QLIdTables tables (library);

    if (request.hasProperty ("multitags"))
    {
        const auto table = tables.getMultiTagTable (request.getProperty ("multitags", {}));

        if (table.isNotEmpty())
            multiTags.sql = "SELECT `id` from " + quoteName (table);
    }
    else if (request.hasProperty ("vec"))
    {
        const auto table = tables.getVectorTable (request.getProperty ("vec", {}));

        if (table.isNotEmpty())
            vector.sql = "SELECT `id` from " + quoteName (table);
    }

    fieldValues = buildFieldValuesClause (request.getProperty (request.hasProperty ("mb") ? "mb" : "fields", {}), names);

    const auto M = names.metadata;

    if (const auto uuid = request.getProperty ("nr", {}).getProperty ("uuid", {}).toString(); uuid.isNotEmpty())
        list.sql = "SELECT " + M + ".recid from " + M + ",(select * from " + M + " where " + M
                   + ".recid=(select minrecid from newreleases where umid=" + sqliteQuoteString (uuid) + ") ) t1 where t1.Library="
                   + M + ".`Library` and t1.CDTitle=" + M + ".`CDTitle` and t1.ReleaseDate=" + M + ".`ReleaseDate`";

    if (const int playlist = (int) request.getProperty ("plleg", {}).getProperty ("recid", 0); playlist > 0)
        list.sql = "SELECT " + M + ".recid from " + M + " where `recid` in (SELECT `metadataRecID` from "
                   + quoteName (names.prefix + "links") + " where `playlistNameRecID`=" + juce::String (playlist) + ")";

    if (const auto uuid = request.getProperty ("pl", {}).getProperty ("uuid", {}).toString(); uuid.isNotEmpty())
        if (auto db = library.getDatabase())
            if (const int id = findListIdByUuid (*db, "userplaylists", uuid); id > 0)
                list.sql = "SELECT " + M + ".recid from " + M + " where _UMID in (SELECT uuid from `userplaylists`.`pivot` where list_id="
                           + juce::String (id) + ")";

    if (request.hasProperty ("list"))
        if (const auto table = tables.getListTable (request.getProperty ("list", {}).getProperty ("name", {}).toString()); table.isNotEmpty())
            list.sql = "SELECT `id` from " + quoteName (table);

    if (const auto* terms = request.getProperty ("terms", {}).getArray())
    {
        juce::StringArray matchTerms, negations, patterns;

        for (const auto& term : *terms)
        {
            const auto p = term.getProperty ("ftterm", {}).toString();

            if (p.startsWithChar ('%') || p.startsWith ("-%"))
            {
                patterns.add (p);
                continue;
            }

            if (p.trim().isEmpty())
                continue;

            juce::String negated, rest;

            if (! splitLeadingNegation (p, negated, rest))
                matchTerms.add ("(" + p + ")");
            else if (rest.isEmpty())
                negations.add (negated);
            else
                matchTerms.add ("((" + rest + ") NOT " + negated + ")");
        }

        text = buildTextClause (matchTerms, negations, names);

        if (! patterns.isEmpty())
            pattern = buildPatternClause (patterns, library.getFullTextColumns());
    }

    facets = buildFacetClause (request.getProperty ("facets", {}), names);

    //----------------------------------------------------------------------------------------------
    const Clause* ordered[] = { &text, &pattern, &fieldValues, &facets, &duration, &criteria, &artwork, &list, &vector };
    juce::String statement;
    int used = 0;

    for (const auto* clause : ordered)
        if (! clause->isEmpty())
            ++used;

    if (! multiTags.isEmpty())
        ++used;

    for (const auto* clause : ordered)
    {
        if (clause->isEmpty())
            continue;

        const bool wraps = wrapLoneClause && (clause == &text || clause == &pattern || clause == &vector);

        if (statement.isEmpty())
            statement = (used == 1 && ! wraps) ? clause->sql : "SELECT " + M + ".recid from " + M + " where recid in (" + clause->sql + ")";
        else
            statement << " AND " << M << ".recid in (" << clause->sql << ")";

        binds.addArray (clause->binds);

        if (idSelects != nullptr)
            idSelects->addArray (clause->intersected.isEmpty() ? juce::StringArray (clause->sql) : clause->intersected);
    }

    if (! multiTags.isEmpty())
    {
        if (statement.isEmpty())
            statement = multiTags.sql;
        else if (! list.isEmpty())
            statement << " INTERSECT " << multiTags.sql;
        else
            statement << " AND " << M << ".recid in (" << multiTags.sql << ")";

        if (idSelects != nullptr)
        {
            if (! list.isEmpty() && idSelects->size() > 0)
                *idSelects = juce::StringArray (statement);
            else
                idSelects->add (multiTags.sql);
        }
    }

    sql << statement;
}

//==================================================================================================
namespace
{
/** The statement of an id select with its text binds, taken to its first row; null when it
    does not prepare or run. */
boost::shared_ptr<SQLiteStatement> runIdSelect (QLSQLite& db, const juce::String& sql, const juce::StringArray& binds)
{
    auto statement = db.prepare (sql);

    if (statement == nullptr)
        return {};

    for (int i = 0; i < binds.size(); ++i)
        statement->bindString (i + 1, binds[i]);

    return QLLibrarySQL::executeStatement (*statement) ? statement : nullptr;
}
}

juce::String QLSearchQuery::commonIdSelect (const juce::StringArray& idSelects)
{
    if (idSelects.size() < 2)
        return idSelects[0];

    auto select = "WITH `_qlsearchids` (`_qlsearchid`) AS (" + idSelects[0] + ") SELECT `_qlsearchid` from `_qlsearchids` where ";

    for (int i = 1; i < idSelects.size(); ++i)
        select << (i > 1 ? " AND " : "") << "`_qlsearchid` in (" << idSelects[i] << ")";

    return select;
}

bool QLSearchQuery::readCommonIds (QLSQLite& db, const juce::StringArray& idSelects, const juce::StringArray& binds, size_t idLimit,
                                   std::vector<int>& ids)
{
    // Each select is run on its own and the others only mark which ids they hold: as one
    // statement SQLite copies every other select's ids into a temporary index first and then
    // looks each id of the first one up there, which costs more than the selects themselves.
    std::vector<boost::shared_ptr<SQLiteStatement>> statements;
    int bound = 0;

    for (const auto& select : idSelects)
    {
        auto statement = db.prepare (select);

        if (statement == nullptr)
            return false;

        // The values are bound in the order of the selects, as in the statement they make
        // together.
        const int count = statement->getParameterCount();

        for (int i = 0; i < count && bound + i < binds.size(); ++i)
            statement->bindString (i + 1, binds[bound + i]);

        bound += count;
        statements.push_back (statement);
    }

    // Values the selects do not take: the statement they make together is run as it was built.
    const auto dropNonRecords = [&ids, idLimit]
    {
        ids.erase (std::remove_if (ids.begin(), ids.end(), [idLimit] (int id) { return id < 0 || (size_t) id >= idLimit; }), ids.end());
        return true;
    };

    if (bound != binds.size() || idSelects.size() > 60000)
    {
        auto statement = runIdSelect (db, commonIdSelect (idSelects), binds);
        return statement != nullptr && QLLibrarySQL::appendIntColumn (*statement, ids) && dropNonRecords();
    }

    if (! QLLibrarySQL::executeStatement (*statements[0]) || ! QLLibrarySQL::appendIntColumn (*statements[0], ids))
        return false;

    if (statements.size() == 1)
        return dropNonRecords();

    // Each select after the first marks its ids on a bitmap of the id range (a bit a record, so
    // that a large library costs little to clear and touch), and the ids not marked leave the
    // list. Ids past the limit are no records and are dropped.
    dropNonRecords();
    std::vector<juce::uint64> marks ((idLimit + 63) / 64, 0);
    std::vector<int> marked;

    for (size_t k = 1; k < statements.size() && ! ids.empty(); ++k)
    {
        marked.clear();

        if (! QLLibrarySQL::executeStatement (*statements[k]) || ! QLLibrarySQL::appendIntColumn (*statements[k], marked))
            return false;

        for (const auto id : marked)
            if (id >= 0 && (size_t) id < idLimit)
                marks[(size_t) id >> 6] |= (juce::uint64) 1 << (id & 63);

        ids.erase (std::remove_if (ids.begin(), ids.end(),
                                   [&marks] (int id) { return (marks[(size_t) id >> 6] & ((juce::uint64) 1 << (id & 63))) == 0; }),
                   ids.end());

        if (marked.size() * 8 > marks.size())
            std::fill (marks.begin(), marks.end(), 0);
        else
            for (const auto id : marked)
                if (id >= 0 && (size_t) id < idLimit)
                    marks[(size_t) id >> 6] = 0;
    }

    return true;
}

int QLSearchQuery::runSearchQuery (const juce::String& sql, const juce::StringArray& binds)
{
    bool complete = false;
    return runSearchQuery (sql, binds, complete);
}

int QLSearchQuery::runSearchQuery (const juce::String& sql, const juce::StringArray& binds, bool& complete)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();
    complete = false;

    if (db == nullptr || sql.isEmpty())
        return 0;

    auto statement = runIdSelect (*db, sql, binds);

    if (statement == nullptr)
        return 0;

    auto& controller = library.getController();
    controller.results.clear();
    controller.resultBits.clear();
    complete = QLLibrarySQL::appendIntColumn (*statement, controller.results);
    controller.postResultsChanged (true);
    return (int) controller.results.size();
}

bool QLSearchQuery::orderByRows (QLLibraryOrderTable& table, std::vector<int>& ids)
{
    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    std::vector<int> ordered;

    if (! table.orderOf (ids, ordered))
        return false;

    ids = std::move (ordered);
    return true;
}

int QLSearchQuery::runInLibraryOrder (const juce::String& sql, const juce::StringArray& binds, const juce::StringArray& idSelects)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
        return 0;

    auto& controller = library.getController();
    auto& kept = library.getLibraryOrderCache();

    // While the listing is read in the background the reading thread takes no step until the
    // search has run, from its first SQLite call on: waiting for the SQLite lock, the thread is
    // handed the lock each time the search lets it go and keeps it for a whole step, so that
    // every call of the search would wait for a step (and for the thread to be scheduled), for
    // as long as the read lasts. What the thread has read the search takes over when it reads the
    // rest; a search that orders its few records by their rows leaves the read to go on.
    const QLBackgroundReads::Hold hold (kept.isReadingInBackground (db) ? library.getBackgroundReads() : nullptr);
    const auto stamp = QLLibraryOrderCache::stampOf (db, library.getTablePrefix());
    auto state = kept.refresh (db, library.getTablePrefix());

    // No listing is kept yet (the library was just opened and its listing is still being read in
    // the background, or another program wrote to it): a search that finds few records orders
    // them by their own rows, one that finds many reads what is left of the listing.
    if (state == QLLibraryOrderCache::Freshness::needsReading && ! idSelects.isEmpty())
    {
        QLLibraryOrderTable table (*db, library.getTablePrefix());
        int lowest = 0, highest = 0;

        if (table.idRange (lowest, highest) && lowest >= 0)
        {
            auto& ids = controller.results;
            ids.clear();

            // Ordering a record by its row costs about as much as reading thirty-two of the
            // listing; what is left of a read in the background is all the listing still costs.
            const auto span = (size_t) highest - (size_t) lowest + 1;
            const auto left = kept.recordsLeftToRead (db, library.getTablePrefix(), span);
            bool found = true, wanted = true;

            // The ids are read while the listing is (see readWhole); few of them want no listing.
            const auto readIds = [&]
            {
                found = readCommonIds (*db, idSelects, binds, (size_t) highest + 1, ids);
                return found && ids.size() > juce::jmin ((size_t) 65536, juce::jmax ((size_t) 256, left / 32));
            };

            if (kept.readWhole (db, library.getTablePrefix(), readIds, &wanted))
            {
                kept.orderIDs (ids);
                controller.resultBits.clear();
                controller.postResultsChanged (true);
                return (int) ids.size();
            }

            if (! found)
            {
                ids.clear();
                return 0;
            }

            if (! wanted)
            {
                if (! orderByRows (table, ids))
                {
                    ids.clear();
                    return 0;
                }

                // The listing is read in the background for the searches to come.
                library.readLibraryOrderInBackground();
                controller.resultBits.clear();
                controller.postResultsChanged (true);
                return (int) ids.size();
            }

            ids.clear();
            state = QLLibraryOrderCache::Freshness::unusable;
        }
    }

    if (state == QLLibraryOrderCache::Freshness::current
        || (state == QLLibraryOrderCache::Freshness::needsReading && kept.readWhole (db, library.getTablePrefix())))
    {
        // The ids go straight into the result list, whose room the last search leaves in place:
        // a large result list then costs no fresh pages.
        auto& ids = controller.results;
        ids.clear();

        if (idSelects.isEmpty())
        {
            ids.assign (kept.getOrder().begin(), kept.getOrder().end());
        }
        else
        {
            // The ids of the first select that every other select holds too: no record row is
            // read, the kept order says which ids are records. No search finds more ids than the
            // library holds: room for all of them up front saves the copies and fresh pages of a
            // growing list (pages never written stay unallocated).
            ids.reserve (kept.getOrder().size());

            if (! readCommonIds (*db, idSelects, binds, kept.getIdLimit(), ids))
            {
                ids.clear();
                return 0;
            }

            // A few ids in a large library: looking up their rows costs less than a walk of the
            // whole listing.
            QLLibraryOrderTable table (*db, library.getTablePrefix());

            if (ids.size() > 2048 || kept.getOrder().size() < 262144 || ! orderByRows (table, ids))
                kept.orderIDs (ids);
        }

        controller.resultBits.clear();
        controller.postResultsChanged (true);
        return (int) controller.results.size();
    }

    bool complete = false;
    const int found = runSearchQuery (sql, binds, complete);

    // Without an order index in the file, the listing this select read is kept instead; only one
    // read to its end, outside a transaction that could still be rolled back: a step that failed
    // part-way leaves a short one.
    if (idSelects.isEmpty() && found > 0 && complete && ! db->isInTransaction())
        kept.store (db, stamp, controller.results);

    return found;
}

void QLSearchQuery::prepareLibraryOrder()
{
    const juce::ScopedLock sl (library.getControllerLock());

    if (auto db = library.getDatabase())
        library.getLibraryOrderCache().refresh (db, library.getTablePrefix());
}

void QLSearchQuery::sortByVector (std::vector<int>& ids, const std::vector<int>& order)
{
    std::unordered_map<int, size_t> firstPlace;

    for (size_t i = 0; i < order.size(); ++i)
        firstPlace.emplace (order[i], i);

    auto place = [&firstPlace] (int id)
    {
        const auto found = firstPlace.find (id);
        return found != firstPlace.end() ? found->second : std::numeric_limits<size_t>::max();
    };

    std::stable_sort (ids.begin(), ids.end(), [&place] (int a, int b) { return place (a) < place (b); });
}

void QLSearchQuery::searchOrderedByLibrary (const juce::var& request)
{
    // The whole-file check of a library just opened reads on once the search has run.
    const SQLiteYieldingReads::Search underWay;
    const auto terms = getSearchTerms (request);
    const auto prefix = library.getTablePrefix();
    const auto M = quoteName (prefix + "metadata");
    juce::String sql;
    juce::StringArray binds, idSelects;

    buildStatement (terms, sql, binds, false, &idSelects);
    bool libraryOrder = false;

    if (! sql.contains ("order by"))
    {
        auto order = QLResultOrdering (library).buildOrderClause();

        // Library order joins the Library facet; a library without one would get no results
        // at all from that statement, so it lists its records in record-id order instead.
        if (order.isEmpty() && ! QLLibrarySQL::contains (library.getController().getFacetTableNames(), "Library", false))
            order = " order by " + M + ".`RecID`";

        // The conditions go straight into the ordering select: wrapped in a select of their
        // own, every id would be collected, looked up and collected again before the sort.
        // Rows still reach the sort in record-id order, so equal sort keys keep their order.
        juce::StringArray conditions;

        for (const auto& select : idSelects)
            conditions.add (M + ".recid in (" + select + ")");

        const auto where = conditions.isEmpty() ? juce::String() : " where " + conditions.joinIntoString (" AND ");

        libraryOrder = order.isEmpty();

        if (! libraryOrder)
            sql = "SELECT " + M + ".`recid` from " + M + where + " " + order;
        else
            sql = juce::String ("SELECT #metadata.recid from `#metadata` left join #rdb_! on #metadata._!Link=#rdb_!.recid")
                      .replace ("#", prefix).replace ("!", "Library")
                  + where
                  + juce::String (" order by #rdb_!.weighting asc, #metadata.Volume desc, #metadata.Track asc")
                        .replace ("#", prefix).replace ("!", "Library");
    }

    if (library.getDatabase() == nullptr)
        return;

    auto& controller = library.getController();
    controller.results.clear();
    controller.resultBits.clear();

    const int found = libraryOrder ? runInLibraryOrder (sql, binds, idSelects) : runSearchQuery (sql, binds);
    const auto vec = request.getProperty ("vec", {});

    if (found > 0 && (bool) vec.getProperty ("order", false))
    {
        std::vector<int> order;

        if (const auto* items = vec.getProperty ("items", {}).getArray())
            for (const auto& item : *items)
                order.push_back ((int) item);

        sortByVector (controller.results, order);
    }

    // A rejected statement has emptied the list without announcing it; posts coalesce, so a
    // successful run still announces once.
    controller.postResultsChanged (true);
}
