#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/window/TopToolbarComponent.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "controller/search/QLSearchLogQueue.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/filters/SearchBox.h"
#include "search/facets/QLRDBFilterHolder.h"

#include <boost/make_shared.hpp>

// Every search of the main window comes through here: the entry points turn what the user did
// into a filter value, the filter row turns its pills into one request and calls runSearch back,
// synchronously, before the entry point returns.

namespace
{
    // How many runSearch calls are between dropping a pill that found nothing and the end of
    // the fallback filename search. Dropping a pill searches again inside the call that dropped
    // it, and the fallback's own search does too; only the outermost call may fall back, so that
    // one search that finds nothing gives exactly one filename search.
    int qlSearchFallbackDepth = 0;

    bool qlHasTermFilter (const juce::var& filterList)
    {
        if (const auto* list = filterList.getArray())
            for (const auto& filter : *list)
                if (auto* object = filter.getDynamicObject(); object != nullptr && object->hasProperty ("term"))
                    return true;
        return false;
    }

    juce::var qlSearchObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& p : properties)
            object->setProperty (p.first, p.second);
        return juce::var (object);
    }

    juce::var qlFacetFilter (const juce::String& field, const juce::var& value)
    {
        return qlSearchObject ({ { "facet", field }, { "value", value }, { "sidefilter", false } });
    }

    juce::var qlAdvancedFilter (const juce::Array<juce::var>& items)
    {
        return qlSearchObject ({ { "advanced", qlSearchObject ({ { "items", items } }) } });
    }

    /** The log form of criteria: field[value] each, the value list joined by "," when the value
        text is empty, joined by ",". */
    juce::String qlDescribeCriteria (const SearchCriteria& criteria)
    {
        juce::StringArray conditions;
        for (auto* criterion : criteria)
        {
            const auto value = criterion->value.isNotEmpty() ? criterion->value
                                                             : criterion->data.joinIntoString (",");
            conditions.add (criterion->field + "[" + value + "]");
        }
        return conditions.joinIntoString (",");
    }

    juce::ValueTree qlPrefsChild (const juce::String& name)
    {
        auto& prefs = QLApplication::getInstance()->v5Prefs;
        auto child = prefs.getChildWithName (name);
        if (! child.isValid())
        {
            child = juce::ValueTree (name);
            prefs.appendChild (child, nullptr);
        }
        return child;
    }

    bool qlPrefsFlag (const char* key, bool defaultValue)
    {
        return (bool) QLApplication::getInstance()->v5Prefs.getProperty (key, defaultValue);
    }
}

//==============================================================================
void QLAppController::logSearch (const juce::String& text, int count, bool locked)
{
    if (searchLog == nullptr)
        searchLog = std::make_shared<QLSearchLogQueue>();

    searchLog->add (text, count, locked);
}

bool QLAppController::waitForSearchLog (int timeoutMilliseconds)
{
    return searchLog == nullptr || searchLog->waitUntilWritten (timeoutMilliseconds);
}

//==============================================================================
void QLAppController::applyFilter (const juce::var& filter)
{
    if (currentDatabase == nullptr || content == nullptr)
        return;

    const bool replace = ! isSearchLocked();

    // Replacing starts from an empty facet panel; joining keeps the facet pills, which then no
    // longer stand for a panel selection.
    if (replace)
    {
        if (auto* panel = content->getRDBFilterHolder())
            panel->clearSelections();
    }
    else if (auto* row = content->getFilterHolder())
    {
        row->clearSideFilterMarks();
    }

    content->handOverFilter (filter, replace);
}

void QLAppController::replaceFilter (const juce::var& filter)
{
    if (currentDatabase == nullptr)
        return;

    setSearchLock (false);
    applyFilter (filter);
}

void QLAppController::addFilter (const juce::var& filter)
{
    if (currentDatabase == nullptr || content == nullptr)
        return;

    if (auto* row = content->getFilterHolder())
        row->clearSideFilterMarks();

    content->handOverFilter (filter, false);
}

void QLAppController::removeTermFilters()
{
    if (currentDatabase == nullptr || content == nullptr)
        return;

    if (auto* row = content->getFilterHolder())
        row->removeTermFilters();
}

