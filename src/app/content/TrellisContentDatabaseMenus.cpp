#include "app/content/TrellisContent.h"

#include "app/results/QLListboxModel.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "mysql/handler/MySQLHandler.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/summary/QLSummaryView.h"
#include "spotting/views/QLSpottingContent.h"
#include "spotting/views/QLTreeView.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

/*
    What the controller asks of the main content about databases and filters: the database menu
    the selector and the menu bar show, the selector's text, the DAW menu, the reaction to the
    program coming to the front, and the filter-row and browser-tab operations that forward to
    one child each (doing nothing when that child was not built).
*/

// "Ω" (U+03A9) and a space: a bare "Ω" may begin a local library's own name.
const juce::String TrellisContent::serverDatabaseMarker (juce::CharPointer_UTF8 ("\xce\xa9 "));

namespace
{
bool menusIsServerDatabase (QLDatabaseController* database)
{
    return dynamic_cast<MySQLHandler*> (database) != nullptr;
}

/** The name as menus show it: a server database's with the marker. */
juce::String menusDisplayName (QLDatabaseController* database)
{
    if (database == nullptr)
        return {};

    return (menusIsServerDatabase (database) ? TrellisContent::serverDatabaseMarker : juce::String())
           + database->getDatabaseName();
}

constexpr int menusFirstSwapCommand = 8368;
}

void TrellisContent::connectDatabaseMenus()
{
    auto& hooks = TrellisContentHooks::get();

    if (databaseSelector != nullptr)
        databaseSelector->onDatabaseChosen = [] (const juce::PopupMenu::Item& item) { openChosenDatabase (item.text); };

    if (hooks.connectDatabaseChanged)
        connections.emplace_back (hooks.connectDatabaseChanged ([this] (QLDatabaseController* database, int)
        {
            updateDatabaseSelectorText (database, databaseSelector.get());
            refreshDatabaseMenu();
        }));

    if (hooks.connectDatabaseListChanged)
        connections.emplace_back (hooks.connectDatabaseListChanged ([this] { databaseListChanged(); }));
}

void TrellisContent::buildDatabaseMenu (const juce::String& current, std::shared_ptr<juce::StringArray> names)
{
    databaseMenu.clear();

    if (names == nullptr)
        return;

    auto* commands = QLGlobalCommandManager::get();

    for (int i = 1; i <= names->size(); ++i)
    {
        juce::PopupMenu::Item item ((*names)[i - 1]);
        item.itemID = i;
        item.isEnabled = true;
        item.isTicked = current.isNotEmpty() && current == item.text;

        // Swap to Database One to Nine (8369 to 8377) choose the first nine entries.
        if (i <= 9 && commands != nullptr)
        {
            const auto keys = commands->getKeyMappings()->getKeyPressesAssignedToCommand (menusFirstSwapCommand + i);
            if (! keys.isEmpty())
                item.shortcutKeyDescription = keys.getReference (0).getTextDescription();
        }

        databaseMenu.addItem (item);
    }
}

void TrellisContent::refreshDatabaseMenu()
{
    if (currentDatabase == nullptr || databaseSelector == nullptr)
        return;

    auto& hooks = TrellisContentHooks::get();
    auto names = hooks.databaseList ? hooks.databaseList (false) : nullptr;
    // Before the first scan there is no cached list to show.
    if (names == nullptr && hooks.databaseList)
        names = hooks.databaseList (true);

    // The list holds server names with their marker; the current one is ticked the same way.
    buildDatabaseMenu (menusDisplayName (currentDatabase), names);
    databaseSelector->setMenu (databaseMenu);
}

void TrellisContent::databaseListChanged()
{
    juce::String current;
    if (resultsModel != nullptr && resultsTable != nullptr && resultsTable->getModel() == resultsModel)
        current = menusDisplayName (resultsModel->getDatabase());

    auto& hooks = TrellisContentHooks::get();
    buildDatabaseMenu (current, hooks.databaseList ? hooks.databaseList (true) : nullptr);

    if (databaseSelector != nullptr)
        databaseSelector->setMenu (databaseMenu);
}

void TrellisContent::openChosenDatabase (const juce::String& chosenName)
{
    auto& open = TrellisContentHooks::get().openDatabase;
    if (! open || chosenName.isEmpty())
        return;

    if (chosenName.startsWith (serverDatabaseMarker))
        open (chosenName.substring (serverDatabaseMarker.length()), 2);
    else
        open (chosenName, 3);
}

void TrellisContent::updateDatabaseSelectorText (QLDatabaseController* database, QLHQDatabaseSelector* selector)
{
    if (selector == nullptr)
        return;

    if (database == nullptr)
    {
        selector->setText ({});
    }
    else if (database->getDatabaseName() == "Spot DB")
    {
        // The spot database is shown, never chosen from the list.
        selector->setEnabled (false);
        selector->setText ("Spotting DB");
    }
    else
    {
        selector->setEnabled (true);
        selector->setText (menusDisplayName (database));
    }

    selector->repaint();
}

