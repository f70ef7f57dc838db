/*
 * Lets scripts build a juce::ValueTree and read it back as XML. The binder finds the constructor
 * and the method table through the static members defined here. Each method works on the one tree
 * its object holds, and arguments are located from the top of the stack. Bad arguments to the
 * property setters raise a Lua error before any C++ object exists in the frame.
 */
#include "scripting/modules/LuaValueTree.h"

#include "scripting/binding/LuaUtils.h"

namespace
{
const char* const invalidParameters = "invalid parameters";

// Raises only from a frame that holds no C++ object, so the long jump skips no destructor.
int raiseInvalidParameters (lua_State* L)
{
    return raiseLuaError (L, invalidParameters);
}
}

const char* const LuaValueTree::luaTypeName = "qlvaluetree";

const LuaMethodEntry<LuaValueTree> LuaValueTree::luaMethods[] = {
    { "setProperty", &LuaValueTree::setProperty },
    { "setProperties", &LuaValueTree::setProperties },
    { "addChild", &LuaValueTree::addChild },
    { "toXML", &LuaValueTree::toXML },
    { "getValueTree", &LuaValueTree::getValueTree },
    { nullptr, nullptr },
};

LuaValueTree* LuaValueTree::constructFromLua (lua_State* L, const char*& error)
{
    const int count = lua_gettop (L);
    // lua_isstring accepts numbers too: a number is a valid type name.
    const auto typeName = count >= 1 && lua_isstring (L, 1) ? luaStringToText (L, 1) : juce::String();
    // Refused here because a juce::Identifier must not be empty. The caller gets null and a
    // message with static lifetime, so nothing has to be freed.
    if (typeName.isEmpty())
    {
        error = invalidParameters;
        return nullptr;
    }

    auto* object = new LuaValueTree (juce::ValueTree (juce::Identifier (typeName)));

    // The table is read only when there are exactly two arguments; with three it is ignored.
    if (count == 2 && lua_istable (L, 2))
        luaTableToValueTreeProperties (L, object->tree);

    return object;
}

int LuaValueTree::setProperty (lua_State* L)
{
    const int count = lua_gettop (L);
    // The name sits just below the value: with three slots in use, the name is slot 2 and the
    // value slot 3.
    if (count < 2 || ! lua_isstring (L, count - 1))
        return raiseInvalidParameters (L);

    const auto name = luaStringToText (L, count - 1);
    if (name.isNotEmpty())
        tree.setProperty (name, luaValueToVar (L), nullptr);
    return 0;
}

int LuaValueTree::setProperties (lua_State* L)
{
    if (! lua_istable (L, -1))
        return raiseInvalidParameters (L);

    luaTableToValueTreeProperties (L, tree);
    return 0;
}

int LuaValueTree::addChild (lua_State* L)
{
    // jmax keeps the index at 1 when the stack is empty, as 0 is not a valid stack index.
    auto* child = LuaClassBinder<LuaValueTree>::check (L, juce::jmax (1, lua_gettop (L)));
    tree.appendChild (child->tree, nullptr);
    return 0;
}

int LuaValueTree::toXML (lua_State* L)
{
    {
        juce::String text;
        // createXml gives null for an invalid tree, and the script then receives an empty string.
        if (auto xml = tree.createXml())
            text = xml->toString();
        lua_pushlstring (L, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    return 1;
}

int LuaValueTree::getValueTree (lua_State* L)
{
    // A light userdata does not keep its owner alive, so the address holds only while this object
    // exists.
    lua_pushlightuserdata (L, &tree);
    return 1;
}
