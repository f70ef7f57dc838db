/*
 * Links the suggestion popup to the database, the filter hooks and the search box. Queries go to
 * the controller stored last and give an empty result until there is one. A choice is packed into
 * a pill object and passed to the replaceFilter hook.
 */
#include "app/content/VantorSuggestDelegate.h"

#include "app/hooks/TrellisContentHooks.h"
#include "database/controller/QLDatabaseController.h"
#include "search/filters/SearchBox.h"

VantorSuggestDelegate::VantorSuggestDelegate (SearchBox* box) : searchBox (box) {}

void VantorSuggestDelegate::setDatabaseController (QLDatabaseController* controller)
{
    database.store (controller);
}

juce::ValueTree VantorSuggestDelegate::getSuggestions (const juce::String& text)
{
    // Loaded once, so the null check and the call use the same pointer even if another is stored
    // in between.
    auto* controller = database.load();
    return controller != nullptr ? controller->getSuggestions (text) : juce::ValueTree();
}

boost::shared_ptr<QLCFDictionary> VantorSuggestDelegate::suggestFacetValues (const juce::String& text)
{
    auto* controller = database.load();
    return controller != nullptr ? controller->suggestFacetValues (text) : nullptr;
}

juce::var VantorSuggestDelegate::facetPill (const juce::String& field, const juce::String& value)
{
    // Not deleted here: the returned var holds a counted reference, and the last one frees the
    // object.
    auto* pill = new juce::DynamicObject();
    pill->setProperty ("facet", field);
    pill->setProperty ("value", value);
    pill->setProperty ("sidefilter", false);
    return juce::var (pill);
}

juce::var VantorSuggestDelegate::playlistPill (int recordId, const juce::String& name)
{
    auto* leg = new juce::DynamicObject();
    leg->setProperty ("recid", recordId);
    leg->setProperty ("name", name);
    auto* pill = new juce::DynamicObject();
    // The playlist is nested one level down: (12, "Doors") gives {listleg: {recid: 12, name:
    // "Doors"}}.
    pill->setProperty ("listleg", juce::var (leg));
    return juce::var (pill);
}

void VantorSuggestDelegate::facetChosen (const juce::String& field, const juce::String& value)
{
    auto& hooks = TrellisContentHooks::get();
    // The two hooks are tested separately, so an unset one does not stop the other.
    if (hooks.replaceFilter)
        hooks.replaceFilter (facetPill (field, value));
    if (hooks.setSideFilter)
        hooks.setSideFilter (field, value);
}

void VantorSuggestDelegate::playlistChosen (int recordId, const juce::String& name)
{
    if (recordId < 1)
        jassertfalse;
    if (auto& replace = TrellisContentHooks::get().replaceFilter)
        replace (playlistPill (recordId, name));
}

juce::String VantorSuggestDelegate::getSearchText()
{
    if (searchBox == nullptr)
    {
        jassertfalse;
        return {};
    }
    return searchBox->getText();
}

juce::Point<int> VantorSuggestDelegate::getPopupPosition (int)
{
    if (searchBox == nullptr)
        return {};
    // Bottom left corner of the box on screen: at (100, 40) with height 24 it gives (100, 64).
    return searchBox->getScreenPosition().translated (0, searchBox->getHeight());
}

bool VantorSuggestDelegate::searchFieldHasFocus()
{
    return searchBox != nullptr && searchBox->hasKeyboardFocus (true);
}

void VantorSuggestDelegate::focusSearchField()
{
    if (searchBox != nullptr)
        searchBox->selectAll();
}