void QLAppController::runSearch (const juce::var& request, const juce::var& filterList)
{
    // Held here: a nested search may not take the database away from under this call.
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    const bool ownSearch = qlSearchFallbackDepth == 0;

    if (request.isVoid())
    {
        // No pill at all is no filter: the whole library, as the empty row and box say. Only a
        // search that found nothing and dropped its last pill shows its empty result.
        if (ownSearch)
        {
            database->whereAll();
            emitResultSet (database->recordCount() > 0);
            return;
        }

        database->clearResults();
        emitResultSet (false);
        return;
    }

    const auto json = juce::JSON::toString (request);
    juce::Logger::writeToLog ("Search:" + json);
    database->setCurrentSearch (request, filterList);
    logSearch (json, database->recordCount(), false);

    if (database->recordCount() > 0)
    {
        emitResultSet (true);
        return;
    }

    emitResultSet (false);

    ++qlSearchFallbackDepth;

    if (auto* row = content != nullptr ? content->getFilterHolder() : nullptr)
        row->removeLastFilter();   // searches again with the remaining pills

    if (qlSearchFallbackDepth == 1 && ! isSearchLocked() && qlPrefsFlag ("filenameSearch", true))
    {
        juce::Logger::writeToLog ("Performing filename search");

        auto* box = content != nullptr && content->getTopToolbar() != nullptr ? content->getTopToolbar()->getSearchBox()
                                                                               : nullptr;
        advancedSearch ("Filename", box != nullptr ? box->getText() : juce::String());

        // When the filename search found nothing either, its own run has dropped its pill.
        if (currentDatabase != nullptr && currentDatabase->recordCount() > 0)
            emitResultSet (true);
    }

    --qlSearchFallbackDepth;
}

//==============================================================================
void QLAppController::searchForTerms (const juce::String& text)
{
    if (text.isNotEmpty())
    {
        auto history = qlPrefsChild ("searchHistory");
        juce::ValueTree term ("term");
        term.setProperty ("terms", text, nullptr);
        history.addChild (term, 0, nullptr);
        while (history.getNumChildren() > 10)
            history.removeChild (10, nullptr);
    }

    if (currentDatabase == nullptr)
        return;

    auto database = currentDatabase;

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    auto* row = content != nullptr ? content->getFilterHolder() : nullptr;

    if (text.isNotEmpty())
    {
        if (! isSearchLocked() && row != nullptr)
            row->clearFilters (false);

        applyFilter (qlSearchObject ({ { "term", text } }));
    }
    else
    {
        if (isSearchLocked())
        {
            removeTermFilters();
        }
        else
        {
            if (row != nullptr)
                row->clearFilters (true);
            showWholeLibrary();
        }

        emitResultSet (false);
    }

    if (! qlPrefsFlag ("leftSummaryOnTextChange", false) && content != nullptr)
        if (auto* panel = content->getRDBFilterHolder())
            panel->scheduleRefresh();

    logSearch (text, database->recordCount(), isSearchLocked());
}

void QLAppController::addFacetFilter (const juce::String& facet, const juce::var& value, bool direct)
{
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    const auto valueText = value.toString();

    if (! direct)
    {
        applyFilter (qlFacetFilter (facet, value));
        scheduleFilterBrowserRefresh();
        logSearch ("[" + facet + "=" + valueText + "]", database->recordCount(), isSearchLocked());
        return;
    }

    // Direct: the records become the result list without a pill.
    if (database->hasMultiTags (false))
    {
        if (auto tagged = database->buildTagClause (facet, valueText))
        {
            database->setResults (tagged.get(), true);
            logSearch ("[" + facet + "<=>" + valueText + "]", database->recordCount(), isSearchLocked());
            return;
        }
    }

    const auto clause = database->buildFilterClause (facet, valueText, false, false, true);
    if (clause.isNotEmpty())
        database->selectRecIDsJoined (clause, false);

    logSearch ("[" + facet + "=" + valueText + "]", database->recordCount(), isSearchLocked());
}

void QLAppController::setFacetFilter (const juce::String& facet, const juce::var& value)
{
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    applyFilter (qlSearchObject ({ { "facet", facet }, { "mode", "exclude" }, { "value", value }, { "sidefilter", false } }));
    scheduleFilterBrowserRefresh();
    logSearch ("[" + facet + "!=" + value.toString() + "]", database->recordCount(), isSearchLocked());
}

