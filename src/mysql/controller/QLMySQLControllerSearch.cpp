/*
 * Turns a search request held in a juce::var into one SQL select over the metadata table, runs it
 * and leaves the matching record ids in results. searchOrderedByLibrary drives the path:
 * getSearchTerms translates the words into a condition, buildSearchQuery joins it with the other
 * parts and collects the values to bind, and runSearchQuery executes the statement and posts the
 * outcome. The SQL text and the value list belong together, since a value meets its placeholder by
 * position alone. A lost connection leaves the old results standing, while a refused statement
 * empties them.
 */
#include "mysql/controller/QLMySQLController.h"

#include "database/search/findparsemysql.h"
#include "search/query/SearchCriteriaFromVar.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace
{
// The operator is written into the SQL as text, because a placeholder can stand only for a value.
// A string outside this list, "like" for instance, makes buildSearchQuery use " = ?" instead.
bool qlMySQLIsComparison (const juce::String& op)
{
    return juce::StringArray { "=", "!=", "<>", "<", "<=", ">", ">=" }.contains (op);
}

/** The ids of the request's "vec" list in their order, each id at its first position. */
void qlMySQLSortByListPosition (std::vector<int>& ids, const juce::var& items)
{
    std::unordered_map<int, size_t> positions;

    // emplace ignores a key it already holds: the list 7, 3, 7 puts 7 at 0 and 3 at 1, and the
    // last 7 changes nothing.
    if (const auto* list = items.getArray())
        for (size_t i = 0; i < (size_t) list->size(); ++i)
            positions.emplace ((int) list->getReference ((int) i), i);

    const auto absent = positions.size();
    auto position = [&] (int id)
    {
        const auto found = positions.find (id);
        return found != positions.end() ? found->second : absent;
    };

    // The sort is stable, so ids with equal positions keep the order in which the query returned
    // them.
    std::stable_sort (ids.begin(), ids.end(), [&] (int a, int b) { return position (a) < position (b); });
}
}

// Works on a clone, so the caller's request stays as it was. All terms become one text and one
// translation: the terms "blue" and "sky" are translated as "blue sky", and the copy's list then
// holds a single object whose "ftterm" is the SQL condition. buildSearchQuery reads just that
// first entry. When the words are blank or translate to nothing, the copy keeps its original list.
juce::var QLMySQLController::getSearchTerms (const juce::var& request)
{
    auto* source = request.getDynamicObject();
    if (source == nullptr || ! source->hasProperty ("terms"))
        return request.clone();

    juce::StringArray words;
    if (const auto* terms = source->getProperty ("terms").getArray())
        for (const auto& term : *terms)
            words.add (term.getProperty ("term", {}).toString());

    juce::StringArray columns (getFullTextFieldNames());
    findparsemysql translator (&columns);
    translator.thesaurus = static_cast<const int16_t*> (termExpansionSource.get());

    juce::String fragment;
    const auto text = words.joinIntoString (" ");
    if (text.trim().isNotEmpty())
        translator.buildWhereClause (text, fragment);

    juce::var copy (request.clone());

    if (fragment.isNotEmpty())
    {
        auto* translated = new juce::DynamicObject();
        translated->setProperty ("ftterm", fragment);
        juce::Array<juce::var> terms;
        terms.add (juce::var (translated));
        // source was an object, so its clone is one too and the pointer is not null here.
        copy.getDynamicObject()->setProperty ("terms", terms);
    }

    return copy;
}

