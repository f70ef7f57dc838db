/*
 * Finds the facet values and playlist names that contain every typed word, makes a playlist name
 * that is not taken, and deletes a playlist once its node leaves the playlist tree.
 * findFacetValues returns its matches as a dictionary and getSuggestions as a ValueTree; both go
 * through qlFacetSuggestions, one query per facet. The words shape the SQL by their number alone
 * and are bound in the same order afterwards. The lookups hold the connection's lock from the
 * first statement to the last row.
 */
#include "mysql/controller/QLMySQLController.h"

#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

namespace
{
// Applies to each facet and to the playlists separately, not to the whole answer.
constexpr int qlMySQLMaxSuggestions = 20;

/** n conditions "<column> like ?" joined with AND. */
juce::String qlMySQLWordConditions (const juce::String& column, int words, const char* afterLike)
{
    // Two words on column c give "c like ? AND c like ?", so searches with the same number of
    // words share one SQL text and can reuse a cached statement. Zero words would leave "where"
    // with nothing after it, which is why both callers deal with an empty word list beforehand.
    juce::StringArray conditions;
    for (int i = 0; i < words; ++i)
        conditions.add (column + afterLike);
    return conditions.joinIntoString (" AND ");
}

/** The statement's values: every word inside "%" on both sides. */
void qlMySQLBindWords (MySQLStatement& statement, const juce::StringArray& words)
{
    for (int i = 0; i < words.size(); ++i)
        statement.bind (i + 1, "%" + words[i] + "%");
}
}

/** The first values of one facet, in order, that hold every word (none when the statement
    fails); false when it cannot be prepared. */
static bool qlFacetSuggestions (QLMySQLController& controller, const juce::String& facet, const juce::StringArray& words,
                                juce::StringArray& values)
{
    const auto table = QLMySQLController::quoteName ("rdb_" + facet);
    const auto column = table + "." + QLMySQLController::quoteName (facet);
    const auto sql = "SELECT " + QLMySQLController::quoteName (controller.databaseName) + "." + column + " from " + controller.qualified ("rdb_" + facet)
                     + " where " + qlMySQLWordConditions (column, words.size(), " like ? ") + " order by " + column + " limit "
                     + juce::String (qlMySQLMaxSuggestions);

    auto statement = controller.getCachedStatement (sql);
    if (statement == nullptr)
        return false;

    qlMySQLBindWords (*statement, words);

    // The row's columns are read by position: "0" is the single column selected.
    if (statement->execute().isEmpty() && statement->getNumRows() > 0)
        while (const auto row = statement->fetchRowDictionary (false))
            values.add (row->getString ("0"));

    return true;
}

QLDatabaseController::Record QLMySQLController::suggestFacetValues (const juce::String& typedText)
{
    return findFacetValues (typedText);
}

// Text without words gives a result whose "facets" dictionary is empty. A statement that cannot be
// prepared gives an empty Record instead, so callers have to tell the two apart.
QLDatabaseController::Record QLMySQLController::findFacetValues (const juce::String& typedText)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto words = QLSQLiteController::suggestionWords (typedText);
    auto result = boost::make_shared<QLCFDictionary>();
    QLCFDictionary found;

    if (! words.isEmpty())
    {
        for (const auto& facet : facetNames)
        {
            juce::StringArray values;
            if (! qlFacetSuggestions (*this, facet, words, values))
            {
                jassertfalse;
                return {};
            }

            // A facet without a match gets no key, so a key that is present has at least one
            // value.
            if (! values.isEmpty())
                found.setArray (QLCFArray (values), facet);
        }
    }

    result->setDictionary (found, "facets");
    return result;
}

