/*
 * Offers facet values and playlists that match what the user types, and lists a field's values for
 * a search request. Both suggestion methods first make sure that LIKE on this connection handles
 * non-ASCII letters, then split the text into words and ask each facet table for values that hold
 * all of them. One returns the matches as a dictionary, the other as a tree that also holds
 * playlists. getFacetValuesForSearch takes another path: it wraps the search statement as a
 * subselect in a value list.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/QLUnicodeLike.h"
#include "database/sqlite/SQLiteLock.h"
#include "database/sqlite_controller/queries/QLControllerQuery.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "tags/locale/QLLocaleManager.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
// Applies to each query by itself: up to 20 playlists and up to 20 values for every facet, not 20
// in all.
constexpr int maxSuggestions = 20;

// n LIKE terms over the column, one bound word each; an empty word matches every value.
juce::String wordCondition (const juce::String& column, int words)
{
    // Two words on column c give "c like '%' || ? || '%' AND c like '%' || ? || '%' limit 20", so
    // the words may occur in any order. With no words the caller's "where" would be followed by
    // the limit alone, which is not valid SQL; callers therefore test for an empty word list
    // first.
    juce::StringArray terms;

    for (int i = 0; i < words; ++i)
        terms.add (column + " like '%' || ? || '%'");

    return terms.joinIntoString (" AND ") + " limit " + juce::String (maxSuggestions);
}

std::vector<boost::any> wordBinds (const juce::StringArray& words)
{
    std::vector<boost::any> binds;

    for (const auto& word : words)
        binds.emplace_back (word);

    return binds;
}

// The values of one facet that hold every word, in the facet table's own order.
juce::StringArray facetValuesWithWords (QLSQLiteController& controller, const juce::String& facet, const juce::StringArray& words)
{
    // The database pointer is used without a test here, so callers must have made sure that it is
    // set. The facet name must come from the library's own list, since it becomes part of the SQL.
    const auto column = controller.facetValueColumn (facet);
    const auto query = QLControllerQuery::run (controller.database.get(),
                                               "SELECT " + column + " from " + QLSQLiteController::quoteName (controller.tablePrefix + "rdb_" + facet)
                                                   + " where " + wordCondition (column, words.size()),
                                               wordBinds (words));
    return query.columnTexts();
}
}

juce::StringArray QLSQLiteController::suggestionWords (const juce::String& typedText)
{
    juce::StringArray words;
    // Spaces inside double quotes do not split a word. A trailing space, as in "blue ", adds an
    // empty word, which the condition lets match everything, so the list stays the same while the
    // user goes on typing. Empty text gives no words at all.
    words.addTokens (typedText, " ", "\"");
    words.trim();
    return words;
}

// SQLite functions belong to one connection, so the replacement LIKE has to be registered again
// after a reopen. Calling this before every suggestion query covers that without keeping a flag.
void QLSQLiteController::ensureUnicodeLike()
{
    if (database == nullptr || ! database->isOpen())
        return;

    // Asking the connection itself is cheap and cannot be fooled by a new connection that
    // happens to reuse an old handle's address.
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    // SQLite's built-in LIKE ignores case for ASCII letters only. The test compares two non-ASCII
    // characters, so an answer of 1 shows that the replacement is already in place.
    if (QLControllerQuery::run (database.get(), QLUTF8Text::toString ("select '\xc3\x89' like '\xc3\xa9'")).firstInt (0) != 1)
        registerUnicodeLike (database->getHandle());
}

// Gives one "facets" entry, a dictionary from facet name to its matching values. Facets without a
// match are left out, and with no match anywhere the answer is null rather than an empty
// dictionary.
QLDatabaseController::Record QLSQLiteController::suggestFacetValues (const juce::String& typedText)
{
    if (database == nullptr)
        return {};

    ensureUnicodeLike();

    const auto words = suggestionWords (typedText);
    const auto facets = getFacetTableNames();
    auto result = boost::make_shared<QLCFDictionary>();
    QLCFDictionary found;

    if (! words.isEmpty() && facets != nullptr)
    {
        for (const auto& facet : *facets)
        {
            const auto values = facetValuesWithWords (*this, facet, words);

            if (! values.isEmpty())
                found.setArray (QLCFArray (values), facet);
        }
    }

    if (found.count() == 0)
        return {};

    result->setDictionary (found, "facets");
    return result;
}

// Builds "suggestions" with up to two children: "playlists", whose items carry recid and name, and
// "facets", with one "facet" per field and its values as items. Empty branches are not attached,
// and if nothing matched the tree returned is invalid, so callers test isValid instead of counting
// children.
juce::ValueTree QLSQLiteController::getSuggestions (const juce::String& typedText)
{
    if (database == nullptr)
        return {};

    ensureUnicodeLike();

    const auto words = suggestionWords (typedText);
    const auto facets = getFacetTableNames();
    juce::ValueTree suggestions ("suggestions");
    juce::ValueTree facetsTree ("facets");
    juce::ValueTree playlists ("playlists");

    if (! words.isEmpty())
    {
        const auto playlistColumn = quoteName (tablePrefix + "playlists") + ".`playlistName`";
        const auto found = QLControllerQuery::run (database.get(),
                                                   "SELECT " + quoteName (tablePrefix + "playlists") + ".`recid`," + playlistColumn + " from "
                                                       + quoteName (tablePrefix + "playlists") + " where " + wordCondition (playlistColumn, words.size()),
                                                   wordBinds (words));

        for (const auto& row : found.rows)
        {
            juce::ValueTree item ("item");
            // The indexes follow the select list above: 0 is recid, 1 is the playlist name. Change
            // both together.
            item.setProperty ("recid", sqliteRowGetInt (row, 0), nullptr);
            item.setProperty ("name", sqliteRowGetString (row, 1), nullptr);
            playlists.appendChild (item, nullptr);
        }

        if (playlists.getNumChildren() > 0)
            suggestions.appendChild (playlists, nullptr);

        if (facets != nullptr)
        {
            for (const auto& facet : *facets)
            {
                juce::ValueTree facetTree ("facet");
                facetTree.setProperty ("field", facet, nullptr);

                for (const auto& value : facetValuesWithWords (*this, facet, words))
                {
                    juce::ValueTree item ("item");
                    item.setProperty ("value", value, nullptr);
                    facetTree.appendChild (item, nullptr);
                }

                if (facetTree.getNumChildren() > 0)
                    facetsTree.appendChild (facetTree, nullptr);
            }
        }

        if (facetsTree.getNumChildren() > 0)
            suggestions.appendChild (facetsTree, nullptr);
    }

    return suggestions.getNumChildren() > 0 ? suggestions : juce::ValueTree();
}

QLDatabaseController::SharedStrings QLSQLiteController::getFacetValuesForSearch (const juce::String& field, const juce::var& request)
{
    jassert (database != nullptr);

    if (database == nullptr)
        return {};

    juce::String facet, column;

    if (! findValueField (field, facet, column))
        return {};

    juce::String sql;
    std::vector<boost::any> binds;

    // A void request stands for no search, so the values of the whole library are listed. A
    // request that yields no statement returns null instead and does not fall back on the full
    // list.
    if (request.isVoid())
    {
        sql = valueListStatement (facet, column, {});
    }
    else
    {
        juce::String search;
        juce::StringArray searchBinds;

        if (! buildSearchSQL (request, search, searchBinds))
            return {};

        // The search statement goes into the value list whole, so its text binds are passed on in
        // the same order.
        for (const auto& bind : searchBinds)
            binds.emplace_back (bind);

        sql = valueListStatement (facet, column, search);
    }

    const juce::ScopedLock sl (controllerLock);
    auto values = readValueList (sql, binds);

    if (values == nullptr)
        return {};

    // Only one of the two is set, so this is the facet's name if there is one and the column's
    // name otherwise.
    const auto name = facet.isNotEmpty() ? facet : column;

    // The text after the last underscore is passed on with the list: "Category_de" gives "de".
    // Names without an underscore or without "Category" keep the order that the query gave.
    if (name.contains ("_") && name.contains ("Category"))
        QLLocaleManager::getInstance()->getCollator (*values, name.fromLastOccurrenceOf ("_", false, false));

    return values;
}