juce::String QLMySQLController::buildSearchQuery (const juce::var& request, juce::StringArray& values)
{
    auto* object = request.getDynamicObject();
    if (object == nullptr)
        return {};

    const auto metadata = quoteName ("metadata");
    const auto table = qualified ("metadata");
    const auto selectRecID = "SELECT " + metadata + ".recid from ";
    const auto columns = getColumnNames();
    const auto facets = getFacetTableNames();
    const auto isFacet = [&facets] (const juce::String& field) { return facets->contains (field); };
    const auto isColumn = [&columns] (const juce::String& field) { return columns->contains (field); };
    // For text that is written between quotes in the SQL. Values that go through a placeholder are
    // added unescaped, as escaping them would change what is compared.
    const auto escape = [this] (const juce::String& text) { return getConnection()->escapeString (text); };

    // 1. The words: the fragment getSearchTerms wrote, or a lone "term" translated the same way.
    juce::String text;

    // "terms" wins by its mere presence: with an empty list the text stays empty and "term" is not
    // looked at.
    if (object->hasProperty ("terms"))
    {
        if (const auto* terms = object->getProperty ("terms").getArray(); terms != nullptr && ! terms->isEmpty())
            text = terms->getReference (0).getProperty ("ftterm", {}).toString();
    }
    else if (object->hasProperty ("term"))
    {
        juce::StringArray fullText (getFullTextFieldNames());
        findparsemysql translator (&fullText);
        translator.thesaurus = static_cast<const int16_t*> (termExpansionSource.get());
        const auto term = object->getProperty ("term").toString();
        if (term.trim().isNotEmpty())
            translator.buildWhereClause (term, text);
    }

    // 2, 3. Advanced criteria and the duration range.
    auto criteriaPart = [&] (const char* key)
    {
        if (! object->hasProperty (key))
            return juce::String();

        const auto part = object->getProperty (key);
        const auto items = part.getProperty ("items", {});

        if (! items.isArray())
        {
            jassertfalse;   // a criteria part whose items are no list
            return juce::String();
        }

        // An empty criteria list gives no part at all, so it does not narrow the search. A missing
        // "mode" counts as 0.
        const auto criteria = searchCriteriaFromVar (items);
        return criteria.isEmpty() ? juce::String() : buildCriteriaQuery (criteria, (int) part.getProperty ("mode", 0));
    };

    const auto advanced = criteriaPart ("adv");
    const auto duration = criteriaPart ("dur");

    // 4. Artwork.
    juce::String artwork;
    {
        auto hashList = [&] (const char* key)
        {
            juce::StringArray hashes;
            if (const auto* list = object->getProperty (key).getArray())
                for (const auto& hash : *list)
                    hashes.add (escape (hash.toString()));
            return hashes;
        };

        // The text ends inside an open quote and two open parentheses, which the "'))" below
        // closes. Hashes a and b joined with "','" give in ('a','b')).
        const auto pictures = "(SELECT recid from " + qualified ("artwork") + " where artwork.hash in ('";

        // The excluded hashes come first: when the request has both lists, the included ones are
        // not used.
        if (const auto excluded = hashList ("excludeartwork"); ! excluded.isEmpty())
            artwork = selectRecID + table + " WHERE _PictureLink NOT in " + pictures + excluded.joinIntoString ("','") + "'))";
        else if (const auto included = hashList ("artwork"); ! included.isEmpty())
            artwork = selectRecID + table + " WHERE _PictureLink in " + pictures + included.joinIntoString ("','") + "'))";
    }

    // 6. The record list, through a table of its own; tag filters switch it off.
    juce::String recordList;
    if (! object->hasProperty ("multitags") && object->hasProperty ("vec"))
    {
        const auto name = tempTableForVector (object->getProperty ("vec"));
        if (name.isNotEmpty())
            recordList = "SELECT `_tempRecID` from " + qualified (name);
    }

    // 7. Browser selections: the union of every selected value.
    juce::String browser;
    juce::StringArray browserValues;

    if (object->hasProperty ("mb"))
    {
        const auto* selections = object->getProperty ("mb").getArray();
        jassert (selections != nullptr);   // a browser part that is no list

        juce::StringArray parts;

        if (selections != nullptr)
        {
            for (const auto& item : *selections)
            {
                if (! item.hasProperty ("field") || ! item.hasProperty ("values"))
                    continue;

                const auto field = item.getProperty ("field", {}).toString();
                const bool facet = isFacet (field);
                // The field name becomes part of table and column names, which cannot be bound as
                // values, so a name in neither list is skipped.
                if (! facet && ! isColumn (field))
                    continue;

                const auto* selected = item.getProperty ("values", {}).getArray();
                if (selected == nullptr)
                    continue;

                const auto valueColumn = quoteName (field);
                const auto facetTable = quoteName ("rdb_" + field);
                const auto link = metadata + "." + quoteName ("_" + field + "Link");

                for (const auto& entry : *selected)
                {
                    auto v = entry.toString();
                    // A trailing "*" asks for a prefix match and is cut off before the value is
                    // used: "Rain*" becomes like 'Rain%'.
                    const bool wildcard = v.endsWithChar ('*');
                    if (wildcard)
                        v = v.dropLastCharacters (1);

                    juce::String part;

                    // A facet keeps its values in a table of its own, "rdb_" plus the field, and
                    // metadata points to them through the "_...Link" column, hence the join. A
                    // plain column is compared in metadata itself. In both cases an empty value
                    // selects the records that have none.
                    if (facet)
                    {
                        if (v.isNotEmpty())
                            part = selectRecID + qualified ("rdb_" + field) + " left join " + table + " on " + facetTable + ".RecID = " + link
                                   + " where " + facetTable + "." + valueColumn + " ";
                        else
                            part = selectRecID + table + "  where (" + link + "  = 0 OR " + link + " is NULL)";
                    }
                    else
                    {
                        const auto column = metadata + "." + valueColumn;
                        if (v.isNotEmpty())
                            part = selectRecID + table + "  where " + column;
                        else
                            part = selectRecID + table + "  where (" + column + "  = '' OR " + column + " is NULL)";
                    }

                    // With a value, part so far ends at the column name and still needs its
                    // comparison. The selects for an empty value are already complete.
                    if (v.isNotEmpty())
                    {
                        if (wildcard)
                        {
                            part << " like '" << escape (v) << "%'";
                        }
                        else
                        {
                            // The placeholder and its value are added together, which keeps
                            // browserValues in the order of the question marks. The like branch
                            // above uses no placeholder and so adds no value.
                            part << "=?";
                            browserValues.add (v);
                        }
                    }

                    parts.add (part);
                }
            }
        }

        browser = parts.joinIntoString (" UNION ");
    }

    // 9. New releases live in a table no server library has: the rest of the request runs.
    if (object->hasProperty ("nr"))
    {
        static std::atomic<bool> told { false };
        // exchange returns the previous state, so one call in the life of the process sees false
        // and logs, even when several threads search at once.
        if (! told.exchange (true))
            juce::Logger::writeToLog ("MySQL search: the new-release filter is not available on a server library and is ignored");
    }

    // 10. A playlist's members.
    juce::String playlist;
    // A missing "plleg" or "recid" yields 0 and no part. As an int the id can be joined to the SQL
    // as plain digits.
    if (const auto playlistID = (int) object->getProperty ("plleg").getProperty ("recid", 0); playlistID > 0)
        playlist = selectRecID + table + " where `recid` in (SELECT `metadataRecID` from " + qualified ("links")
                   + " where `playlistNameRecID`=" + juce::String (playlistID) + ")";

    // 11. The text select.
    juce::String textSelect;
    // Conditions joined by OR are grouped, so that the parts appended below narrow all of them.
    if (text.trim().isNotEmpty())
        textSelect = "SELECT " + metadata + ".`recid` from " + table + " where " + (text.contains (" OR ") ? "(" + text + ")" : text);

    // 12. Facet pills, each narrowing the ones before.
    juce::String facetPart;
    juce::StringArray facetValues;
    // Counts the parentheses left open. Pills A, B and C give "A and recid in (B and recid in (C",
    // so two are closed after the loop.
    int nestings = 0;

    if (const auto* pills = object->getProperty ("facets").getArray())
    {
        for (const auto& item : *pills)
        {
            if (! item.hasProperty ("facet") || ! item.hasProperty ("value"))
                continue;

            const auto field = item.getProperty ("facet", {}).toString();
            auto v = item.getProperty ("value", {}).toString();
            const bool exclude = item.getProperty ("mode", {}).toString() == "exclude";
            const auto op = item.getProperty ("operator", {}).toString().trim();
            const bool wildcard = v.endsWithChar ('*');
            if (wildcard)
                v = v.dropLastCharacters (1);

            juce::String condition;

            // An empty value and the text "n/a" both mean "no value" and go on to the link test in
            // the next branch.
            if (isFacet (field) && v.isNotEmpty() && v != "n/a")
            {
                const auto facetTable = quoteName ("rdb_" + field);
                const auto valueColumn = facetTable + "." + quoteName (field);
                condition = selectRecID + qualified ("rdb_" + field) + " left join " + table + " on " + facetTable + ".recid = " + metadata + "."
                            + quoteName ("_" + field + "Link") + " where ";

                const bool folderTree = wildcard && field == "Pathname" && v.endsWithChar ('/');
                // "RAIN*" finds "RAIN" and "RAIN-HEAVY" but not "RAINBOW", because the pattern is
                // 'RAIN-%'.
                const bool categoryTree = wildcard && (field == "CategoryFull" || field == "OpenTier");

                if (folderTree || categoryTree)
                {
                    // The folder or category itself, and everything below it; in parentheses, so
                    // that a further pill narrows both alternatives.
                    const auto alternatives = "(" + valueColumn + "  =  ? or " + valueColumn + "  like '" + escape (v) + (categoryTree ? "-%'" : "%'") + ")";
                    // NOT binds tighter than OR, so without the parentheses it would negate the
                    // equality alone.
                    condition << (exclude ? "NOT " + alternatives : alternatives);
                    facetValues.add (folderTree ? v.dropLastCharacters (1) : v);
                }
                else if (wildcard)
                {
                    condition << valueColumn << " " << (exclude ? " NOT " : "") << " like '" << escape (v) << "%'";
                }
                else
                {
                    condition << valueColumn << " " << (exclude ? " !=?" : "=?");
                    facetValues.add (v);
                }
            }
            else if (isFacet (field))
            {
                // Records without a value: the writer links them to nothing (0).
                const auto link = metadata + "." + quoteName ("_" + field + "Link");
                condition = selectRecID + table + " where (" + link + " IS NULL OR " + link + " = 0)";
            }
            else if (isColumn (field))
            {
                condition = selectRecID + table + " where " + quoteName (field);

                // On a plain column the wildcard finds the text anywhere in the value, while on a
                // facet it matches the start.
                if (wildcard && exclude)
                    condition << " not like '%" << escape (v) << "%'";
                else if (wildcard)
                    condition << " like '%" << escape (v) << "%'";
                else
                {
                    // Exclusion goes before the operator, which counts only for a plain column
                    // without a wildcard. An operator of ">=" gives ">= ?".
                    if (exclude)
                        condition << " !=?";
                    else if (op.isNotEmpty() && qlMySQLIsComparison (op))
                        condition << op << " ?";
                    else
                        condition << " = ?";
                    facetValues.add (v);
                }
            }
            else
            {
                // A pill for an unknown field is dropped, and the remaining pills still apply.
                continue;
            }

            if (facetPart.isEmpty())
            {
                facetPart = condition;
            }
            else
            {
                facetPart << " and " << metadata << ".`recid` in (" << condition;
                ++nestings;
            }
        }

        for (int i = 0; i < nestings; ++i)
            facetPart << ")";
    }

    // 13, 14. Assembly: each part narrows the ones before; the record list comes last.
    juce::String sql;
    // browser has to stay ahead of facetPart, because browserValues are appended ahead of
    // facetValues below. Swapping the parts means swapping both.
    for (const auto* part : std::initializer_list<const juce::String*> { &textSelect, &browser, &facetPart, &duration, &advanced, &artwork, &playlist })
    {
        if (part->isEmpty())
            continue;

        // Text appended to a bare UNION would narrow its last select only, so a union that comes
        // first is wrapped in a select of its own. A later part needs no wrapping, since it
        // already sits inside "in (...)".
        if (sql.isEmpty())
            sql = part->contains (" UNION ") ? selectRecID + table + " where recid in (" + *part + ")" : *part;
        else
            sql << " AND " << metadata << ".recid in (" << *part << ")";
    }

    // This select has no where clause that an " AND " could extend, so it is always put inside "in
    // (...)", even when it is the only part.
    if (recordList.isNotEmpty())
    {
        if (sql.isEmpty())
            sql = selectRecID + table + " where recid in (" + recordList + ")";
        else
            sql << " AND " << metadata << ".recid in (" << recordList << ")";
    }

    // Only the browser and facet parts hold placeholders, in this order.
    values.addArray (browserValues);
    values.addArray (facetValues);
    return sql;
}

