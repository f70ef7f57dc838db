#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"

// What the main window shows of the current results: the status line, the first row and the
// filter browser, whose facet fields are remembered per database (displayPrefs
// "filterBrowserPrefs", one child per database UUID, most recently stored first).

namespace
{
// The content's "Find" command: gives the search box the focus.
constexpr juce::CommandID qlStatusFindCommand = 8194;
// filterBrowserPrefs keeps this many databases (indices 0 to 50).
constexpr int qlStatusStoredDatabases = 51;
// The filter browser shows at least this many columns when the database has the fields.
constexpr int qlStatusBrowserColumns = 3;

juce::Identifier qlStatusFilterKey (int index)
{
    return juce::Identifier ("filter" + juce::String (index));
}

juce::StringArray qlStatusFacetFields (QLDatabaseController& database)
{
    const auto names = database.getFacetTableNames();
    return names != nullptr ? *names : juce::StringArray();
}
}

void QLAppController::onResultsChanged (bool refreshBrowser)
{
    if (resultsListModel != nullptr)
        resultsListModel->pendingRow = -1;
    currentRow = -1;

    if (content != nullptr)
    {
        if (content->isFilterBrowserShown() && refreshBrowser)
            refreshFilterBrowser();
        refreshSidePanel();

        const int count = currentDatabase != nullptr ? currentDatabase->recordCount() : 0;
        auto* table = content->getResultsTable();

        if (table != nullptr)
            table->deselectAllRows();
        content->refreshResults();
        showResultStatus();

        if (count != 0)
        {
            // The opening's own first list only scrolls: the user has not asked for a sound yet.
            if (resultsShownSinceOpen && table != nullptr)
            {
                table->selectRow (0, false, true);
                table->grabKeyboardFocus();
            }
            resultsShownSinceOpen = true;

            if (table != nullptr)
                table->scrollToEnsureRowIsOnscreen (0);
        }
        else
        {
            juce::ApplicationCommandTarget::InvocationInfo info (qlStatusFindCommand);
            content->invoke (info, true);
            selectRecord (-1, true);
        }
    }

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void QLAppController::showResultStatus()
{
    if (content == nullptr)
        return;

    // Until a whole-library listing has all of its list the count would be the first screen's.
    if (wholeLibraryPending)
    {
        resultStatusText = {};
        content->setResultStatusText ({});
        return;
    }

    const int count = currentDatabase != nullptr ? currentDatabase->recordCount() : 0;
    juce::String status = "Found:" + juce::String (count) + " in";
    const auto preFilters = content->getPreFilters();
    if (! preFilters.isEmpty())
        status << " Pre-filtered by " << preFilters.joinIntoString (",");
    resultStatusText = status;
    content->setResultStatusText (status);
}

void QLAppController::refreshFilterBrowser()
{
    if (content == nullptr || ! content->isFilterBrowserShown() || currentDatabase == nullptr)
        return;

    const auto working = QLApplication::getInstance()->displayPrefs.getChildWithName ("filterBrowserFields");
    if (! working.isValid())
        return;

    const auto facets = qlStatusFacetFields (*currentDatabase);
    juce::StringArray chosen;

    // Indices run up to the property count, so a gap left by a skipped name ends the list early.
    for (int i = 0; i < working.getNumProperties(); ++i)
    {
        const auto name = working.getProperty (qlStatusFilterKey (i)).toString();
        if (facets.contains (name) && ! chosen.contains (name))
            chosen.add (name);
    }

    for (int i = facets.size(); --i >= 0 && chosen.size() < qlStatusBrowserColumns;)
        chosen.addIfNotAlreadyThere (facets[i]);

    filterBrowserColumns = chosen;
    const auto browseData = currentDatabase->buildBrowseTable (false, chosen);
    content->setFilterBrowserData (browseData, qlStatusFacetFields (*currentDatabase));
}

void QLAppController::storeFilterBrowserFields (const juce::String& uuid, std::shared_ptr<juce::StringArray> fields)
{
    const auto application = QLApplication::getInstance();
    auto& display = application->displayPrefs;
    auto stored = display.getOrCreateChildWithName ("filterBrowserPrefs", nullptr);
    jassert (stored.isValid());

    auto entry = uuid.isNotEmpty() ? stored.getOrCreateChildWithName (uuid, nullptr) : juce::ValueTree();
    jassert (entry.isValid());

    if (! stored.isValid() || ! entry.isValid() || fields == nullptr)
        return;

    // Only the new list's indices change: longer lists stored before keep their tail.
    for (int i = 0; i < fields->size(); ++i)
        entry.setProperty (qlStatusFilterKey (i), (*fields)[i], nullptr);

    const auto index = stored.indexOf (entry);
    if (index > 0)
        stored.moveChild (index, 0, nullptr);

    for (int i = stored.getNumChildren(); --i >= qlStatusStoredDatabases;)
        stored.removeChild (i, nullptr);
}

void QLAppController::setFilterBrowserFields (std::shared_ptr<juce::StringArray> fields)
{
    if (currentDatabase == nullptr || fields == nullptr)
        return;

    auto working = QLApplication::getInstance()->displayPrefs.getChildWithName ("filterBrowserFields");

    if (working.isValid())
    {
        working.removeAllProperties (nullptr);
        const auto facets = qlStatusFacetFields (*currentDatabase);

        // A name the database lacks leaves its index unused, as the user's list numbered it.
        for (int i = 0; i < fields->size(); ++i)
            if (facets.contains ((*fields)[i]))
                working.setProperty (qlStatusFilterKey (i), (*fields)[i], nullptr);
    }

    storeFilterBrowserFields (currentDatabase->getDatabaseUUID(), fields);

    if (content != nullptr && content->isFilterBrowserShown())
        refreshFilterBrowser();
}

void QLAppController::restoreFilterBrowserFields()
{
    if (currentDatabase == nullptr)
        return;

    const auto application = QLApplication::getInstance();
    auto& display = application->displayPrefs;
    const auto stored = display.getChildWithName ("filterBrowserPrefs")
                               .getChildWithName (currentDatabase->getDatabaseUUID());
    auto working = display.getChildWithName ("filterBrowserFields");

    if (! stored.isValid() || ! working.isValid())
        return;

    working.removeAllProperties (nullptr);
    for (int i = 0; i < stored.getNumProperties(); ++i)
        working.setProperty (qlStatusFilterKey (i),
                             stored.getProperty (stored.getPropertyName (i), "invalid"), nullptr);
}
