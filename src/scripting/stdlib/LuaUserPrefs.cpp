#include "scripting/stdlib/LuaUserPrefs.h"

#include "platform/files/FileReplacement.h"
#include "platform/files/RegularFileRead.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/formats/QLValueTreeData.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

#include <functional>
#include <new>

namespace
{
const char* const prefsInvalid = "invalid parameters";

// What the userdata holds: the tree handle, and whether it is the application's shared tree,
// which only the message thread may touch.
struct PrefsHandle
{
    juce::ValueTree tree;
    bool shared = false;
};

void prefsOnTreeThread (const PrefsHandle& handle, const std::function<void()>& work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (! handle.shared || mm == nullptr || mm->isThisTheMessageThread())
    {
        work();
        return;
    }
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* w) -> void* { (*static_cast<const std::function<void()>*> (w))(); return nullptr; },
        const_cast<std::function<void()>*> (&work));
}

PrefsHandle* prefsHandleAt (lua_State* L, int index)
{
    auto** slot = static_cast<PrefsHandle**> (lua_touserdata (L, index));
    return slot != nullptr ? *slot : nullptr;
}

// A copy of the object's tree, taken where the tree may be read.
juce::ValueTree prefsSnapshot (const PrefsHandle& handle)
{
    juce::ValueTree copy;
    prefsOnTreeThread (handle, [&] { copy = handle.tree.createCopy(); });
    return copy;
}

void prefsPushValue (lua_State* L, const juce::var& v)
{
    if (v.isString())
        lua_pushstring (L, v.toString().toRawUTF8());
    else if (v.isBool())
        lua_pushboolean (L, (bool) v ? 1 : 0);
    else if (v.isInt() || v.isInt64() || v.isDouble())
        lua_pushnumber (L, (double) v);
    else if (auto* elements = v.getArray())
    {
        lua_createtable (L, elements->size(), 0);
        for (int i = 0; i < elements->size(); ++i)
        {
            prefsPushValue (L, elements->getReference (i));
            lua_rawseti (L, -2, i + 1);
        }
    }
    else
        lua_pushnil (L);
}

// A Lua value as a property value; a table becomes one object of its plain entries.
juce::var prefsValueFromLua (lua_State* L, int index)
{
    switch (lua_type (L, index))
    {
        case LUA_TBOOLEAN: return lua_toboolean (L, index) != 0;
        case LUA_TNUMBER:  return (double) lua_tonumber (L, index);
        case LUA_TSTRING:  return luaStringToText (L, index);
        case LUA_TTABLE:
        {
            auto* object = new juce::DynamicObject();
            juce::var result (object);
            lua_pushnil (L);
            while (lua_next (L, index) != 0)
            {
                const int keyType = lua_type (L, -2);
                const int valueType = lua_type (L, -1);
                const bool plainValue = valueType == LUA_TBOOLEAN || valueType == LUA_TNUMBER || valueType == LUA_TSTRING;
                juce::String key;
                if (keyType == LUA_TSTRING)
                    key = luaStringToText (L, -2);
                else if (keyType == LUA_TNUMBER)
                    key = juce::String (lua_tonumber (L, -2));   // keeps the key on the stack a number
                if (key.isNotEmpty() && plainValue)
                    object->setProperty (key, prefsValueFromLua (L, lua_gettop (L)));
                else
                    jassertfalse;   // a nested table, a function or a userdata is not stored
                lua_pop (L, 1);
            }
            return result;
        }
        default:
            return {};
    }
}

int prefsIndex (lua_State* L)
{
    auto* handle = prefsHandleAt (L, lua_upvalueindex (1));
    luaL_checkstring (L, 2);
    if (handle == nullptr)
    {
        lua_pushnil (L);
        return 1;
    }
    {
        const auto key = luaStringToText (L, 2);
        juce::var value;
        if (key.isNotEmpty())
            prefsOnTreeThread (*handle, [&] { value = handle->tree.getProperty (key); });
        prefsPushValue (L, value);
    }
    return 1;
}

int prefsNewIndex (lua_State* L)
{
    if (lua_gettop (L) != 3)
        return raiseLuaError (L, prefsInvalid);
    luaL_checkstring (L, 2);
    auto* handle = prefsHandleAt (L, lua_upvalueindex (1));
    if (handle == nullptr || lua_objlen (L, 2) == 0)
        return raiseLuaError (L, prefsInvalid);
    {
        const auto key = luaStringToText (L, 2);
        const auto value = prefsValueFromLua (L, 3);
        prefsOnTreeThread (*handle, [&] { handle->tree.setProperty (key, value, nullptr); });
    }
    return 0;
}

