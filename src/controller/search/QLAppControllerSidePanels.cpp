/*
 * Refills the browser tab that is showing with data from the database. refreshSidePanel picks the
 * refresh by tab name, and other tabs are left alone. Both refreshes return early without a
 * database or content, and hand what they fetched to the content for display.
 */
#include "controller/QLAppController.h"

#include "foundation/text/QLNaturalSort.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "widgets/lists/ListOrdering.h"

#include <boost/make_shared.hpp>

void QLAppController::refreshSidePanel()
{
    if (content == nullptr)
        return;

    const auto tab = content->getShownBrowserTab();
    if (tab == "Summary")
        refreshSubSearchList();
    else if (tab == "Artwork")
        refreshArtworkBrowser();
}

void QLAppController::refreshSubSearchList()
{
    auto database = currentDatabase;
    if (database == nullptr || content == nullptr)
        return;

    auto field = QLApplication::getInstance()->v5Prefs.getProperty ("subSearchField").toString();
    const auto textColumns = database->getTextColumnNames();

    // A stored field that this database lacks, or an empty preference, becomes "Category";
    // "_TrackColour" is accepted without being a text column.
    if (field != "_TrackColour" && (textColumns == nullptr || ! textColumns->contains (field)))
        field = "Category";

    const auto terms = database->getSearchTerms (content->getSearchRequest());
    auto values = database->getFacetValuesForSearch (field, terms);

    // The chooser: the facet fields in the stored field order, then the other text columns.
    std::shared_ptr<juce::StringArray> fields;
    const auto facets = database->getFacetTableNames();
    if (facets != nullptr && ! facets->isEmpty())
    {
        // Without facet fields this is skipped and the chooser gets a null list, even when text
        // columns exist.
        fields = sortByFieldOrder (*facets);
        if (textColumns != nullptr)
            for (const auto& column : *textColumns)
                fields->addIfNotAlreadyThere (column);
    }

    if (field == "Scene" && values != nullptr)
    {
        // Sorting works in place, so a copy is sorted and the database's own list keeps its order.
        values = boost::make_shared<juce::StringArray> (*values);
        QLNaturalSort::sort (*values);
    }

    content->showSubSearchList (fields, field, values, field == "Pathname" ? '/' : 0, field == "_TrackColour");
}

void QLAppController::refreshArtworkBrowser()
{
    auto database = currentDatabase;
    if (database == nullptr || content == nullptr)
        return;

    // With the preference off, keys already shown stay through later searches; only an empty
    // browser is filled.
    if (QLApplication::getInstance()->v5Prefs.getProperty ("filterArtwork", true))
        content->showArtworkKeys (database->getArtworkHashesForRecIDs (database->getSearchTerms (content->getSearchRequest())));
    else if (! content->hasArtworkKeys())
        content->showArtworkKeys (database->getArtworkHashesForRecIDs ({}));
}
