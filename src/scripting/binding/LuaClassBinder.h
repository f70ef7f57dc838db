#pragma once

#include <lua.hpp>

/** Raises a Lua error with exactly the text: API errors carry no position prefix. */
inline int raiseLuaError (lua_State* L, const char* text)
{
    lua_pushstring (L, text);
    return lua_error (L);
}

/** One method of a bound class: its Lua name and the member that runs it. The member sees the
    script's arguments at stack positions 1, 2, ... (the receiver has been removed) and returns
    the number of results it pushed. A method list ends with an entry whose name is null. */
template <class T>
struct LuaMethodEntry
{
    const char* name;
    int (T::*method) (lua_State*);
};

/** The one pattern by which program objects reach Lua as userdata.

    A bound class T supplies
      - static const char* const luaTypeName;                 e.g. "qlmemoryblock"
      - static const LuaMethodEntry<T> luaMethods[];           closed by { nullptr, nullptr }
      - static T* constructFromLua (lua_State*, const char*& error);
        reads its own arguments and returns a new object, or null with a static error text.

    Lua errors unwind by long jump through this code (the Lua library is C), so every function
    here raises only when no C++ object with a destructor is alive in its frame, and a bound
    constructor reports failure through its error text instead of raising itself: no object leaks.

    The userdata block holds exactly one pointer, the object's address. The registry metatable of
    the type keeps a weak-valued cache ("userdata": address -> userdata), so one object pushed twice
    is one Lua value, and a weak-keyed "do not trash" set of userdata whose object the program owns. */
template <class T>
class LuaClassBinder
{
public:
    /** Creates the global method table (with "new" and a "__call" metamethod that construct), the
        registry metatable and one closure per method; leaves the stack as it found it. */
    static void registerClass (lua_State* L)
    {
        registerWith (L, construct, collect);
    }

    /** Pushes the object's userdata (nil for null) and returns its stack index (0 for nil).
        Ownership is decided at the first push only: with luaOwns false the object is listed in
        "do not trash" and collection leaves it alone. Raises "<type> missing metatable" when the
        type was not registered in this state. */
    static int push (lua_State* L, T* object, bool luaOwns = true)
    {
        if (object == nullptr)
        {
            lua_pushnil (L);
            return 0;
        }

        luaL_getmetatable (L, T::luaTypeName);
        if (lua_isnil (L, -1))
        {
            lua_pop (L, 1);
            lua_pushfstring (L, "%s missing metatable", T::luaTypeName);
            lua_error (L);
            return 0;
        }
        const int meta = lua_gettop (L);

        getWeakTable (L, meta, "userdata", "v");
        lua_pushlightuserdata (L, object);
        lua_rawget (L, -2);

        if (lua_isnil (L, -1))
        {
            lua_pop (L, 1);
            auto** slot = static_cast<T**> (lua_newuserdata (L, sizeof (T*)));
            *slot = object;
            lua_pushvalue (L, meta);
            lua_setmetatable (L, -2);
            lua_pushlightuserdata (L, object);
            lua_pushvalue (L, -2);
            lua_rawset (L, -4);

            if (! luaOwns)
            {
                lua_checkstack (L, 3);
                getWeakTable (L, meta, "do not trash", "k");
                lua_pushvalue (L, -2);
                lua_pushboolean (L, 1);
                lua_rawset (L, -3);
                lua_pop (L, 1);
            }
        }

        lua_replace (L, meta);   // the userdata takes the metatable's slot
        lua_settop (L, meta);
        return meta;
    }

    /** The object behind a userdata of this type at the index; any other value raises the
        standard argument error ("<type> expected, got <type>"). */
    static T* check (lua_State* L, int index)
    {
        return *static_cast<T**> (luaL_checkudata (L, index, T::luaTypeName));
    }