int prefsGc (lua_State* L)
{
    auto** slot = static_cast<PrefsHandle**> (lua_touserdata (L, 1));
    if (slot != nullptr)
    {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

// The receiver of a method, or null (the caller raises) when it is not a preferences object.
PrefsHandle* prefsReceiver (lua_State* L, int minimumArguments)
{
    if (lua_gettop (L) < minimumArguments || lua_type (L, 1) != LUA_TUSERDATA)
        return nullptr;
    return prefsHandleAt (L, 1);
}

int prefsToString (lua_State* L)
{
    auto* handle = prefsReceiver (L, 1);
    if (handle == nullptr)
        return raiseLuaError (L, prefsInvalid);
    {
        const auto text = prefsSnapshot (*handle).toXmlString();
        lua_pushstring (L, text.toRawUTF8());
    }
    return 1;
}

int prefsToTable (lua_State* L)
{
    auto* handle = prefsReceiver (L, 1);
    if (handle == nullptr)
        return raiseLuaError (L, prefsInvalid);
    {
        const auto tree = prefsSnapshot (*handle);
        lua_newtable (L);
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto& value = tree.getProperty (name);
            if (value.isInt() || value.isInt64())
                lua_pushinteger (L, (lua_Integer) (juce::int64) value);
            else if (value.isBool())
                lua_pushboolean (L, (bool) value ? 1 : 0);
            else if (value.isDouble())
                lua_pushnumber (L, (double) value);
            else if (value.isString())
                lua_pushstring (L, value.toString().toRawUTF8());
            else
                continue;
            lua_setfield (L, -2, name.toString().toRawUTF8());
        }
    }
    return 1;
}

template <bool asXml>
int prefsSave (lua_State* L)
{
    auto* handle = prefsReceiver (L, 2);
    if (handle == nullptr || ! lua_isstring (L, lua_gettop (L)))
        return raiseLuaError (L, prefsInvalid);
    // A write that fails is the call's failure, raised with its reason once this block's
    // objects are gone (the error leaves the function without unwinding them).
    bool failed = false;
    {
        const auto path = luaStringToText (L, lua_gettop (L));
        const auto tree = prefsSnapshot (*handle);
        if (juce::File::isAbsolutePath (path))
        {
            const auto written = writeFileWhole (juce::File (path), [&tree] (juce::OutputStream& out)
            {
                if (asXml)
                    return out.writeText (tree.toXmlString(), false, false, nullptr);
                tree.writeToStream (out);
                return true;
            });
            if (written.failed())
            {
                lua_pushstring (L, written.getErrorMessage().toRawUTF8());
                failed = true;
            }
        }
    }
    return failed ? lua_error (L) : 0;
}

template <bool asXml>
int prefsLoad (lua_State* L)
{
    auto* handle = prefsReceiver (L, 2);
    if (handle == nullptr || ! lua_isstring (L, lua_gettop (L)))
        return raiseLuaError (L, prefsInvalid);
    {
        const auto path = luaStringToText (L, lua_gettop (L));
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        juce::ValueTree loaded;
        if (file.existsAsFile())
        {
            if (asXml)
            {
                if (auto xml = parseJuceXml (file))
                    loaded = juce::ValueTree::fromXml (*xml);
            }
            else
            {
                // Read as the XML form is: a regular file within a settings file's bound.
                juce::MemoryBlock bytes;
                const auto outcome = qlfiles::readRegularFile (file, qlfiles::maxSettingsFileBytes, bytes);
                if (outcome == qlfiles::ReadOutcome::read)
                    loaded = QLValueTreeData::read (bytes.getData(), bytes.getSize());
                else
                    qlfiles::logRefusal (file.getFullPathName(), qlfiles::describe (outcome, qlfiles::maxSettingsFileBytes));
            }
        }
        if (loaded.isValid())
        {
            handle->tree = loaded;
            handle->shared = false;   // a tree of this object's own from now on
        }
    }
    return 0;
}

int pushPrefsObject (lua_State* L, const juce::ValueTree& tree, bool shared)
{
    auto** slot = static_cast<PrefsHandle**> (lua_newuserdata (L, sizeof (PrefsHandle*)));
    *slot = nullptr;
    const int object = lua_gettop (L);

    lua_newtable (L);                                   // M
    lua_pushvalue (L, -1);
    lua_setfield (L, -2, "__index");
    lua_pushvalue (L, -1);
    lua_setfield (L, -2, "__newindex");
    lua_pushcfunction (L, prefsGc);
    lua_setfield (L, -2, "__gc");
    const luaL_Reg methods[] = {
        { "toString", prefsToString }, { "load", prefsLoad<false> }, { "save", prefsSave<false> },
        { "loadXML", prefsLoad<true> }, { "saveXML", prefsSave<true> }, { "toTable", prefsToTable },
    };
    for (const auto& m : methods)
    {
        lua_pushcfunction (L, m.func);
        lua_setfield (L, -2, m.name);
    }

    lua_newtable (L);                                   // M's own metatable: the tree's properties
    lua_pushvalue (L, object);
    lua_pushcclosure (L, prefsIndex, 1);
    lua_setfield (L, -2, "__index");
    lua_pushvalue (L, object);
    lua_pushcclosure (L, prefsNewIndex, 1);
    lua_setfield (L, -2, "__newindex");
    lua_setmetatable (L, -2);
    lua_setmetatable (L, object);

    *slot = new PrefsHandle { tree, shared };
    return 1;
}

int prefsCreatePrefFile (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || lua_type (L, n) != LUA_TSTRING || lua_objlen (L, n) == 0)
        return raiseLuaError (L, prefsInvalid);
    return pushPrefsObject (L, juce::ValueTree (juce::Identifier (luaStringToText (L, n))), false);
}
}

int LuaUserPrefs::registerUserPrefs (lua_State* L, const juce::ValueTree& tree)
{
    pushPrefsObject (L, tree, true);
    lua_setglobal (L, "userPrefs");
    return 1;
}

int LuaUserPrefs::registerCreatePrefFile (lua_State* L)
{
    lua_register (L, "createPrefFile", prefsCreatePrefFile);
    return 1;
}
