/*
 * Lets scripts build a tree of values step by step and read it back as JSON. A value starts void
 * or converted from one Lua value, and the first setProperty or append on a void one settles
 * whether it becomes an object or an array. Arguments pass through luaVariantArgument on the way
 * in, and the property readers answer through pushVariantCopy, so nested values are cloned in both
 * directions.
 */
#include "scripting/stdlib/values/LuaVariant.h"

#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

namespace
{
// A deep copy, so that changing what a script was handed never changes the receiver.
juce::var copiedVar (const juce::var& v)
{
    return v.clone();
}

// The value of argument i as a var: a qlvariant's value, or the Lua value converted.
juce::var luaVariantArgument (lua_State* L, int i)
{
    // Another qlvariant is recognised first, so that its value is taken over and not the userdata
    // that wraps it.
    if (auto* other = LuaClassBinder<LuaVariant>::test (L, i))
        return copiedVar (other->value);
    // The converter takes no index, so the argument is duplicated onto the top of the stack for it
    // and the duplicate is popped afterwards.
    lua_pushvalue (L, i);
    auto converted = luaValueToVar (L);
    lua_pop (L, 1);
    return converted;
}

int pushVariantCopy (lua_State* L, const juce::var& v)
{
    LuaClassBinder<LuaVariant>::push (L, new LuaVariant (copiedVar (v)), true);
    return 1;
}
}

const char* const LuaVariant::luaTypeName = "qlvariant";

const LuaMethodEntry<LuaVariant> LuaVariant::luaMethods[] = {
    { "getType",      &LuaVariant::getType },
    { "toJSON",       &LuaVariant::toJSON },
    { "getProperty",  &LuaVariant::getProperty },
    { "findProperty", &LuaVariant::findProperty },
    { "setProperty",  &LuaVariant::setProperty },
    { "append",       &LuaVariant::append },
    { "getVar",       &LuaVariant::getVar },
    { nullptr, nullptr },
};

LuaVariant* LuaVariant::constructFromLua (lua_State* L, const char*&)
{
    // Any count other than one, so also two or more arguments, gives a void value.
    if (lua_gettop (L) != 1)
        return new LuaVariant();
    lua_pushvalue (L, 1);
    auto* made = new LuaVariant (luaValueToVar (L));
    lua_pop (L, 1);
    return made;
}

int LuaVariant::getType (lua_State* L)
{
    // Numbers and booleans match none of these tests and are reported to the script as nil.
    const char* type = value.isVoid()   ? "void"
                     : value.isArray()  ? "array"
                     : value.isString() ? "string"
                     : value.isObject() ? "object"
                                        : nullptr;
    if (type == nullptr)
        lua_pushnil (L);
    else
        lua_pushstring (L, type);
    return 1;
}

int LuaVariant::toJSON (lua_State* L)
{
    // The false asks JUCE for JSON spread over several lines, not for the one-line form.
    const auto json = juce::JSON::toString (value, false);
    lua_pushstring (L, json.toRawUTF8());
    return 1;
}

int LuaVariant::getProperty (lua_State* L)
{
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");

    const auto nameText = luaStringToText (L, 1);
    auto* object = value.getDynamicObject();
    // Nil means there is no such property. A property that exists but is void still comes back as
    // a qlvariant of type "void".
    if (nameText.isEmpty() || value.isArray() || object == nullptr || ! object->hasProperty (nameText))
    {
        lua_pushnil (L);
        return 1;
    }
    return pushVariantCopy (L, object->getProperty (nameText));
}

int LuaVariant::findProperty (lua_State* L)
{
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");

    const auto nameText = luaStringToText (L, 1);
    // Tested before the Identifier is made, because JUCE asserts that an identifier's name is not
    // empty.
    if (nameText.isEmpty())
    {
        lua_pushnil (L);
        return 1;
    }
    const juce::Identifier name (nameText);

    if (auto* elements = value.getArray())
    {
        // The first element with a non-void property of that name wins: in
        // [{"a":1},{"b":2},{"b":3}] the name "b" finds 2. Elements that are arrays themselves are
        // passed over, not searched.
        for (auto& element : *elements)
        {
            auto* object = element.isArray() ? nullptr : element.getDynamicObject();
            if (object != nullptr && object->hasProperty (name) && ! object->getProperty (name).isVoid())
                return pushVariantCopy (L, object->getProperty (name));
        }
    }
    else if (auto* object = value.getDynamicObject())
    {
        if (object->hasProperty (name))
            return pushVariantCopy (L, object->getProperty (name));
    }
    lua_pushnil (L);
    return 1;
}

int LuaVariant::setProperty (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");
    if (value.isArray())
        return raiseLuaError (L, "already an array");
    // Foreign userdata is refused before the value changes and before the name text exists, since
    // a Lua error may jump past C++ destructors.
    if (lua_type (L, 2) == LUA_TUSERDATA && LuaClassBinder<LuaVariant>::test (L, 2) == nullptr)
        LuaClassBinder<LuaVariant>::check (L, 2);   // raises Lua's argument error naming qlvariant

    const auto nameText = luaStringToText (L, 1);
    if (nameText.isEmpty())
        return 0;   // an empty identifier names no property
    if (value.getDynamicObject() == nullptr)
        value = juce::var (new juce::DynamicObject());
    // The argument is cloned before it is stored, so an object set as its own property forms no
    // cycle: {"x":1} given itself as "me" becomes {"x":1,"me":{"x":1}}.
    value.getDynamicObject()->setProperty (juce::Identifier (nameText), luaVariantArgument (L, 2));
    return 0;
}

int LuaVariant::append (lua_State* L)
{
    const int n = lua_gettop (L);
    if (! value.isVoid() && ! value.isArray())
        return raiseLuaError (L, "already an object");
    if (n < 1)
        return raiseLuaError (L, "invalid parameters");

    if (value.isVoid())
        value = juce::var (juce::Array<juce::var>());
    // Just the last argument is added, so append(1, 2) appends 2.
    value.append (luaVariantArgument (L, n));
    return 0;
}

int LuaVariant::getVar (lua_State* L)
{
    LuaClassBinder<LuaVariant>::push (L, this, true);
    return 1;
}
