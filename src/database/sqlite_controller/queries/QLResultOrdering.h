#pragma once

#include "database/sqlite_controller/QLLibraryAccess.h"

/** The two orders of a result list, both done by SQLite through the temporary record-id table:
    the user's sort field ("orderclause" in the preferences), or library order, in which the
    libraries follow their stored weighting and, inside a library, volumes descend and tracks
    ascend. Also the weighting store itself. */
class QLResultOrdering
{
public:
    explicit QLResultOrdering (QLLibraryAccess& libraryToUse) : library (libraryToUse) {}

    /** Stores each value's position in the list as its weighting (0 for the first). */
    void setFacetWeighting (QLDatabaseController::SharedStrings values, const juce::String& facetField);
    /** The Library values in weighting order; null without a Library facet. */
    QLDatabaseController::SharedStrings getLibraryWeighting();

    /** The ORDER BY text of the sort field; empty for library order. */
    juce::String buildOrderClause();

    /** Re-sorts the result list after the sort field changed and posts the change. */
    void recIDsInTempTableOrdered();
    /** Orders the ids in place; ids without a record are dropped. */
    void orderRecIDs (std::vector<int>& recIDs);
    /** Keeps only the ids that have a record. */
    void recIDsInTempTable (std::vector<int>& recIDs);

    /** The order-by-library select around a statement that selects record ids. */
    static juce::String wrapInLibraryOrder (const juce::String& prefix, const juce::String& innerSelect);

    /** The preferences tree that holds the "orderclause" child. */
    static juce::ValueTree getOrderClauseTree();

private:
    juce::String joinTempTable (const juce::String& prefix) const;

    QLLibraryAccess& library;
};