// The tree holds "playlists" with items of recid and name, then "facets" with one "facet" node per
// field and its values as items. Branches without content are left out, and with no match at all
// the returned tree is invalid, so test isValid before use.
juce::ValueTree QLMySQLController::getSuggestions (const juce::String& typedText)
{
    const auto words = QLSQLiteController::suggestionWords (typedText);
    if (words.isEmpty())
        return {};

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    juce::ValueTree suggestions ("suggestions");
    juce::ValueTree playlists ("playlists");
    juce::ValueTree facets ("facets");

    const auto playlistSQL = "SELECT `recid`,`playlistName` from " + qualified ("playlists") + " where "
                             + qlMySQLWordConditions ("`playlistName`", words.size(), " like  ?") + " limit " + juce::String (qlMySQLMaxSuggestions);

    if (auto statement = getCachedStatement (playlistSQL))
    {
        qlMySQLBindWords (*statement, words);

        if (statement->execute().isEmpty() && statement->getNumRows() > 0)
        {
            while (const auto row = statement->fetchRowDictionary (false))
            {
                juce::ValueTree item ("item");
                // "0" and "1" follow the order of the select, recid and then playlistName.
                item.setProperty ("recid", row->getInt ("0", 0), nullptr);
                item.setProperty ("name", row->getString ("1"), nullptr);
                playlists.appendChild (item, nullptr);
            }
        }
    }
    else
    {
        jassertfalse;
    }

    if (playlists.getNumChildren() > 0)
        suggestions.appendChild (playlists, nullptr);

    for (const auto& facet : facetNames)
    {
        juce::StringArray values;
        if (! qlFacetSuggestions (*this, facet, words, values))
        {
            jassertfalse;
            // Gives up the playlists gathered above as well, whereas a playlist statement that
            // cannot be prepared leaves the facets to be searched.
            return {};
        }

        juce::ValueTree node ("facet");
        node.setProperty ("field", facet, nullptr);

        for (const auto& value : values)
        {
            juce::ValueTree item ("item");
            item.setProperty ("value", value, nullptr);
            node.appendChild (item, nullptr);
        }

        if (node.getNumChildren() > 0)
            facets.appendChild (node, nullptr);
    }

    if (facets.getNumChildren() > 0)
        suggestions.appendChild (facets, nullptr);

    return suggestions.getNumChildren() > 0 ? suggestions : juce::ValueTree();
}

// With "Mix" and "Mix_1" in the table, "Mix" becomes "Mix_2". The name comes back unchanged when
// it is free, and also when there is no connection or the query fails, so an unchanged name does
// not prove that it is free. Nothing is reserved in the table.
juce::String QLMySQLController::uniquePlaylistName (const juce::String& name)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (! connection->isConnected())
        return name;

    juce::StringArray names;
    bool taken = false;

    // The prefix match fetches the name itself and the numbered forms in one query, so the loop
    // below needs no further one.
    if (auto statement = connection->prepare ("SELECT `playlistName` from " + qualified ("playlists")
                                              + " where `playlistName` like concat(?, '%') order by `playlistName`"))
    {
        statement->bind (1, name);
        if (statement->execute().isEmpty())
        {
            while (const auto row = statement->fetchRowDictionary (false))
            {
                const auto existing = row->getString ("0");
                names.add (existing);
                taken = taken || existing == name;
            }
        }
    }

    if (! taken)
        return name;

    // Ends at the latest one step after the number of names read, since each name can rule out one
    // candidate. The comparison ignores case: "mix_1" also blocks "Mix_1".
    for (int n = 1;; ++n)
    {
        const auto candidate = name + "_" + juce::String (n);
        if (! names.contains (candidate, true))
            return candidate;
    }
}

// The parent is tested because the child is already detached when this is called. Nothing here
// tells a deletion from a move, so taking a node out to insert it elsewhere also reaches
// deletePlaylist.
void QLMySQLController::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! belongsToPlaylistTree (parent))
        return;

    const auto recID = (int) child.getProperty ("recid", 0);
    if (recID <= 0)
    {
        jassertfalse;   // a node that never had a playlist row
        return;
    }

    deletePlaylist (recID);
}
