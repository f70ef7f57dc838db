#include "scripting/services/LuaUtils.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const unableToParse = "unable to parse object";

// A table that holds itself would recurse forever; nesting this deep is taken as such a cycle.
constexpr int maxTableDepth = 200;

juce::var numberToVar (lua_Number n)
{
    if (! std::isfinite (n) || std::floor (n) != n)
        return n;
    if (n >= (lua_Number) std::numeric_limits<int>::min() && n <= (lua_Number) std::numeric_limits<int>::max())
        return (int) n;
    if (n >= -9.2233720368547758e18 && n < 9.2233720368547758e18)
        return (juce::int64) n;
    return n;
}

juce::String convertValue (lua_State* L, juce::var& target, int depth);

juce::String keyName (lua_State* L, bool numberKeysAsIntegers, bool numberKeysToo = true)
{
    if (lua_type (L, -2) == LUA_TSTRING)
        return luaStringToText (L, -2);
    if (numberKeysToo && lua_type (L, -2) == LUA_TNUMBER)
        return numberKeysAsIntegers ? juce::String ((juce::int64) lua_tonumber (L, -2))
                                    : juce::String ((double) lua_tonumber (L, -2));
    return {};
}

juce::String convertTable (lua_State* L, juce::var& target, int depth)
{
    if (depth > maxTableDepth || ! lua_checkstack (L, 4))
        return unableToParse;

    const int table = lua_gettop (L);
    lua_rawgeti (L, table, 1);
    const bool isArray = ! lua_isnil (L, -1);
    lua_pop (L, 1);

    if (isArray)
    {
        target = juce::var (juce::Array<juce::var>());
        lua_pushnil (L);
        while (lua_next (L, table) != 0)
        {
            juce::var element;
            const auto error = convertValue (L, element, depth + 1);
            target.append (error.isEmpty() ? element : juce::var());
            lua_pop (L, 1);
            if (error.isNotEmpty())
            {
                lua_pop (L, 1);   // the key: the walk ends here
                return error;
            }
        }
        return {};
    }

    auto* object = new juce::DynamicObject();
    target = juce::var (object);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        const auto name = keyName (L, false);
        if (name.isNotEmpty())
        {
            juce::var value;
            if (convertValue (L, value, depth + 1).isNotEmpty())
                value = juce::var();   // a failing property stays void; the object goes on
            object->setProperty (name, value);
        }
        lua_pop (L, 1);
    }
    return {};
}

juce::String convertValue (lua_State* L, juce::var& target, int depth)
{
    switch (lua_type (L, -1))
    {
        case LUA_TNIL:
        case LUA_TUSERDATA:
            target = juce::var();
            return {};
        case LUA_TBOOLEAN:
            target = lua_toboolean (L, -1) != 0;
            return {};
        case LUA_TNUMBER:
            target = numberToVar (lua_tonumber (L, -1));
            return {};
        case LUA_TSTRING:
            target = luaStringToText (L, -1);
            return {};
        case LUA_TTABLE:
            return convertTable (L, target, depth);
        default:
            return unableToParse;
    }
}

template <bool numberKeysToo>
void tableToProperties (lua_State* L, juce::ValueTree& tree)
{
    if (! lua_istable (L, -1) || ! lua_checkstack (L, 4))
    {
        jassertfalse;
        return;
    }

    const int table = lua_gettop (L);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        const auto name = keyName (L, true, numberKeysToo);
        if (name.isNotEmpty())
        {
            juce::var value;
            if (convertValue (L, value, 0).isNotEmpty())
                value = juce::var();
            tree.setProperty (name, value, nullptr);
        }
        lua_pop (L, 1);
    }
}
}

juce::String luaStringToText (lua_State* L, int index, bool* wasValidUTF8)
{
    size_t length = 0;
    const char* bytes = lua_tolstring (L, index, &length);
    if (bytes == nullptr)
        length = 0;

    const bool valid = std::memchr (bytes, 0, length) == nullptr
                    && juce::CharPointer_UTF8::isValidString (bytes, (int) length);
    if (wasValidUTF8 != nullptr)
        *wasValidUTF8 = valid;

    if (valid)
        return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + length));

    juce::String text;
    text.preallocateBytes (length * 2);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] != 0)
            text += (juce::juce_wchar) (uint8_t) bytes[i];
    return text;
}

juce::String convertLuaValue (lua_State* L, juce::var& target)
{
    return convertValue (L, target, 0);
}

juce::var luaValueToVar (lua_State* L)
{
    if (lua_gettop (L) < 1)
    {
        lua_pushstring (L, "pass in the object to parse");
        lua_error (L);
        return {};
    }

    juce::var result;
    if (convertLuaValue (L, result).isNotEmpty())
        return {};
    return result;
}

void luaTableToValueTreeProperties (lua_State* L, juce::ValueTree& tree)
{
    tableToProperties<true> (L, tree);
}

void luaTableToTreeProperties (lua_State* L, juce::ValueTree& tree)
{
    jassert (L != nullptr && tree.isValid());
    if (L == nullptr || ! tree.isValid())
        return;
    tableToProperties<false> (L, tree);
}

juce::ValueTree luaTableToValueTree (lua_State* L)
{
    if (lua_gettop (L) < 2 || lua_type (L, -1) != LUA_TSTRING || lua_objlen (L, -1) == 0 || ! lua_istable (L, -2))
    {
        lua_pushstring (L, "pass in the object to parse and the identifier");
        lua_error (L);
        return {};
    }

    juce::ValueTree tree (juce::Identifier (luaStringToText (L, -1)));
    lua_pushvalue (L, -2);
    luaTableToTreeProperties (L, tree);
    lua_pop (L, 1);
    return tree;
}