void QLAppController::advancedSearch (const juce::String& field, const juce::String& text)
{
    if (currentDatabase == nullptr || text.isEmpty())
        return;

    // Every separator makes a word, so a run of blanks gives empty words; they stay conditions
    // (an empty "contains" matches everything it is joined with).
    juce::StringArray words;
    if (text.containsChar (' '))
        words.addTokens (text, " \t\r\n", {});
    else
        words.add (text);

    juce::Array<juce::var> items;
    for (const auto& word : words)
    {
        SearchCriterion criterion;
        criterion.field = field;
        criterion.type = SearchCriterion::contains;
        criterion.datatype = SearchCriterion::text;
        criterion.value = word.trim();
        items.add (criterion.toVar());
    }

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        applyFilter (qlAdvancedFilter (items));
        clearSearchBoxWithoutTerm();
        scheduleFilterBrowserRefresh();
    }
    else
    {
        jassertfalse;   // the filter row lives on the message thread
    }

    emitResultSet (true);
}

void QLAppController::showAdvancedFindResults (SearchCriteria& criteria)
{
    auto database = currentDatabase;
    if (database != nullptr)
    {
        juce::Array<juce::var> items;
        for (auto* criterion : criteria)
            items.add (criterion->toVar());

        applyFilter (qlAdvancedFilter (items));
        clearSearchBoxWithoutTerm();
        scheduleFilterBrowserRefresh();
        logSearch ("(AdvancedFind){" + qlDescribeCriteria (criteria) + "}", database->recordCount(), isSearchLocked());
    }

    criteria.clear();
}

void QLAppController::searchTextWithCriteria (const juce::String& text, SearchCriteria& criteria)
{
    auto database = currentDatabase;
    if (database != nullptr && ! criteria.isEmpty())
    {
        const SearchCriteria copy (criteria);
        database->searchTextAndCriteria (text, copy);
        logSearch (text + "{" + qlDescribeCriteria (copy) + "}", database->recordCount(), isSearchLocked());
    }

    criteria.clear();
}

void QLAppController::showRecordList (const juce::String& title, const std::vector<int>& ids, int order)
{
    if (ids.empty() || currentDatabase == nullptr)
        return;

    juce::Array<juce::var> items;
    for (auto id : ids)
        items.add (id);

    replaceFilter (qlSearchObject ({ { "vector", title }, { "items", items }, { "order", order } }));
}

void QLAppController::offerRecordList (const std::vector<int>& ids, const juce::String& title, const juce::String& question,
                                       const juce::String& listTitle)
{
    if (! ids.empty() && QLAlertPresenter::askOkCancel (title, question))
        showRecordList (listTitle, ids, 0);
}

void QLAppController::clearSearchBoxWithoutTerm()
{
    // The search box shows the term the pills search for: once no pill holds one (another
    // search replaced it), an old term left there would describe rows that are not listed.
    auto* row = content != nullptr ? content->getFilterHolder() : nullptr;
    if (row != nullptr && ! qlHasTermFilter (row->getFilters()))
        content->setSearchBoxText ({});
}

void QLAppController::showDirtyRecords()
{
    if (currentDatabase == nullptr)
        return;

    // The records come back under a pill of their own, which replaces the search that listed
    // other rows; with none to show the list stays as it was and says why.
    auto previous = currentDatabase->results;
    currentDatabase->whereDirty();
    std::vector<int> dirty (currentDatabase->results.begin(), currentDatabase->results.end());

    if (dirty.empty())
    {
        currentDatabase->results.swap (previous);
        refreshAfterImport();
        showBubbleMessage (TRANS ("No record has changes waiting to be embedded"));
        return;
    }

    showRecordList (TRANS ("Dirty"), dirty, 0);
    clearSearchBoxWithoutTerm();
}

void QLAppController::showTouchedSince (double time)
{
    if (currentDatabase == nullptr)
        return;

    replaceFilter (qlSearchObject ({ { "facet", "TouchedDate" }, { "value", time }, { "sidefilter", false }, { "operator", ">=" } }));
    scheduleFilterBrowserRefresh();
}

