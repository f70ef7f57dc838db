#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <map>

/**
    The remote-database selector's folder menu: one item per folder of the folder paths it lists,
    with a map from each item's result id to the folder's path.
*/
class QLRDBSelector
{
public:
    QLRDBSelector() = default;
    virtual ~QLRDBSelector() = default;

    /** Clears the menu and map, builds the folder tree of the paths and fills both. */
    void setFolderPaths (const juce::StringArray& folderPaths);

    /** Adds one level of the folder tree to the menu, recording each item's path under its id;
        ids are taken from counter, sub-folders before their folder. */
    void addFolderMenuItems (const juce::var& folderObject, juce::PopupMenu& menu,
                             const juce::String& prefix, int& counter);

    /** Emits folderChosen with the path of a result id above 0 (empty when it has none). */
    void menuResultChosen (int resultId)
    {
        if (resultId > 0)
        {
            const auto found = idToPath.find (resultId);
            folderChosen (found != idToPath.end() ? found->second : juce::String());
        }
    }

    juce::PopupMenu folderMenu;
    std::map<int, juce::String> idToPath;
    boost::signals2::signal<void (juce::String)> folderChosen;
};
