#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <mysql.h>

/**
    The facet panel's value list of a field on the shared server: the distinct values the field
    takes among the records that an id select picks (every record without one), read from the
    field's facet table "rdb_" + field when the database has one, else from the metadata table.
    Every table is qualified by the database name; an empty value is passed on as read (a NULL,
    a record without a facet link, reads as an empty text). The MySQL controller calls it with
    its connection and lock from its getFacetValuesForSearch, after building the id select of the
    request with its own find parser; the statement text is its own so that tests can read it.
*/
class MySQLFacetValueQuery
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    /** facet is the field when it has a facet table, else empty and column names the field. */
    static juce::String statement (const juce::String& database, const juce::String& facet,
                                   const juce::String& column, const juce::String& idSelect);

    /** True when the database holds the table "rdb_" + field. */
    static bool hasFacetTable (MYSQL* connection, const juce::String& database, const juce::String& field);

    /** The values, null when there is no connection, no field or the query fails (logged). Runs
        under the lock. The field is a facet when facetNames holds it, ignoring case (the list's
        spelling is used); language fields are sorted as sortLanguageField says. The id select's
        placeholders take idValues, bound as texts at 1, 2, ... in order. */
    static SharedStrings read (MYSQL* connection, const juce::String& database, const juce::String& field,
                               const juce::StringArray& facetNames, const juce::String& idSelect,
                               juce::CriticalSection& lock, const juce::StringArray& idValues = {});

    /** Sorts the values of a per-language field (one holding "_" and "Category": Category_de,
        SubCategory_ja, CategoryFull_fr) by the rules of the language named after its first "_";
        other fields keep the server's order. */
    static void sortLanguageField (const juce::String& field, juce::StringArray& values);

    /** A name in backquotes, a backquote inside doubled, so that no field or database name can
        leave the name it stands in. */
    static juce::String quoteName (const juce::String& name);
};
