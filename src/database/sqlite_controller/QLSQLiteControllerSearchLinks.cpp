#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite_controller/QLIdTables.h"

juce::String QLSQLiteController::getTempRecIDTableName() const
{
    return QLIdTables::getTempRecIDTableName();
}

// The search query builder belongs to the search operations. Until it is part of this
// controller there is no request SQL: value lists and artwork hashes of a search request are
// empty pointers.
bool QLSQLiteController::buildSearchSQL (const juce::var&, juce::String&, juce::StringArray&)
{
    return false;
}
