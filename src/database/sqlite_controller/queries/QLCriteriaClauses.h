#pragma once

#include "database/sqlite_controller/QLLibraryAccess.h"

/** Advanced-find conditions as SQL that selects record ids: one sub-select per condition on a
    column, "RecID" or the full-text index ("search_index"), joined by UNION (mode 1, any) or
    INTERSECT (every other mode, all). Builds text only. */
namespace QLCriteriaClauses
{
/** Empty when no criterion gives a condition. A criterion gives none when its field is no
    known name, its data type is neither text nor number, its operator has no comparison for
    that data type (numbers: types 0 to 5; the full-text index: no ordering, lists or "is
    empty"), or its number value is not a whole decimal number. Text values reach the SQL as
    quoted literals, numbers from their parsed value. */
juce::String buildCriteriaQuery (QLLibraryAccess& library, const SearchCriteria& criteria, int mode);
}