// Returns the number of ids now in results, or 0 for no match and for each kind of failure. A lost
// connection gets one more attempt; a statement the server refuses does not.
int QLMySQLController::runSearchQuery (const juce::String& sql, const juce::StringArray& values)
{
    auto connection = getConnection();
    // Held from prepare to the error check, so that no other thread taking this lock can use the
    // connection in between.
    const juce::ScopedLock sl (connection->lock);

    if (sql.isEmpty())
    {
        jassertfalse;
        results.clear();
        postResultsChanged (true);
        return 0;
    }

    for (int attempt = 0;; ++attempt)
    {
        // Read before prepare, so that lostConnection is given the session this attempt began in.
        const auto session = connection->getSessionId();
        auto statement = connection->prepare (sql);
        auto failed = statement == nullptr;

        if (! failed)
        {
            // Placeholders count from 1, the array from 0.
            for (int i = 0; i < values.size(); ++i)
                statement->bind (i + 1, values[i]);

            // execute returns an error text, and an empty one means success.
            failed = statement->execute().isNotEmpty();
        }

        if (! failed)
        {
            // Cleared first, so that results ends up empty when no id column comes back.
            results.clear();
            if (auto ids = statement->fetchIntColumn())
                results = std::move (*ids);

            checkError (sql);
            postResultsChanged (true);
            return (int) results.size();
        }

        // statement is null here when prepare was what failed.
        if (lostConnection (statement.get(), session))
        {
            // A server that restarted answers the same search in its new session.
            if (attempt == 0 && connection->ping())
                continue;

            // results is left alone and no change is posted, which the wording of the message
            // relies on.
            tellSearchUnreachable();
            return 0;
        }

        // The emptied list is announced too, so the view never keeps rows of a search the
        // server refused.
        results.clear();
        checkError (sql);
        postResultsChanged (true);
        return 0;
    }
}

