#include "app/content/TrellisContent.h"

#include "app/hooks/TrellisContentHooks.h"
#include "app/hooks/TrellisContentServiceHooks.h"
#include "database/controller/QLDatabaseController.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/browser/AlbumViewModel.h"
#include "search/browser/QLMetadataView.h"
#include "search/browser/QLPlaylistComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "tags/suggest/QLAutoSuggest.h"
#include "widgets/posters/QLPosterViewComponent.h"

namespace
{
    /** Empties the side list and the pill row without a search: "searching" on the shared
        selection tree keeps the row from clearing the side list's selections a second time. */
    void clearFiltersQuietly (AmalgamFilterHolder& row, QLRDBFilterHolder* side)
    {
        auto selection = row.suggestReference;
        selection.setProperty ("searching", true, nullptr);

        if (side != nullptr)
            side->clearAllFilters();

        row.clearFilters (false);
        selection.removeProperty ("searching", nullptr);
    }
}

//==============================================================================
void TrellisContent::takeDurationFilter (const juce::var& filter)
{
    if (filterHolder == nullptr)
        return;

    // The row lists its filters newest first; they go back oldest first, so that they keep
    // their order and the new duration filter ends up the newest.
    const auto shown = filterHolder->getFilters();
    juce::Array<juce::var> filters;

    if (const auto* list = shown.getArray())
        for (int i = list->size(); --i >= 0;)
            filters.add (list->getReference (i));

    clearFiltersQuietly (*filterHolder, rdbFilterHolder.get());

    // Only one duration filter stands at a time: the newest one it had goes.
    for (int i = filters.size(); --i >= 0;)
    {
        if (auto* object = filters.getReference (i).getDynamicObject(); object != nullptr && object->hasProperty ("dur"))
        {
            filters.remove (i);
            break;
        }
    }

    filters.add (filter);
    filterHolder->restoreFilters (juce::var (filters));
}

void TrellisContent::replaceFilters (const juce::var& filters)
{
    if (filterHolder == nullptr)
        return;

    // The list comes in shown order, newest first; the row restores oldest first.
    juce::Array<juce::var> oldestFirst;
    if (const auto* list = filters.getArray())
        for (int i = list->size(); --i >= 0;)
            oldestFirst.add (list->getReference (i));

    clearFiltersQuietly (*filterHolder, rdbFilterHolder.get());
    filterHolder->restoreFilters (juce::var (oldestFirst));
}

boost::shared_ptr<juce::StringArray> TrellisContent::summaryValuesFor (const juce::String& field)
{
    if (currentDatabase == nullptr)
        return {};

    // The field's values under the current search, as if that field's own facet filter were not
    // there: the summary offers the other values of the field too.
    juce::var request;

    if (filterHolder != nullptr)
    {
        const auto current = filterHolder->getSearchRequest();

        if (current.isObject())
        {
            request = current.clone();

            if (auto* facets = request["facets"].getArray())
            {
                for (int i = 0; i < facets->size(); ++i)
                {
                    if (facets->getReference (i)["facet"].toString() == field)
                    {
                        facets->remove (i);
                        break;
                    }
                }

                if (facets->isEmpty())
                    request.getDynamicObject()->removeProperty ("facets");
            }

            // A request left with nothing to search by stands for the whole library.
            if (request.getDynamicObject()->getProperties().isEmpty())
                request = juce::var();
        }
    }

    return currentDatabase->getFacetValuesForSearch (field, request);
}

void TrellisContent::addSelectionToPlaylist (const juce::ValueTree& playlist)
{
    auto& selected = TrellisContentServiceHooks::get().selectedRecIDs;
    const auto recIDs = selected != nullptr ? selected() : nullptr;

    // The drop is only offered with rows selected: an empty selection is a caller's fault.
    if (recIDs == nullptr || currentDatabase == nullptr)
    {
        jassertfalse;
        return;
    }

    currentDatabase->savePlaylist (*recIDs, (int) playlist.getProperty ("recid", 0));
}

//==============================================================================
void TrellisContent::connectDatabaseFacts()
{
    auto& hooks = TrellisContentHooks::get();
    auto& services = TrellisContentServiceHooks::get();

    // A database reloaded in place has new facts and artwork, like a database newly opened.
    if (services.connectDatabaseReplaced != nullptr)
    {
        connections.emplace_back (services.connectDatabaseReplaced ([this] (QLDatabaseController* database)
        {
            currentDatabase = database;
            readRecordCount (database);

            if (rdbFilterHolder != nullptr)
                rdbFilterHolder->setAvailableFields (database != nullptr ? database->getFacetTableNames()
                                                                         : QLRDBFilterHolder::SharedStrings());

            if (albumModel != nullptr && posterView != nullptr)
            {
                setArtworkDatabase (database);
                albumModel->setArtworkKeys (nullptr);
                posterView->scrollToTop();
                posterView->refresh();
            }

            if (auto& refresh = TrellisContentHooks::get().refreshSidePanel)
                refresh();
        }));
    }

    if (hooks.connectDatabaseChanged != nullptr)
    {
        connections.emplace_back (hooks.connectDatabaseChanged ([this] (QLDatabaseController*, int type)
        {
            // The fields of the selected record, whichever kind of library holds it: a server
            // library's records are read and edited there as a local one's are.
            if (metadataView != nullptr)
                metadataView->getInnerComponent().setVisible (type != 0);

            if (auto& refresh = TrellisContentHooks::get().refreshSidePanel)
                refresh();
        }));
    }
}
