/*
 * Builds a JUCE pop-up menu for Lua from single items, nested tables or JSON, shows it and returns
 * the chosen id. The bulk builders recurse through sub-menus with one shared counter, so every
 * entry added by one call gets its own id, starting from 1. A script can turn a returned id back
 * into text with getItemPath, which walks the same menu tree.
 */
#include "scripting/ui/dialogs/LuaPopupMenu.h"

#include "platform/text/QLJSONReader.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/ui/ScriptMenuRunner.h"

namespace
{
// Fills the menu from the table on top; ids run on across nested tables.
void popupAddTable (lua_State* L, juce::PopupMenu& menu, int& counter)
{
    // The table's index is stored as an absolute one, because the pushes below would shift a
    // relative index.
    const int table = lua_gettop (L);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        if (lua_istable (L, -1))
        {
            // The key's text names the sub-menu; a copy keeps lua_next's key untouched.
            lua_pushvalue (L, -2);
            const auto name = lua_isstring (L, -1) ? luaStringToText (L, -1) : juce::String();
            lua_pop (L, 1);
            juce::PopupMenu sub;
            // The counter is passed by reference, so numbering runs on: "A", then a nested table
            // of "B" and "C", then "D", visited in that order, get ids 1, 2, 3 and 4.
            popupAddTable (L, sub, counter);
            menu.addSubMenu (name, sub, true);
        }
        else
        {
            lua_pushvalue (L, -1);
            // lua_isstring also accepts numbers, so 5 shows as its text. Other values are shown by
            // their truth: false gives "false", and a function gives "true".
            const auto text = lua_isstring (L, -1) ? luaStringToText (L, -1)
                                                    : juce::String (lua_toboolean (L, -1) ? "true" : "false");
            lua_pop (L, 1);
            menu.addItem (++counter, text, true, false);
        }
        lua_pop (L, 1);
    }
}

void popupAddJson (const juce::var& value, juce::PopupMenu& menu, int& counter);

// Strings become items, inner arrays become sub-menus with a fixed title, and objects add their
// sub-menus at this same level. Numbers, booleans and nulls are skipped without using up an id.
void popupAddJsonArray (const juce::Array<juce::var>& items, juce::PopupMenu& menu, int& counter)
{
    for (const auto& item : items)
    {
        if (item.isString())
            menu.addItem (++counter, item.toString(), true, false);
        else if (auto* inner = item.getArray())
        {
            juce::PopupMenu sub;
            popupAddJsonArray (*inner, sub, counter);
            menu.addSubMenu ("SUBMENU", sub, true);
        }
        else if (item.getDynamicObject() != nullptr)
            popupAddJson (item, menu, counter);
    }
}

// An object gives one sub-menu per property that holds an array: {"File": ["Open", "Save"]} makes
// a sub-menu File with ids 1 and 2. Properties with other values are skipped.
void popupAddJson (const juce::var& value, juce::PopupMenu& menu, int& counter)
{
    if (auto* items = value.getArray())
    {
        popupAddJsonArray (*items, menu, counter);
        return;
    }
    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (auto* items = property.value.getArray())
            {
                juce::PopupMenu sub;
                popupAddJsonArray (*items, sub, counter);
                menu.addSubMenu (property.name.toString(), sub, true);
            }
}

// Searches depth first and stops at the first item with the id. An item Open inside a sub-menu
// File gives "File>Open"; at the top level it gives ">Open".
bool popupFindPath (const juce::PopupMenu& menu, int id, juce::String& path)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            juce::String inner;
            if (popupFindPath (*item.subMenu, id, inner))
            {
                path = item.text + inner;
                return true;
            }
        }
        else if (item.itemID == id && ! item.isSeparator)
        {
            path = ">" + item.text;
            return true;
        }
    }
    return false;
}
}

const char* const LuaPopupMenu::luaTypeName = "qlpopupmenu";

