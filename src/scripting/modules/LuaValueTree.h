#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlvaluetree": one juce::ValueTree that scripts build with a type name and
    properties, fill with children and turn into XML, and hand to bindings that take a tree
    (getValueTree gives its address). Copies share the node, so a child added to a parent is the
    same node as the child's own userdata. Lua-owned unless the program pushes it as its own. */
class LuaValueTree
{
public:
    explicit LuaValueTree (const juce::ValueTree& t) : tree (t) {}
    virtual ~LuaValueTree() = default;

    juce::ValueTree tree;

    int setProperty (lua_State* L);
    int setProperties (lua_State* L);
    int addChild (lua_State* L);
    int toXML (lua_State* L);
    int getValueTree (lua_State* L);

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaValueTree>::registerClass (L); }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaValueTree> luaMethods[];
    static LuaValueTree* constructFromLua (lua_State* L, const char*& error);
};
