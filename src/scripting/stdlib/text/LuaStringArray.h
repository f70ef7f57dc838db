#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlstringarray": a list of strings with the usual list operations; indexes
    are 1-based. Made empty, from a table's string values, or by splitting a text at any of a set
    of separator characters (double quotes keep separators inside a token). Lua-owned. */
class LuaStringArray
{
public:
    LuaStringArray() = default;
    explicit LuaStringArray (const juce::StringArray& strings) : array (strings) {}
    virtual ~LuaStringArray() = default;

    juce::StringArray array;

    int add (lua_State* L);
    int addIfNotAlreadyThere (lua_State* L);
    int contains (lua_State* L);
    int getString (lua_State* L);
    /** Replaces at a 1-based index; past the end appends, below 1 raises "out of bounds". */
    int setString (lua_State* L);
    int size (lua_State* L);
    int clear (lua_State* L);
    int trim (lua_State* L);
    int removeEmptyStrings (lua_State* L);
    int removeDuplicates (lua_State* L);
    int sort (lua_State* L);
    /** Orders by each string's first index, latest first: a plain reversal when no string
        repeats, with repeats gathered at their first occurrence (a, b, a gives b, a, a). */
    int reverse (lua_State* L);
    int joinIntoString (lua_State* L);
    int getTable (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaStringArray>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaStringArray> luaMethods[];
    static LuaStringArray* constructFromLua (lua_State* L, const char*& error);
};
