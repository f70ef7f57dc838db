/*
 * Runs the QLLibrarySummaries builders on this controller's connection and table prefix, with
 * controllerLock held through each call so that summaries and the controller's other locked work
 * take turns.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/library/QLLibrarySummaries.h"
#include "tags/multitags/QLMultiTagsDB.h"

QLSQLiteController::SharedDatabase QLSQLiteController::buildBrowseTable (bool wholeLibrary, const juce::StringArray& facetFields)
{
    const juce::ScopedLock sl (controllerLock);

    const int count = recordCount();
    // No records, no facet fields or no open database gives a null pointer, not an empty table.
    if (count < 1 || facetFields.isEmpty() || database == nullptr)
        return {};

    // Stays empty for the whole library; otherwise it names the temp table of the current results'
    // record ids.
    juce::String resultsTable;
    if (! wholeLibrary)
    {
        // The table must exist before its name is passed on; a failure ends here rather than
        // widening the browse to the whole library.
        if (! createTempTableFromResults())
            return {};
        resultsTable = getTempRecIDTableName();
    }

    return QLLibrarySummaries::buildBrowseTable (database.get(), tablePrefix, count, resultsTable, facetFields);
}

QLSQLiteController::SharedDatabase QLSQLiteController::buildLaunchPadByVolume()
{
    const juce::ScopedLock sl (controllerLock);
    return QLLibrarySummaries::buildLaunchPadByVolume (database.get(), tablePrefix);
}

QLSQLiteController::SharedDatabase QLSQLiteController::buildLaunchPadByLibrary()
{
    const juce::ScopedLock sl (controllerLock);
    return QLLibrarySummaries::buildLaunchPadByLibrary (database.get(), tablePrefix);
}

QLSQLiteController::SharedDatabase QLSQLiteController::buildLaunchPadByManufacturer()
{
    const juce::ScopedLock sl (controllerLock);
    return QLLibrarySummaries::buildLaunchPadByManufacturer (database.get(), tablePrefix);
}

void QLSQLiteController::buildMultiTagDatabase (const juce::String& folder, const juce::String& name, ProgressCallback progress)
{
    // Held for the whole run: every other operation of this controller waits for the export.
    const juce::ScopedLock sl (controllerLock);

    QLMultiTagsDB tags;
    // A relative folder such as "exports" is replaced by an empty File; the name "Drums" becomes
    // "Drums.sqlite".
    tags.open (juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File(), name + ".sqlite");

    const auto columns = getColumnNames();
    // The callback refers to the local tags, so it must not outlive this method.
    QLLibrarySummaries::exportMultiTagsWithScript (database.get(), tablePrefix, columns != nullptr ? *columns : juce::StringArray(),
                                                   getRecordCount(),
                                                   [&tags] (const juce::String& family, const juce::String& tag, int recID)
                                                   { tags.addTag (family, tag, recID); },
                                                   progress);
    tags.saveTables();
}
