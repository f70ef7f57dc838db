#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>

/**
    The scripts of the Scripts menu: the user's `.lua` files directly in the support folder's
    "Scripts" folder, then (while the preference "showBuiltInScripts" is on) the built-in ones of
    "QLScripts" in the Resources folder that the user has no script of the same name for. Each
    script is one item, ids from 777 on; the id maps back to the script's name (file name without
    extension), which the controller requires in the script job's state. Names that begin with
    "_" are left out: they are modules the scripts require.

    The main menu and the results list's context menu each own one. The menu is read from the
    folders on its first build and kept until cleared. Message thread only.
*/
class QLScriptMenu
{
public:
    static constexpr int firstItemId = 777;

    QLScriptMenu() = default;

    /** A copy of the menu, read from the folders first when it is empty. */
    juce::PopupMenu buildMenu();

    /** The script name of an item this menu handed out; an assertion and empty for any other. */
    juce::String getScriptForItem (int itemId) const;
    int getNumScripts() const noexcept  { return (int) scripts.size(); }

    /** Empties the menu and its map, so that the next build reads the folders again. */
    void clear();

    /** The script names of a folder's "*.lua" files (not recursive), without those beginning
        with "_", sorted by plain comparison; empty for a missing folder. */
    static boost::shared_ptr<juce::StringArray> listScripts (const juce::File& folder);

private:
    juce::PopupMenu menu;
    bool menuBuilt = false;
    std::map<int, juce::String> scripts;
};