void QLAppController::filterByFolder (const juce::String& folderPath)
{
    if (currentDatabase == nullptr)
        return;

    setSearchLock (false);
    replaceFilter (qlSearchObject ({ { "facet", "Pathname" }, { "sidefilter", false }, { "value", folderPath + "/*" } }));
    scheduleFilterBrowserRefresh();
}

void QLAppController::pathChanged (const juce::String& path)
{
    if (currentDatabase != nullptr && path.isNotEmpty())
        filterByFolder (path);
}

void QLAppController::filterByLoadedFolder()
{
    if (currentDatabase == nullptr || currentSound.metadata == nullptr)
        return;

    applyFilter (qlFacetFilter ("Pathname", currentSound.metadata->getString ("Pathname", {})));
    scheduleFilterBrowserRefresh();
}

void QLAppController::searchArtwork (const juce::String& hash)
{
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    applyFilter (qlSearchObject ({ { "artwork", hash } }));
    scheduleFilterBrowserRefresh();
    logSearch ("Artwork Search:" + hash, database->recordCount(), isSearchLocked());
}

void QLAppController::excludeArtwork (const juce::String& hash)
{
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    applyFilter (qlSearchObject ({ { "excludeartwork", hash } }));
    scheduleFilterBrowserRefresh();
    logSearch ("Artwork Search:" + hash, database->recordCount(), isSearchLocked());
}

void QLAppController::showFilterBrowserResults (boost::shared_ptr<std::vector<int>> recIDs)
{
    if (currentDatabase == nullptr)
        return;

    setSearchLock (false);

    juce::BigInteger bits;
    if (recIDs != nullptr)
        for (auto id : *recIDs)
            if (id >= 0)
                bits.setBit (id);

    currentDatabase->setResults (&bits, true);
}

void QLAppController::setSideFilter (const juce::String& field, const juce::String& value)
{
    if (currentDatabase == nullptr || content == nullptr)
        return;

    if (auto* panel = content->getRDBFilterHolder())
    {
        panel->clearSelections();
        panel->addSelection (field, value);
    }
}

void QLAppController::searchLyrics (const juce::String& text)
{
    auto database = currentDatabase;
    if (database == nullptr)
        return;

    // What a lyrics search should select is not settled: it ends the current search only.
    setSearchLock (false);
    database->clearResults();
    emitResultSet (true);
    logSearch ("[Lyrics=" + text + "]", database->recordCount(), isSearchLocked());
}

void QLAppController::scheduleFilterBrowserRefresh()
{
    if (currentDatabase == nullptr || content == nullptr)
        return;

    if (auto* panel = content->getRDBFilterHolder())
        panel->scheduleRefresh();   // only restarts the timer while the panel is showing
}

//==============================================================================
void QLAppController::setSearchLock (bool locked)
{
    if (currentDatabase == nullptr)
        return;

    // Narrowing starts from every record listed, not from a whole-library listing's first screen.
    if (locked)
        completeWholeLibraryNow();

    currentDatabase->searchWithinResults = locked;
    currentDatabase->withinResultSet.clear();

    if (locked)
        currentDatabase->fillResultSet();
}

void QLAppController::goBack()
{
    auto database = currentDatabase;
    if (database == nullptr || ! database->goBack())
        return;

    // The undo has run the earlier search already; the pills follow without a new step.
    if (auto* row = content != nullptr ? content->getFilterHolder() : nullptr)
        row->setFilters (database->getCurrentComponents(), false);
}

void QLAppController::emitResultSet (bool withResults)
{
    if (currentDatabase == nullptr || ! multiTagsResultConnection.connected())
        return;

    resultSetSignal (withResults ? currentDatabase->getResultsAsBits() : boost::shared_ptr<juce::BigInteger>());
}

void QLAppController::sortOrderChanged (const juce::String& orderField, int direction)
{
    auto order = qlPrefsChild ("orderclause");
    order.removeAllChildren (nullptr);

    if (orderField.isNotEmpty())
    {
        juce::ValueTree entry ("order");
        entry.setProperty ("orderfield", orderField, nullptr);
        entry.setProperty ("sortorder", direction, nullptr);
        order.appendChild (entry, nullptr);
    }

    if (currentDatabase != nullptr)
    {
        completeWholeLibraryNow();
        currentDatabase->recIDsInTempTableOrdered();
    }
}