void QLMySQLController::tellSearchUnreachable()
{
    auto connection = getConnection();
    const auto text = "The server cannot be reached (" + connection->getErrorText()
                      + "), so the search did not run: the list still shows the results of the last one.";

    // A server that went away is shown once, however many searches meet it.
    if (connection->takeOutageReport())
        reportServerError (text);
    else
        juce::Logger::writeToLog (text);
}

void QLMySQLController::searchOrderedByLibrary (const juce::var& request)
{
    const auto translated = getSearchTerms (request);
    DBG ("MySQL search: " << juce::JSON::toString (translated, true));

    juce::StringArray values;
    auto sql = buildSearchQuery (translated, values);

    // No part gave a condition, so the search lists the whole library. This also keeps an empty
    // string from reaching runSearchQuery.
    if (sql.isEmpty())
        sql = "SELECT `recid` from " + qualified ("metadata");

    if (! sql.containsIgnoreCase ("order by"))
    {
        const auto order = buildOrderClause();
        // The search becomes a subselect, so the order clause applies to one plain select from
        // metadata, whatever the search is made of.
        if (order.isNotEmpty())
            sql = "SELECT `metadata`.`recid` from " + qualified ("metadata") + " where `recid` in (" + sql + ") " + order;
    }

    DBG ("MySQL search SQL: " << sql << " values: " << values.joinIntoString (","));

    // Set ahead of the run, so the flag is already right when runSearchQuery posts the change.
    showingPlaylist = false;
    const auto found = runSearchQuery (sql, values);

    // The list's own order exists only in the request, so it is applied after the query: ids 3, 7,
    // 9 with the list 9, 3, 7 become 9, 3, 7. The test for found matters, because after a lost
    // connection results still holds an earlier search, which must not be reordered by this
    // request. The new order needs a second post.
    if (found > 0 && isRequestOrdered (translated))
    {
        qlMySQLSortByListPosition (results, translated.getProperty ("vec", {}).getProperty ("items", {}));
        postResultsChanged (true);
    }
}
