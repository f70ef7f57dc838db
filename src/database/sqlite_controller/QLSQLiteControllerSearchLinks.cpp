#include "database/sqlite_controller/QLSQLiteController.h"

// The temporary record-id table and the search query builder belong to the search operations.
// Until those are part of this controller there is no table to narrow to (createTempTableFromResults
// fails, so narrowed selections run over the whole library) and no request SQL (value lists and
// artwork hashes of a search request are empty pointers).

juce::String QLSQLiteController::getTempRecIDTableName() const
{
    return {};
}

bool QLSQLiteController::buildSearchSQL (const juce::var&, juce::String&, juce::StringArray&)
{
    return false;
}
