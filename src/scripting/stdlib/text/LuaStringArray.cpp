/*
 * Wraps a juce::StringArray as a Lua object. The constructor chooses between three argument forms,
 * and the methods act on the one stored list, so changes are seen by later calls. Arguments are
 * read from the end of the stack, and script indexes are turned into zero-based ones at the point
 * of use. Searching, sorting and removing duplicates ignore case.
 */
#include "scripting/stdlib/text/LuaStringArray.h"

#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

#include <algorithm>
#include <map>
#include <vector>

const char* const LuaStringArray::luaTypeName = "qlstringarray";

const LuaMethodEntry<LuaStringArray> LuaStringArray::luaMethods[] = {
    { "add",                  &LuaStringArray::add },
    { "addIfNotAlreadyThere", &LuaStringArray::addIfNotAlreadyThere },
    { "contains",             &LuaStringArray::contains },
    { "getString",            &LuaStringArray::getString },
    { "setString",            &LuaStringArray::setString },
    { "size",                 &LuaStringArray::size },
    { "clear",                &LuaStringArray::clear },
    { "trim",                 &LuaStringArray::trim },
    { "removeEmptyStrings",   &LuaStringArray::removeEmptyStrings },
    { "removeDuplicates",     &LuaStringArray::removeDuplicates },
    { "sort",                 &LuaStringArray::sort },
    { "reverse",              &LuaStringArray::reverse },
    { "joinIntoString",       &LuaStringArray::joinIntoString },
    { "getTable",             &LuaStringArray::getTable },
    { nullptr, nullptr },
};

LuaStringArray* LuaStringArray::constructFromLua (lua_State* L, const char*& error)
{
    const int n = lua_gettop (L);
    if (n == 0)
        return new LuaStringArray();

    if (n == 1 && lua_istable (L, 1))
    {
        auto* made = new LuaStringArray();
        lua_pushnil (L);
        // lua_next promises no order, so a script should not rely on the list following the
        // table's order.
        while (lua_next (L, 1) != 0)
        {
            // Numbers are skipped here, not converted, as are nested tables and other values.
            if (lua_type (L, -1) == LUA_TSTRING)
                made->array.add (luaStringToText (L, -1));
            // Drops the value but keeps the key, which lua_next needs to find the following entry.
            lua_pop (L, 1);
        }
        return made;
    }

    if (n == 2 && lua_type (L, 1) == LUA_TSTRING && lua_type (L, 2) == LUA_TSTRING)
    {
        auto* made = new LuaStringArray();
        // Adjacent separators give empty strings: "a,,b" split at "," has three entries, the
        // middle one empty.
        made->array.addTokens (luaStringToText (L, 1), luaStringToText (L, 2), "\"");
        return made;
    }

    error = "invalid parameters";
    return nullptr;
}

// Strings come from the last argument, checked with Lua's own argument error before anything
// is made.
int LuaStringArray::add (lua_State* L)
{
    luaL_checkstring (L, lua_gettop (L));
    array.add (luaStringToText (L, lua_gettop (L)));
    return 0;
}

int LuaStringArray::addIfNotAlreadyThere (lua_State* L)
{
    luaL_checkstring (L, lua_gettop (L));
    // The flag ignores case, so "Apple" is not added when "apple" is present.
    array.addIfNotAlreadyThere (luaStringToText (L, lua_gettop (L)), true);
    return 0;
}

int LuaStringArray::contains (lua_State* L)
{
    luaL_checkstring (L, lua_gettop (L));
    lua_pushboolean (L, array.contains (luaStringToText (L, lua_gettop (L)), true) ? 1 : 0);
    return 1;
}

int LuaStringArray::getString (lua_State* L)
{
    const auto index = (int) luaL_checkinteger (L, lua_gettop (L));
    // Outside 1 to size the answer is nil, so a script can tell a missing entry from an empty
    // string.
    if (index < 1 || index > array.size())
        lua_pushnil (L);
    else
        lua_pushstring (L, array[index - 1].toRawUTF8());
    return 1;
}

int LuaStringArray::setString (lua_State* L)
{
    const int n = lua_gettop (L);
    luaL_checkstring (L, n);
    // The index comes just before the value. Both are checked before a string object is made.
    const auto index = (int) luaL_checkinteger (L, n - 1);
    if (index < 1)
        return raiseLuaError (L, "out of bounds");

    // Any index past the end appends a single entry without padding: index 10 on a list of three
    // creates entry 4.
    if (index > array.size())
        array.add (luaStringToText (L, n));
    else
        array.set (index - 1, luaStringToText (L, n));
    return 0;
}

int LuaStringArray::size (lua_State* L)
{
    lua_pushinteger (L, array.size());
    return 1;
}

int LuaStringArray::clear (lua_State*)
{
    array.clear();
    return 0;
}

int LuaStringArray::trim (lua_State*)
{
    array.trim();
    return 0;
}

int LuaStringArray::removeEmptyStrings (lua_State*)
{
    // The flag also removes strings made up only of whitespace.
    array.removeEmptyStrings (true);
    return 0;
}

int LuaStringArray::removeDuplicates (lua_State*)
{
    // Ignores case and keeps the first occurrence: "A", "b", "a" becomes "A", "b".
    array.removeDuplicates (true);
    return 0;
}

int LuaStringArray::sort (lua_State*)
{
    array.sort (true);
    return 0;
}

int LuaStringArray::reverse (lua_State*)
{
    std::map<juce::String, int> firstIndex;
    // Walks backwards so that the lowest index is written last and remains. For a, b, a this
    // leaves a = 0 and b = 1.
    for (int i = array.size(); --i >= 0;)
        firstIndex[array[i]] = i;

    std::vector<juce::String> strings (array.begin(), array.end());
    // Higher first index goes first. Equal strings compare as ties, which is what gathers them
    // together. The lookups never insert, since the map already holds all the strings.
    std::stable_sort (strings.begin(), strings.end(), [&firstIndex] (const juce::String& a, const juce::String& b)
    {
        return firstIndex[a] > firstIndex[b];
    });

    array.clear();
    for (auto& s : strings)
        array.add (s);
    return 0;
}

int LuaStringArray::joinIntoString (lua_State* L)
{
    // The separator counts only when it is the sole argument and a real string; otherwise a comma
    // is used.
    const bool ownSeparator = lua_gettop (L) == 1 && lua_type (L, 1) == LUA_TSTRING;
    const auto joined = array.joinIntoString (ownSeparator ? luaStringToText (L, 1) : juce::String (","));
    lua_pushstring (L, joined.toRawUTF8());
    return 1;
}

int LuaStringArray::getTable (lua_State* L)
{
    return pushStringArrayAsLuaTable (L, array);
}
