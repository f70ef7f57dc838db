#include "database/sqlite_controller/queries/QLCriteriaClauses.h"

#include "database/sqlite/SQLiteQuoting.h"

#include <cmath>
#include <cstdlib>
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

/** Whether the whole text is one decimal number (sign, digits, point, exponent; surrounding
    blanks allowed) with a finite value. strtod alone would also take "inf", "nan", hex and a
    number followed by anything, and getDoubleValue reads "12abc" as 12 and "abc" as 0. */
bool criteriaParseNumber (const juce::String& text, double& number)
{
    const auto trimmed = text.trim().toStdString();
    size_t i = 0;
    const auto digitsAt = [&trimmed] (size_t& at)
    {
        const auto start = at;
        while (at < trimmed.size() && trimmed[at] >= '0' && trimmed[at] <= '9')
            ++at;
        return at - start;
    };

    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
        ++i;

    auto mantissaDigits = digitsAt (i);

    if (i < trimmed.size() && trimmed[i] == '.')
    {
        ++i;
        mantissaDigits += digitsAt (i);
    }

    if (mantissaDigits == 0)
        return false;

    if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E'))
    {
        ++i;
        if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
            ++i;
        if (digitsAt (i) == 0)
            return false;
    }

    if (i != trimmed.size())
        return false;

    number = std::strtod (trimmed.c_str(), nullptr);
    return std::isfinite (number);
}

/** The comparison of a number condition: types 0 to 5 with a value that is a number, else
    empty. The value is written from its parsed number, so no text of it reaches the SQL. */
juce::String criteriaNumberComparison (const SearchCriterion& c, bool fullText)
{
    static const char* const operators[] = { "= ", "> ", "< ", ">= ", "<= ", "!= " };
    double number = 0;

    if (fullText || c.type < SearchCriterion::equal || c.type > SearchCriterion::notEqual
        || ! criteriaParseNumber (c.value, number))
        return {};

    const bool whole = number == std::floor (number) && std::abs (number) < 1.0e15;
    return operators[c.type] + (whole ? juce::String ((juce::int64) number) : juce::String (number, 6).trimCharactersAtEnd ("0"));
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
        // operator, data type or value gives no comparison is left out whole: a select ending
        // in a bare field would take every record whose field is true, and an empty MATCH
        // fails the whole search.
        const auto comparison = c->datatype == SearchCriterion::text     ? criteriaTextComparison (*c, metadataColumn, fullText)
                              : c->datatype == SearchCriterion::number   ? criteriaNumberComparison (*c, fullText)
                                                                         : juce::String();
        if (comparison.isEmpty())
            continue;

        // Any mode but 1 is "all": a joiner left empty would run two selects together.
        if (sql.isNotEmpty())
            sql << (mode == 1 ? " UNION " : " INTERSECT ");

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
