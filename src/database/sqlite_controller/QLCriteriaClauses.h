#pragma once

#include "database/sqlite_controller/QLLibraryAccess.h"

/** Advanced-find conditions as SQL that selects record ids: one sub-select per condition on a
    column, "RecID" or the full-text index ("search_index"), joined by INTERSECT (mode 0, all)
    or UNION (mode 1, any). Builds text only. */
namespace QLCriteriaClauses
{
/** Empty when no condition names a known field. Values reach the text as quoted literals. */
juce::String buildCriteriaQuery (QLLibraryAccess& library, const SearchCriteria& criteria, int mode);
}
