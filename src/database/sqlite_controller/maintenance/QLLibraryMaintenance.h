#pragma once

#include "database/sqlite_controller/QLLibraryAccess.h"

/** The library-wide upkeep of a library file and the small builders the search and the browser
    share: removing facet values, pictures, tag links and temporary tables nothing uses, emptying
    the library, the full-text index (external-content FTS4 over the metadata table, kept current
    by triggers), filter clauses on a field, date ranges and release groups. */
class QLLibraryMaintenance
{
public:
    explicit QLLibraryMaintenance (QLLibraryAccess& libraryToUse) : library (libraryToUse) {}

    void removeOrphanFacetValues (const juce::String& facetField);
    /** Cleans the named facets and, when "Picture" is named, the artwork; an empty pointer names
        everything. Tag links of deleted records and every temporary table always go. */
    void removeOrphanTags (QLDatabaseController::SharedStrings fields);
    void clearLibrary();

    /** Rebuilds the full-text index over the fields that are columns (the default fields when
        none are given), in one transaction. With no usable field the index and its triggers are
        removed, so writes to the metadata never name a missing table. */
    void createSearchIndex (const juce::StringArray& fields);
    juce::StringArray& getFullTextFields();

    /** A condition on a facet (through its value table) or a plain column; a value ending in "*"
        matches as a prefix (on a facet: anywhere). Empty for a field the library does not know. */
    juce::String buildFilterClause (const juce::String& field, const juce::String& value, bool like, bool exclude, bool useFacet);
    juce::String buildFilterClauseForValues (const juce::String& field, const juce::StringArray& values, bool like, bool exclude, bool useFacet);

    juce::String whereDateRange (const juce::String& field, juce::Time from, juce::Time to);
    QLDatabaseController::SharedIds getReleaseGroups (juce::Time since);

    /** The four statements that keep the full-text index over the kept columns current, in the
        order they are made: ft_bu, ft_bd, ft_au and ft_ad (the one that fires on a new record). */
    static juce::StringArray fullTextTriggerStatements (const juce::String& tablePrefix, const juce::StringArray& kept);

    /** The fields indexed when none are named, in this order. */
    static const juce::StringArray& getDefaultFullTextFields();

    /** A day as the records store ReleaseDate: yyyy-mm-dd in local time. */
    static juce::String formatReleaseDate (juce::Time day);

private:
    bool runIndexBuild (QLSQLite& db, const juce::StringArray& kept);

    QLLibraryAccess& library;
};
