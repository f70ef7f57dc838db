#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/signals2.hpp>

class QLRoundedTextButton;

/**
    The row of filter pills above the result list: one pill per active filter of the current
    search, each carrying its filter value. The row decides whether an arriving filter is added,
    replaces an older pill or is ignored, lays the pills out newest first from the top left, and
    after every change calls onFiltersChanged, through which its owner hands the filter list and
    the merged request to the controller.

    Filter values are juce::var objects with one kind key ("term", "facet", "field", "list",
    "listleg", "faves", "artwork", "excludeartwork", "tag", "mb", "dur", "advanced", "vector");
    they are shared, not copied, so a pill's value is the value its producer made.

    Owned by the main content component, which installs onFiltersChanged right after making it
    and connects the facet panel to filterCloseRequested. Message thread only.
*/
class AmalgamFilterHolder : public juce::Component
{
public:
    AmalgamFilterHolder();
    ~AmalgamFilterHolder() override;

    /** Called after every notifying change; unset does nothing (after an assertion). */
    boost::function<void()> onFiltersChanged;

    /** Combines to the last slot's answer, false with no slot. */
    struct LastOrFalse
    {
        using result_type = bool;
        template <typename It> bool operator() (It first, It last) const
        {
            bool result = false;
            for (; first != last; ++first)
                result = *first;
            return result;
        }
    };

    /** Offered a facet, artwork, duration or advanced pill whose "x" was clicked; a slot that
        returns true has dealt with it and the pill stays. */
    boost::signals2::signal<bool (const juce::var&), LastOrFalse> filterCloseRequested;

    /** The facet panel's selection tree (children "field" / "value", property "searching"); the
        owner makes it refer to the panel's own tree. */
    juce::ValueTree suggestReference { "suggestreference" };

    /** Adds a filter by its kind's replacement rule; nothing for a duplicate. */
    void addFilter (const juce::var& filter, bool notify);
    /** Replaces every pill by the list's, shown in list order. */
    void setFilters (const juce::var& filterList, bool notify);
    /** Adds the list's filters as they are, without replacement rules, the first ending up shown
        last; always notifies. */
    void restoreFilters (const juce::var& filterList);
    /** Removes every pill and, unless "searching" is set, the facet panel's selections. */
    void clearFilters (bool notify);
    void removeTermFilters();
    /** Removes the newest pill (the one shown first), leaving the selections alone. */
    void removeLastFilter();
    /** Removes one pill and its facet selection; nothing when it is not a pill of this row. */
    void removeFilterPill (QLRoundedTextButton* pill, bool notify);
    /** Marks every facet filter as no longer a side filter ("sidefilter" = false). */
    void clearSideFilterMarks();

    /** The pills' filter values in shown order, newest first (shared, not copied). */
    juce::var getFilters() const;
    juce::var getSearchRequest() const;
    juce::var getLegacyListFilter() const;
    bool hasLegacyListFilter() const;

    /** The pills in shown order, newest first. */
    juce::Array<QLRoundedTextButton*> getPills() const;

    static juce::var buildSearchRequest (const juce::var& filterList);
    /** A pill's caption. */
    static juce::String describeFilter (const juce::var& filter);

    void notifyFiltersChanged();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QLRoundedTextButton* addPill (const juce::var& filter, bool withCloseRequest);
    QLRoundedTextButton* newestPillWith (const juce::Identifier& key) const;
    void deletePill (QLRoundedTextButton* pill);
    void layoutPills();

    juce::CachedValue<bool> clearTermsOnLock;
    juce::ValueTree preferencesTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmalgamFilterHolder)
};