    /** The object behind a userdata of this type at the index, or null for any other value. */
    static T* test (lua_State* L, int index)
    {
        auto* ud = lua_touserdata (L, index);
        if (ud == nullptr || ! lua_getmetatable (L, index))
            return nullptr;
        luaL_getmetatable (L, T::luaTypeName);
        const bool same = lua_rawequal (L, -1, -2) != 0;
        lua_pop (L, 2);
        return same ? *static_cast<T**> (ud) : nullptr;
    }

protected:
    /** Registration shared with LuaSimpleClassBinder, which brings its own construction and
        collection. */
    static void registerWith (lua_State* L, lua_CFunction constructor, lua_CFunction collector)
    {
        lua_newtable (L);
        const int methods = lua_gettop (L);
        luaL_newmetatable (L, T::luaTypeName);
        const int meta = lua_gettop (L);

        lua_pushvalue (L, methods);
        lua_setglobal (L, T::luaTypeName);

        lua_pushvalue (L, methods);
        lua_setfield (L, meta, "__metatable");
        lua_pushvalue (L, methods);
        lua_setfield (L, meta, "__index");
        lua_pushcfunction (L, toString);
        lua_setfield (L, meta, "__tostring");
        lua_pushcfunction (L, collector);
        lua_setfield (L, meta, "__gc");

        lua_newtable (L);
        lua_pushcfunction (L, constructor);
        lua_pushvalue (L, -1);
        lua_setfield (L, methods, "new");
        lua_setfield (L, -2, "__call");
        lua_setmetatable (L, methods);

        for (const LuaMethodEntry<T>* entry = T::luaMethods; entry->name != nullptr; ++entry)
        {
            lua_pushlightuserdata (L, const_cast<LuaMethodEntry<T>*> (entry));
            lua_pushcclosure (L, dispatch, 1);
            lua_setfield (L, methods, entry->name);
        }

        lua_pop (L, 2);
    }

    static void getWeakTable (lua_State* L, int meta, const char* field, const char* mode)
    {
        lua_getfield (L, meta, field);
        if (lua_istable (L, -1))
            return;

        lua_pop (L, 1);
        lua_newtable (L);
        lua_pushvalue (L, -1);
        lua_setmetatable (L, -2);
        lua_pushstring (L, mode);
        lua_setfield (L, -2, "__mode");
        lua_pushvalue (L, -1);
        lua_setfield (L, meta, field);
    }

    static int construct (lua_State* L)
    {
        if (lua_gettop (L) > 0)
            lua_remove (L, 1);

        const char* error = nullptr;
        T* object = T::constructFromLua (L, error);
        if (object == nullptr)
            return raiseLuaError (L, error != nullptr ? error : "invalid parameters");

        push (L, object, true);
        return 1;
    }

    static int dispatch (lua_State* L)
    {
        T* object = check (L, 1);
        lua_remove (L, 1);
        auto* entry = static_cast<const LuaMethodEntry<T>*> (lua_touserdata (L, lua_upvalueindex (1)));
        if (object == nullptr)
            return 0;
        return (object->*(entry->method)) (L);
    }

    static int collect (lua_State* L)
    {
        auto** slot = static_cast<T**> (lua_touserdata (L, 1));
        if (slot == nullptr)
            return 0;

        if (lua_getmetatable (L, 1))
        {
            lua_getfield (L, -1, "do not trash");
            if (lua_istable (L, -1))
            {
                lua_pushvalue (L, 1);
                lua_rawget (L, -2);
                const bool kept = ! lua_isnil (L, -1);
                lua_pop (L, 3);
                if (kept)
                    return 0;
            }
            else
            {
                lua_pop (L, 2);
            }
        }

        delete *slot;
        *slot = nullptr;
        return 0;
    }

    static int toString (lua_State* L)
    {
        auto** slot = static_cast<T**> (lua_touserdata (L, 1));
        char address[32];
        snprintf (address, sizeof (address), "%p", slot != nullptr ? static_cast<void*> (*slot) : nullptr);
        lua_pushfstring (L, "%s (%s)", T::luaTypeName, address);
        return 1;
    }
};
