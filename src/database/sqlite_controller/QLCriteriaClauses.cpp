/*
 * Turns advanced-find conditions into one SQL text that picks record ids, without running it.
 * buildCriteriaQuery checks each condition's field against the library's names, writes the query
 * up to the compared column, and lets textComparison or numberComparison append the operator and
 * value. The helpers therefore return fragments that make sense only straight after that opening.
 * Nothing is kept between calls.
 */
#include "database/sqlite_controller/QLCriteriaClauses.h"

#include "database/sqlite/SQLiteQuoting.h"

namespace
{
// The values 0 to 5 must stay contiguous and in this order, because numberComparison uses them as
// an index into its operator table.
enum Comparison
{
    equal = 0, greater = 1, less = 2, greaterOrEqual = 3, lessOrEqual = 4, notEqual = 5,
    contains = 8, notContains = 9, beginsWith = 10, endsWith = 11,
    oneOf = 14, noneOf = 15, isEmpty = 24
};

// An empty list gives empty text, so the caller writes "in ()", which SQLite accepts and which
// matches no row.
juce::String quotedList (const juce::StringArray& values)
{
    juce::StringArray quoted;

    for (const auto& v : values)
        quoted.add (sqliteQuoteString (v));

    return quoted.joinIntoString (",");
}

/** The comparison of a text condition. The full-text form compares inside MATCH, which knows
    no ordering. */
juce::String textComparison (const SearchCriterion& c, const juce::String& metadataColumn, bool fullText)
{
    // Lower-cased and escaped once, so the cases below can put v straight between single quotes.
    // The list cases use c.values instead, quoted by quotedList.
    const auto v = sqliteEscapeString (c.value.toLowerCase());

    switch (c.comparison)
    {
        case equal:
        {
            juce::String s = fullText ? "'" + v + "' COLLATE NOCASE " : "= '" + v + "' COLLATE NOCASE ";

            // An empty value also finds records whose column was never filled, since NULL = '' is
            // not true in SQL.
            if (c.value.isEmpty())
                s << " OR " << metadataColumn << " IS NULL ";

            return s;
        }

        case greater:        return fullText ? juce::String() : " > '" + v + "'";
        case less:           return fullText ? juce::String() : " < '" + v + "'";
        case greaterOrEqual: return fullText ? juce::String() : " >= '" + v + "'";
        case lessOrEqual:    return fullText ? juce::String() : " <= '" + v + "'";
        // The full-text form carries no negation of its own: buildCriteriaQuery has already opened
        // with "not in". The same holds for notContains.
        case notEqual:       return fullText ? "'" + v + "'" : "!= '" + v + "'";

        case contains:
        case notContains:
        {
            if (fullText)
                return "'*" + v + "*'";

            const juce::String head (c.comparison == notContains ? " not like '%" : " like '%");

            // In LIKE an underscore stands for any one character, so it is escaped to match
            // itself: a_b becomes '%a\_b%'.
            if (v.containsChar ('_'))
                return head + v.replace ("_", "\\_") + "%' ESCAPE '\\' COLLATE NOCASE";

            return head + v + "%' COLLATE NOCASE";
        }

        case beginsWith:     return fullText ? "'" + v + "*'" : " like '" + v + "%' COLLATE NOCASE";
        case endsWith:       return fullText ? "'*" + v + "'" : " like '%" + v + "' COLLATE NOCASE";
        case oneOf:          return " in (" + quotedList (c.values) + ") COLLATE NOCASE";

        case noneOf:
            jassertfalse;
            return " not in (" + quotedList (c.values) + ")";

        case isEmpty:
            // The first test completes the column already written, which for a facet is the joined
            // table's; the other two look at the metadata column itself.
            return "= '' or " + metadataColumn + " ='' " + " or " + metadataColumn + " IS NULL";

        default:
            jassertfalse;
            return {};
    }
}

juce::String numberComparison (const SearchCriterion& c)
{
    static const char* const operators[] = { "= ", "> ", "< ", ">= ", "<= ", "!= " };

    // Keeps the index inside the six operators; contains (8), for example, would read past them.
    if (c.comparison < equal || c.comparison > notEqual)
    {
        jassertfalse;
        return {};
    }

    const double number = c.value.getDoubleValue();
    // Whole numbers are written without a decimal point, below a limit where the cast to int64 is
    // exact. Others get six decimals less trailing zeros: 3.0 gives "3", 2.5 gives "2.500000" and
    // then "2.5".
    const bool whole = number == std::floor (number) && std::abs (number) < 1.0e15;
    return operators[c.comparison] + (whole ? juce::String ((juce::int64) number) : juce::String (number, 6).trimCharactersAtEnd ("0"));
}
}

juce::String QLCriteriaClauses::buildCriteriaQuery (QLLibraryAccess& library, const SearchCriteria& criteria, int mode)
{
    auto& controller = library.getController();
    const auto columns = controller.getColumnNames();
    const auto facets = controller.getFacetTableNames();
    const auto prefix = library.getTablePrefix();
    const auto metadata = QLLibrarySQL::quoteName (prefix + "metadata");

    juce::String sql;

    for (const auto* c : criteria)
    {
        const bool fullText = c->field == "search_index";

        if (! (fullText || c->field.equalsIgnoreCase ("RecID") || QLLibrarySQL::contains (columns, c->field, true)))
            continue;

        // Tested on the text, not the position, so a skipped first condition leaves no operator in
        // front.
        if (sql.isNotEmpty())
            sql << (mode == 0 ? " INTERSECT " : mode == 1 ? " UNION " : "");

        // The field passed the check against the library's own names, so it is quoted as the
        // identifier it is.
        const auto field = QLLibrarySQL::quoteName (c->field);
        const auto metadataColumn = metadata + "." + field;

        if (fullText)
        {
            sql << (c->comparison == notEqual || c->comparison == notContains
                        ? " recid not in (select docid from `fulltext` where `fulltext` match "
                        : " recid in (select docid from `fulltext` where `fulltext` match ");
        }
        else
        {
            sql << "SELECT " << metadata << ".recid from ";

            if (QLLibrarySQL::contains (facets, c->field, false))
            {
                // A facet's values live in a table of their own: with prefix Vorlan, field Library
                // joins Vorlanrdb_Library through _LibraryLink. The left join keeps records
                // without a linked row, which the tests for empty values need.
                const auto facetTable = QLLibrarySQL::quoteName (prefix + "rdb_" + c->field);
                sql << metadata << " LEFT JOIN " << facetTable << " ON " << metadata << "."
                    << QLLibrarySQL::quoteName ("_" + c->field + "Link") << " = " << facetTable
                    << ".RecID WHERE " << facetTable << "." << field;
            }
            else
            {
                sql << metadata << " where " << metadataColumn;
            }
        }

        if (c->dataType == SearchCriterion::text)
            sql << textComparison (*c, metadataColumn, fullText);
        else if (c->dataType == SearchCriterion::number)
            sql << numberComparison (*c);
        else
            jassertfalse;

        if (fullText)
            sql << " )";
    }

    return sql;
}
