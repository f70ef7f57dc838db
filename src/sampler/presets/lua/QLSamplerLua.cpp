#include "sampler/presets/lua/QLSamplerLua.h"

#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
const char* const qlTreeMetatable = "qlsampler.tree";
const char* const qlQueueMetatable = "qlsampler.queue";

/** The tree of a userdata of the private metatable at index, or null. */
juce::ValueTree* qlTreeAt (lua_State* L, int index)
{
    auto* block = static_cast<juce::ValueTree**> (lua_touserdata (L, index));
    if (block == nullptr || ! lua_getmetatable (L, index))
        return nullptr;
    luaL_getmetatable (L, qlTreeMetatable);
    const bool ours = lua_rawequal (L, -1, -2) != 0;
    lua_pop (L, 2);
    return ours ? *block : nullptr;
}

QLSamplerControlQueue* qlQueueAt (lua_State* L, int index)
{
    auto* block = static_cast<QLSamplerControlQueue**> (lua_touserdata (L, index));
    if (block == nullptr || ! lua_getmetatable (L, index))
        return nullptr;
    luaL_getmetatable (L, qlQueueMetatable);
    const bool ours = lua_rawequal (L, -1, -2) != 0;
    lua_pop (L, 2);
    return ours ? *block : nullptr;
}

juce::String qlLuaText (lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring (L, index, &length);
    return text != nullptr ? QLUTF8Text::toString (text, (int) length) : juce::String();
}

/** A table's entries as an object: string or number keys, boolean, number or string values. */
juce::var qlTableToVar (lua_State* L, int index)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    lua_pushnil (L);
    while (lua_next (L, index) != 0)
    {
        juce::String key;
        const int keyType = lua_type (L, -2);
        if (keyType == LUA_TSTRING)
            key = qlLuaText (L, -2);
        else if (keyType == LUA_TNUMBER)
            key = juce::String (lua_tonumber (L, -2));   // on a copy: tostring would change the key
        else
            jassertfalse;   // a key of another type

        if (key.isNotEmpty())
        {
            switch (lua_type (L, -1))
            {
                case LUA_TBOOLEAN: object->setProperty (key, lua_toboolean (L, -1) != 0); break;
                case LUA_TNUMBER:  object->setProperty (key, (double) lua_tonumber (L, -1)); break;
                case LUA_TSTRING:  object->setProperty (key, qlLuaText (L, -1)); break;
                default:           jassertfalse; break;   // nested tables, functions ...: skipped
            }
        }
        lua_pop (L, 1);
    }
    return result;
}

juce::var qlLuaToVar (lua_State* L, int index)
{
    switch (lua_type (L, index))
    {
        case LUA_TNIL:     return {};
        case LUA_TBOOLEAN: return lua_toboolean (L, index) != 0;
        case LUA_TNUMBER:  return (double) lua_tonumber (L, index);
        case LUA_TSTRING:  return qlLuaText (L, index);
        case LUA_TTABLE:   return qlTableToVar (L, index);
        default:           jassertfalse; return {};
    }
}

float qlVarToFloat (const juce::var& value)
{
    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
        return (float) (double) value;
    if (value.isString())
        return value.toString().getFloatValue();
    return 0.0f;
}

void qlPushUserdata (lua_State* L, void* pointer, const char* metatable)
{
    auto** block = static_cast<void**> (lua_newuserdata (L, sizeof (void*)));
    *block = pointer;
    luaL_getmetatable (L, metatable);
    lua_setmetatable (L, -2);
}
}

void pushSamplerTree (lua_State* L, juce::ValueTree* tree)
{
    if (luaL_newmetatable (L, qlTreeMetatable))
    {
        lua_newtable (L);
        lua_pushcfunction (L, luaSamplerGetTree);
        lua_setfield (L, -2, "toString");
        lua_setfield (L, -2, "__index");
        lua_pushboolean (L, 0);
        lua_setfield (L, -2, "__metatable");   // getmetatable gives the script nothing to change
    }
    lua_pop (L, 1);
    qlPushUserdata (L, tree, qlTreeMetatable);
}

void pushSamplerQueue (lua_State* L, QLSamplerControlQueue* queue)
{
    if (luaL_newmetatable (L, qlQueueMetatable))
    {
        lua_pushboolean (L, 0);
        lua_setfield (L, -2, "__metatable");
    }
    lua_pop (L, 1);
    qlPushUserdata (L, queue, qlQueueMetatable);
}

void pushVarToLua (lua_State* L, const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().toStdString();
        lua_pushlstring (L, text.data(), text.size());
    }
    else if (value.isInt() || value.isInt64() || value.isDouble())
    {
        lua_pushnumber (L, (lua_Number) (double) value);
    }
    else if (value.isBool())
    {
        lua_pushboolean (L, (bool) value ? 1 : 0);
    }
    else if (auto* array = value.getArray())
    {
        lua_createtable (L, array->size(), 0);
        for (int i = 0; i < array->size(); ++i)
        {
            pushVarToLua (L, array->getReference (i));
            lua_rawseti (L, -2, i + 1);
        }
    }
    else
    {
        lua_pushnil (L);
    }
}

int luaSamplerGetValue (lua_State* L)
{
    auto* tree = qlTreeAt (L, lua_upvalueindex (1));
    if (tree == nullptr)
    {
        jassertfalse;   // registered without its tree
        return 0;
    }
    const auto key = qlLuaText (L, -1);
    if (key.isEmpty() || ! tree->hasProperty (key))
        return 0;
    pushVarToLua (L, tree->getProperty (key));
    return 1;
}

int luaSamplerSetValue (lua_State* L)
{
    if (lua_gettop (L) != 3 || qlTreeAt (L, lua_upvalueindex (1)) == nullptr)
        return luaL_error (L, "invalid parameters");
    auto* queue = qlQueueAt (L, lua_upvalueindex (2));
    if (queue == nullptr)
        return luaL_error (L, "invalid parameters");

    const auto key = qlLuaText (L, -2);
    jassert (key.isNotEmpty());
    const auto value = qlLuaToVar (L, 3);

    QLSamplerControlQueue::Record record;
    record.slot = (int32_t) lua_tointeger (L, lua_upvalueindex (3));
    record.idHash = key.hashCode();
    record.value = qlVarToFloat (value);
    record.notify = true;
    queue->push (record);

    lua_settop (L, 0);
    return 0;
}

int luaSamplerGetTree (lua_State* L)
{
    if (lua_gettop (L) < 1)
        return luaL_error (L, "invalid parameters");
    auto* tree = qlTreeAt (L, -1);
    if (tree == nullptr)
        return luaL_error (L, "invalid parameters");
    const auto text = tree->toXmlString().toStdString();
    lua_pushlstring (L, text.data(), text.size());
    return 1;
}

void registerSamplerLuaFunctions (lua_State* L, juce::ValueTree* tree, QLSamplerControlQueue* queue, int slot)
{
    pushSamplerTree (L, tree);
    lua_pushcclosure (L, luaSamplerGetValue, 1);
    lua_setglobal (L, "samplerGetValue");

    pushSamplerTree (L, tree);
    pushSamplerQueue (L, queue);
    lua_pushinteger (L, slot);
    lua_pushcclosure (L, luaSamplerSetValue, 3);
    lua_setglobal (L, "samplerSetValue");

    lua_pushcfunction (L, luaSamplerGetTree);
    lua_setglobal (L, "samplerGetTree");
}
