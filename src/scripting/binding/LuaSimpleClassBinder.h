#pragma once

#include "scripting/binding/LuaClassBinder.h"

/** The reduced binding used by the scanner type: registration, method dispatch and __tostring
    are LuaClassBinder's, but every construction makes a fresh userdata (no object cache, no
    "do not trash" set) and collection always deletes the object. Only scripts make such objects,
    so the program never pushes one of its own; there is no push. */
template <class T>
class LuaSimpleClassBinder : private LuaClassBinder<T>
{
public:
    static void registerClass (lua_State* L)
    {
        LuaClassBinder<T>::registerWith (L, construct, collect);
    }

    using LuaClassBinder<T>::check;
    using LuaClassBinder<T>::test;

private:
    static int construct (lua_State* L)
    {
        if (lua_gettop (L) > 0)
            lua_remove (L, 1);

        // As with LuaClassBinder, the constructor reads (and may reject) its arguments before it
        // allocates, and reports failure through its error text, so a failed construction
        // leaves nothing behind.
        const char* error = nullptr;
        T* object = T::constructFromLua (L, error);
        if (object == nullptr)
            return raiseLuaError (L, error != nullptr ? error : "invalid parameters");

        auto** slot = static_cast<T**> (lua_newuserdata (L, sizeof (T*)));
        *slot = object;
        luaL_getmetatable (L, T::luaTypeName);
        lua_setmetatable (L, -2);
        return 1;
    }

    static int collect (lua_State* L)
    {
        auto** slot = static_cast<T**> (lua_touserdata (L, 1));
        if (slot != nullptr && *slot != nullptr)
        {
            delete *slot;
            *slot = nullptr;
        }
        return 0;
    }
};
