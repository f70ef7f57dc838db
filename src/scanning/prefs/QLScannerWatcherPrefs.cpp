#include "scanning/prefs/QLScannerWatcherPrefs.h"

QLScannerWatcherPrefs::QLScannerWatcherPrefs()
{
    setSize (990, 400);
}

QLScannerWatcherPrefs::~QLScannerWatcherPrefs() = default;

juce::PopupMenu QLScannerWatcherPrefs::buildDatabaseMenu() const
{
    juce::PopupMenu menu;
    if (! databaseListProvider)
        return menu;
    const auto names = databaseListProvider();
    jassert (names != nullptr);
    if (names == nullptr)
        return menu;
    for (int i = 0; i < names->size(); ++i)
        menu.addItem (i + 1, (*names)[i]);
    return menu;
}

void QLScannerWatcherPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}
