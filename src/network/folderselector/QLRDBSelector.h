#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>
#include <map>

class QLCFArray;

/**
    The folder selector of the top toolbar: a small button that shows the folders of the current
    database as a pop-up menu of nested sub-menus and reports the folder the user picks through
    folderChosen. The folders under "/Volumes" stand at the top level beside the others (there is
    no "Volumes" entry). Every folder, leaf or not, can be picked.
*/
class QLRDBSelector : public juce::Component
{
public:
    QLRDBSelector();
    ~QLRDBSelector() override = default;

    /** Rebuilds the menu from the distinct folder paths of the database (null: an empty menu). */
    void setFolders (boost::shared_ptr<QLCFArray> folders);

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

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::PopupMenu folderMenu;
    std::map<int, juce::String> idToPath;
    boost::signals2::signal<void (juce::String)> folderChosen;
};
