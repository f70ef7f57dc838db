#include "database/sqlite_controller/queries/QLCriteriaClauses.h"

#include "database/sqlite/SQLiteQuoting.h"
#include "search/query/CriterionNumber.h"

#include <string>

namespace
{
juce::String criteriaQuotedList (const juce::StringArray& values)
{
    juce::StringArray quoted;

    for (const auto& v : values)
        quoted.add (sqliteQuoteString (v));

    return quoted.joinIntoString (",");
}

/** The comparison of a text condition, empty when the operator has none. The full-text form
    compares inside MATCH, which knows no ordering and no lists. */
juce::String criteriaTextComparison (const SearchCriterion& c, const juce::String& metadataColumn, bool fullText)
{
    const auto v = sqliteEscapeString (c.value.toLowerCase());

    switch (c.type)
    {
        case SearchCriterion::equal:
        {
            juce::String s = fullText ? "'" + v + "' COLLATE NOCASE " : "= '" + v + "' COLLATE NOCASE ";

            if (c.value.isEmpty())
                s << " OR " << metadataColumn << " IS NULL ";

            return s;
        }

        case SearchCriterion::greater:        return fullText ? juce::String() : " > '" + v + "'";
        case SearchCriterion::less:           return fullText ? juce::String() : " < '" + v + "'";
        case SearchCriterion::greaterOrEqual: return fullText ? juce::String() : " >= '" + v + "'";
        case SearchCriterion::lessOrEqual:    return fullText ? juce::String() : " <= '" + v + "'";
        case SearchCriterion::notEqual:       return fullText ? "'" + v + "'" : "!= '" + v + "'";

        case SearchCriterion::contains:
        case SearchCriterion::notContains:
        {
            if (fullText)
                return "'*" + v + "*'";

            const juce::String head (c.type == SearchCriterion::notContains ? " not like '%" : " like '%");

            if (v.containsChar ('_'))
                return head + v.replace ("_", "\\_") + "%' ESCAPE '\\' COLLATE NOCASE";

            return head + v + "%' COLLATE NOCASE";
        }

        case SearchCriterion::beginsWith:     return fullText ? "'" + v + "*'" : " like '" + v + "%' COLLATE NOCASE";
        case SearchCriterion::endsWith:       return fullText ? "'*" + v + "'" : " like '%" + v + "' COLLATE NOCASE";
        case SearchCriterion::oneOf:          return fullText ? juce::String() : " in (" + criteriaQuotedList (c.data) + ") COLLATE NOCASE";
        case SearchCriterion::noneOf:         return fullText ? juce::String() : " not in (" + criteriaQuotedList (c.data) + ")";

        case SearchCriterion::isEmpty:
            return fullText ? juce::String() : "= '' or " + metadataColumn + " ='' " + " or " + metadataColumn + " IS NULL";

        default:
            return {};
    }
}

/** The comparison of a number condition: types 0 to 5 with a value that is a number, else
    empty. The value is written from its parsed number, so no text of it reaches the SQL. */
juce::String criteriaNumberComparison (const SearchCriterion& c, bool fullText)
{
    static const char* const operators[] = { "= ", "> ", "< ", ">= ", "<= ", "!= " };
    double number = 0;

    if (fullText || c.type < SearchCriterion::equal || c.type > SearchCriterion::notEqual
        || ! parseCriterionNumber (c.value, number))
        return {};

    return operators[c.type] + criterionNumberSQL (number);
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

        // The field passed the check against the library's own names, so it is quoted as the
        // identifier it is.
        const auto field = QLLibrarySQL::quoteName (c->field);
        const auto metadataColumn = metadata + "." + field;

        // Criteria arrive from saved searches, requests, scripts and the HTTP layer. One whose
        // operator, data type or value gives no comparison ("SampleRate = abc") matches no
        // record: a select ending in a bare field would take every record whose field is true,
        // an empty MATCH fails the whole search, and leaving it out would widen an all-of search.
        const auto comparison = c->datatype == SearchCriterion::text     ? criteriaTextComparison (*c, metadataColumn, fullText)
                              : c->datatype == SearchCriterion::number   ? criteriaNumberComparison (*c, fullText)
                                                                         : juce::String();

        // Any mode but 1 is "all": a joiner left empty would run two selects together.
        if (sql.isNotEmpty())
            sql << (mode == 1 ? " UNION " : " INTERSECT ");

        if (comparison.isEmpty())
        {
            juce::Logger::writeToLog ("Advanced Find: the criterion on " + c->field + " (operator " + juce::String (c->type)
                                      + ") compares nothing and matches no record");
            sql << "SELECT " << metadata << ".recid from " << metadata << " where 0";
            continue;
        }

        if (fullText)
        {
            sql << (c->type == SearchCriterion::notEqual || c->type == SearchCriterion::notContains
                        ? " recid not in (select docid from `fulltext` where `fulltext` match "
                        : " recid in (select docid from `fulltext` where `fulltext` match ");
        }
        else
        {
            sql << "SELECT " << metadata << ".recid from ";

            if (QLLibrarySQL::contains (facets, c->field, false))
            {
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

        sql << comparison;

        if (fullText)
            sql << " )";
    }

    return sql;
}