void TrellisContent::buildDAWMenu (juce::PopupMenu& menu)
{
    auto daw = QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("daw", nullptr);
    const auto current = daw.toString();
    const auto names = QLDAWSpot::getRunningDAWs();

    // A DAW that is no longer running gives way to the first running one (no DAW).
    selectRunningDAW (daw);

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, names[i] == current);
}

void TrellisContent::globalFocusChanged (juce::Component*)
{
    auto& hooks = TrellisContentHooks::get();
    const bool inFront = hooks.isInFront ? hooks.isInFront() : juce::Process::isForegroundProcess();

    if (inFront && hooks.sessionPathChanged)
        hooks.sessionPathChanged();
}

//==============================================================================
void TrellisContent::applyFilter (const juce::var& filter, bool clearFirst)
{
    if (filterHolder == nullptr)
        return;

    if (clearFirst)
    {
        if (rdbFilterHolder != nullptr)
            rdbFilterHolder->clearSelections();
        filterHolder->clearFilters (false);
    }
    else
    {
        filterHolder->clearSideFilterMarks();
    }

    filterHolder->addFilter (filter, true);
}

void TrellisContent::setFilters (const juce::var& filters, int notify)
{
    if (filterHolder != nullptr)
        filterHolder->setFilters (filters, notify != 0);
}

void TrellisContent::removeTermFilters()
{
    if (filterHolder != nullptr)
        filterHolder->removeTermFilters();
}

void TrellisContent::removeLastFilter()
{
    if (filterHolder != nullptr)
        filterHolder->removeLastFilter();
}

void TrellisContent::callFilterHolderCallback (int number)
{
    if (filterHolder == nullptr)
        return;

    // An empty callback would throw through the message loop: say so and go on.
    if (filterHolder->onFiltersChanged.empty())
    {
        juce::Logger::writeToLog ("callFilterHolderCallback (" + juce::String (number)
                                  + "): the filter row has no filters-changed callback");
        jassertfalse;
        return;
    }

    filterHolder->onFiltersChanged();
}

juce::var TrellisContent::getPlaylistFilter()
{
    return filterHolder != nullptr ? filterHolder->getLegacyListFilter() : juce::var();
}

void TrellisContent::setSideFilter (const juce::String& field, const juce::String& value)
{
    if (rdbFilterHolder == nullptr)
        return;

    rdbFilterHolder->clearSelections();
    rdbFilterHolder->scheduleRefresh();
    rdbFilterHolder->addSelection (field, value);
}

void TrellisContent::refreshSideFilters()
{
    if (rdbFilterHolder != nullptr)
        rdbFilterHolder->scheduleRefresh();
}

void TrellisContent::markSideFiltersDirty()
{
    // A hidden side list reads itself again when it is shown; a shown one after its pause.
    if (rdbFilterHolder != nullptr)
        rdbFilterHolder->scheduleRefresh();
}

void TrellisContent::showSummaryRecords (boost::shared_ptr<juce::StringArray> values, int separator, int colourList)
{
    jassert (summaryView != nullptr);
    if (summaryView != nullptr)
        summaryView->setSummaryValues (values, (juce::juce_wchar) separator, colourList != 0);
}

juce::ValueTree TrellisContent::getSpotTargetFolder()
{
    if (spottingContent == nullptr)
        return {};

    if (auto* tree = dynamic_cast<QLTreeView*> (&spottingContent->getTreeView()))
        return tree->getTargetFolder();

    return {};
}

QLTreeView* TrellisContent::showSpotTree()
{
    if (spottingContent == nullptr)
        return nullptr;

    if (browserTabs != nullptr)
        for (int i = 0; i < browserTabs->getNumTabs(); ++i)
            if (browserTabs->getTabContentComponent (i) == spottingContent)
                showBrowserTab (i);

    return dynamic_cast<QLTreeView*> (&spottingContent->getTreeView());
}

void TrellisContent::showBrowserTab (int index)
{
    // Tagging into the spot list brings its tab forward while the keys are in the results.
    const juce::Component::SafePointer<juce::Component> hadKeys (juce::Component::getCurrentlyFocusedComponent());
    browserTabs->setCurrentTabIndex (index);
    if (hadKeys != nullptr && hadKeys->isShowing() && ! browserTabs->isParentOf (hadKeys) && ! hadKeys->hasKeyboardFocus (false))
        hadKeys->grabKeyboardFocus();
}

bool TrellisContent::isSummaryTabShown()
{
    return browserTabs != nullptr && browserTabs->getCurrentTabIndex() == 1;
}

bool TrellisContent::isArtworkTabShown()
{
    return browserTabs != nullptr && browserTabs->getCurrentTabIndex() == 2;
}
