#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    The "Live Relink" page of the preferences window. Each time it is shown it asks
    pathnameListProvider for the folders of the current database and rebuilds its rows from
    them (the window also lets it reload when the database changes while it shows). So far the
    rows are the folder names only; relinking itself comes with the relinker. Made by the
    controller's page factory and owned by the window's tab holder.
*/
class QLRelinkerComponent : public juce::Component
{
public:
    QLRelinkerComponent();
    ~QLRelinkerComponent() override;

    std::function<std::shared_ptr<juce::StringArray>()> pathnameListProvider;

    /** The folders of the last reload; empty before it or for a null list. */
    const juce::StringArray& getRows() const noexcept  { return rows; }
    int getReloadCount() const noexcept  { return reloads; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

private:
    juce::StringArray rows;
    int reloads = 0;

    JUCE_DECLARE_NON_COPYABLE (QLRelinkerComponent)
};
