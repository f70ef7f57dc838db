#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    The "Watched Folders" page of the preferences window. When the user asks to choose the
    database a watched folder scans into, the page asks databaseListProvider for the names and
    offers them in a menu. So far the page's frame and that request only; the folder list comes
    with the watched-folder scanning. Made by the controller's page factory and owned by the
    window's tab holder.
*/
class QLScannerWatcherPrefs : public juce::Component
{
public:
    QLScannerWatcherPrefs();
    ~QLScannerWatcherPrefs() override;

    std::function<std::shared_ptr<juce::StringArray>()> databaseListProvider;

    /** The menu of databases to choose from: none without a provider or with an empty list; a
        null list is asserted and offers nothing. */
    juce::PopupMenu buildDatabaseMenu() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLScannerWatcherPrefs)
};
