#pragma once

#include "QLJuce.h"

#include <map>
#include <memory>

struct lua_State;

/**
    The category menus of the results list's context menu, built from the UCS category list:
    a nested menu of categories and subcategories (item ids from 2001), the flat CatID list (the
    results list numbers its items from 10000) and a nested menu of one language's localized full
    category names (ids from 4001); for each choice, the field/value pairs to assign. It runs the
    category list on a Lua state of its own, separate from the application's Lua host.

    Made by the results list model on first use and kept as long as the model; message thread
    only.
*/
class CatFullBuilder
{
public:
    CatFullBuilder();
    virtual ~CatFullBuilder();

    juce::PopupMenu getCategoryMenu() const  { return categoryMenu; }
    /** The largest item id among the menu's top-level items; 0 for an empty menu. */
    static int maxMenuItemId (const juce::PopupMenu& menu);
    /** The assignment for a category menu item; an unknown id is asserted and passed on as an
        empty path. */
    juce::StringPairArray getAssignmentForMenuId (int id);

    juce::StringArray getCatIdList();
    /** The entry of the CatID that item index of the CatID list starts with; empty outside it. */
    juce::StringPairArray getCatIdAssignment (int index);

    juce::PopupMenu buildLocalizedMenu (const juce::String& language, std::map<int, juce::String>& idToPath);
    juce::StringPairArray getLocalizedAssignment (const juce::String& choice);

    const std::map<int, juce::String>& getMenuPaths() const noexcept  { return menuPaths; }

private:
    void addMenuItems (juce::PopupMenu& menu, const juce::var& node, const juce::String& parentPath, int& counter);

    std::shared_ptr<lua_State> luaState;
    juce::StringArray categoryOptions;
    juce::PopupMenu categoryMenu;
    std::map<int, juce::String> menuPaths;
    juce::juce_wchar separator = '/';
    juce::StringArray catIdList;
    bool catIdListFilled = false;
    juce::var categoryTree;

    JUCE_DECLARE_NON_COPYABLE (CatFullBuilder)
};
