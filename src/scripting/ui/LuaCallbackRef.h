#pragma once

#include "QLJuce.h"

#include <lua.hpp>

#include <functional>

/** A Lua function a widget or panel calls back: a registry reference in the state that made it,
    released when replaced or destroyed. Owned by the widget or view that calls it. */
class LuaCallbackRef
{
public:
    explicit LuaCallbackRef (lua_State* state) noexcept : L (state) {}
    ~LuaCallbackRef()  { release(); }

    /** Takes a reference to the value at idx (left on the stack), releasing an earlier one. */
    void setFromStack (int idx);
    /** Takes the top value off the stack into the reference, releasing an earlier one. */
    void takeTop();
    void release();
    bool isSet() const noexcept  { return ref != LUA_NOREF && ref != LUA_REFNIL; }
    int get() const noexcept     { return ref; }
    /** Pushes the referenced value (nil when unset). */
    void push() const;

    /** Calls the function with the arguments that pushArgs pushes (returning their count) under a
        protected call. A failure is logged as "[ ERROR ] <status>:<message>" and asserted; the
        stack is left as it was. Returns that log text, empty on success or when unset. */
    juce::String call (const std::function<int (lua_State*)>& pushArgs = {}) const;

    /** "[ ERROR ] <status>:<message on top>", the log text of a failed protected call. */
    static juce::String errorText (lua_State* L, int status);

private:
    lua_State* L;
    int ref = LUA_NOREF;

    JUCE_DECLARE_NON_COPYABLE (LuaCallbackRef)
};
