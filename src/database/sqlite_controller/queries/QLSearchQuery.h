#pragma once

#include "database/sqlite_controller/QLLibraryAccess.h"

class QLLibraryOrderTable;

/** The search run of a library file: a search request (the "currentsearch" value) becomes one
    statement that selects record ids, with every user value bound as text; the statement is
    ordered by the sort field or by library order and its ids replace the result list.

    Each kind of condition is a sub-select of record ids; the sub-selects are combined in a
    fixed order (text, pattern, field values, facets, duration, criteria, artwork, list, vector,
    multi-tags), so one request always gives the same statement. */
class QLSearchQuery
{
public:
    explicit QLSearchQuery (QLLibraryAccess& libraryToUse) : library (libraryToUse) {}

    /** A deep copy of the request with "ftterm" set on every term the translator could express. */
    juce::var getSearchTerms (const juce::var& request);

    /** Appends the statement of the request's conditions to sql and its values to binds; sql
        stays as it was when the request sets no condition. */
    void buildSearchQuery (const juce::var& request, juce::String& sql, juce::StringArray& binds);

    /** Runs the request and replaces the result list (always announced, also when the
        statement is rejected and the list is left empty). */
    void searchOrderedByLibrary (const juce::var& request);

    /** Runs a statement that selects record ids and, when it runs, replaces the result list with
        them; the number of ids read. */
    int runSearchQuery (const juce::String& sql, const juce::StringArray& binds);

    /** Makes the library's order index where it is missing or differs and reads the kept
        listing from it, so that the first listing and search after opening a library find both. */
    void prepareLibraryOrder();

    /** The ids of the first of the selects that every other select holds too, in the first
        one's order (repeats kept), read by running each select on its own; ids below 0 or from idLimit on
        are dropped. binds holds the selects' values in their order. False when a select does
        not prepare or a step fails. */
    static bool readCommonIds (QLSQLite& db, const juce::StringArray& idSelects, const juce::StringArray& binds, size_t idLimit,
                               std::vector<int>& ids);

    /** The one statement that selects what readCommonIds reads: the first select's ids that are
        in every other select. */
    static juce::String commonIdSelect (const juce::StringArray& idSelects);

    /** Orders ids by their first place in order; ids it does not hold keep their relative
        order after all that it does. */
    static void sortByVector (std::vector<int>& ids, const std::vector<int>& order);

private:
    /** wrapLoneClause: a statement of only a full-text, pattern or vector select is itself
        wrapped in a select from the metadata, so that it yields record ids of existing records.
        idSelects, when given, receives the id selects that every result id must be in (binds in
        the same order): one per clause, or the whole statement when it is a compound select. */
    void buildStatement (const juce::var& request, juce::String& sql, juce::StringArray& binds, bool wrapLoneClause,
                         juce::StringArray* idSelects = nullptr);

    /** complete: whether every row was read. */
    int runSearchQuery (const juce::String& sql, const juce::StringArray& binds, bool& complete);

    /** Runs the statement of a search in library order; while the kept listing of the whole
        library is valid, a search only reads the ids its selects have in common and orders them
        by that listing. */
    int runInLibraryOrder (const juce::String& sql, const juce::StringArray& binds, const juce::StringArray& idSelects);

    /** Puts the ids in library order by their rows (the ordering select): ids of no record are
        dropped, repeated ids kept once. For few ids, without or beside the kept listing. */
    static bool orderByRows (QLLibraryOrderTable& table, std::vector<int>& ids);

    QLLibraryAccess& library;
};
