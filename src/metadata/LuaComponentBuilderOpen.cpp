#include "scripting/ui/LuaComponentBuilder.h"

#include <lua.hpp>

// The workflow automator prepares its scripts' state through a list of openers that each answer
// whether their module is in place; the builder's registration cannot fail short of a Lua error
// (which reaches the caller as such), and registering a second time only replaces the global
// table and the metatable's entries with equal ones, so the answer is always yes.
bool LuaComponentBuilder::open (lua_State* L)
{
    registerClass (L);
    return true;
}