const LuaMethodEntry<LuaPopupMenu> LuaPopupMenu::luaMethods[] = {
    { "addItem",          &LuaPopupMenu::addItem },
    { "addItems",         &LuaPopupMenu::addItems },
    { "addSubMenuItem",   &LuaPopupMenu::addSubMenuItem },
    { "addSubMenu",       &LuaPopupMenu::addSubMenu },
    { "addSeparator",     &LuaPopupMenu::addSeparator },
    { "addSectionHeader", &LuaPopupMenu::addSectionHeader },
    { "getNumItems",      &LuaPopupMenu::getNumItems },
    { "showMenu",         &LuaPopupMenu::showMenu },
    { "getItemPath",      &LuaPopupMenu::getItemPath },
    { nullptr, nullptr }
};

LuaPopupMenu* LuaPopupMenu::constructFromLua (lua_State*, const char*&)
{
    return new LuaPopupMenu();
}

int LuaPopupMenu::addItem (lua_State* L)
{
    const int n = lua_gettop (L);
    int id = 1;
    // Without arguments, or with more than two, the item gets id 1 and an empty text; a single
    // argument sets just the id.
    if (n == 1 || n == 2)
        id = (int) luaL_checkinteger (L, 1);
    if (n == 2)
        luaL_checkstring (L, 2);
    menu.addItem (id, n == 2 ? luaStringToText (L, 2) : juce::String(), true, false);
    return 0;
}

int LuaPopupMenu::addItems (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! (lua_istable (L, 1) || lua_type (L, 1) == LUA_TSTRING))
        return raiseLuaError (L, "invalid parameters");

    bool valid = true;
    {
        // Numbering restarts with each call, so entries of a second addItems call share ids with
        // the first, and getItemPath finds the earlier ones.
        int counter = 0;
        if (lua_istable (L, 1))
        {
            popupAddTable (L, menu, counter);
        }
        else
        {
            const auto parsed = QLJSONReader::read (luaStringToText (L, 1));
            valid = parsed.isArray() || parsed.getDynamicObject() != nullptr;
            if (valid)
                popupAddJson (parsed, menu, counter);
        }
    }
    // The error is raised only here, after the block has destroyed the parsed JSON, because a Lua
    // error can jump past C++ destructors.
    if (! valid)
        return raiseLuaError (L, "invalid json");
    return 0;
}

int LuaPopupMenu::addSubMenuItem (lua_State*)
{
    return 0;
}

int LuaPopupMenu::addSubMenu (lua_State* L)
{
    if (lua_gettop (L) != 2 || ! lua_isuserdata (L, 2))
        return 0;
    // The userdata holds a pointer to the menu object, hence the double indirection. A userdata of
    // another type raises a Lua error here.
    auto* other = *static_cast<LuaPopupMenu**> (luaL_checkudata (L, 2, luaTypeName));
    // JUCE takes the sub-menu by value, so items added to the other menu afterwards do not appear
    // in this one.
    if (other != nullptr)
        menu.addSubMenu (luaStringToText (L, 1), other->menu, true);
    return 0;
}

int LuaPopupMenu::addSeparator (lua_State*)
{
    menu.addSeparator();
    return 0;
}

int LuaPopupMenu::addSectionHeader (lua_State* L)
{
    const int n = lua_gettop (L);
    luaL_checkstring (L, n > 0 ? n : 1);
    menu.addSectionHeader (luaStringToText (L, n));
    return 0;
}

int LuaPopupMenu::getNumItems (lua_State* L)
{
    // JUCE leaves separators out of this count, and a sub-menu counts as one item whatever it
    // contains.
    lua_pushinteger (L, menu.getNumItems());
    return 1;
}

int LuaPopupMenu::showMenu (lua_State* L)
{
    const int result = ScriptMenuRunner::show (menu);
    lua_pushinteger (L, result);
    return 1;
}

int LuaPopupMenu::getItemPath (lua_State* L)
{
    if (lua_gettop (L) != 1)
        return raiseLuaError (L, "invalid parameters");
    const auto id = (int) luaL_checkinteger (L, 1);
    // An id below 1, like an id not found further down, returns no value at all, which a Lua
    // assignment sees as nil.
    if (id < 1)
        return 0;

    bool found = false;
    {
        juce::String path;
        found = popupFindPath (menu, id, path);
        if (found)
            lua_pushstring (L, path.toRawUTF8());
    }
    return found ? 1 : 0;
}
