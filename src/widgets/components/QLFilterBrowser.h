#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/** The column browser above the results: one list of values per chosen field, from which a
    value is picked as a filter. Owned by the main content, which shows it in a slot of its
    layout and connects the two signals to the controller. */
class QLFilterBrowser : public juce::Component
{
public:
    QLFilterBrowser() = default;

    /** Forgets the columns and deletes their components, so the browser is rebuilt when it is
        next filled. */
    void clear();
    int getNumColumns() const noexcept  { return columns.size(); }

    /** The fields the columns show changed. */
    boost::signals2::signal<void (const juce::StringArray&)> columnFieldsChanged;
    /** A value was chosen as a filter. */
    boost::signals2::signal<void (const juce::var&)> filterChosen;

    void paint (juce::Graphics&) override;

private:
    juce::OwnedArray<juce::Component> columns;

    JUCE_DECLARE_NON_COPYABLE (QLFilterBrowser)
};
