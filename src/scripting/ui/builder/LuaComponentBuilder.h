#pragma once

#include "scripting/binding/LuaClassBinder.h"

class ViewComponent;

/** The `qlbuilder` type: an action script builds its panel (a ViewComponent) and the panel's
    widgets with it, and registers the panel's prepare, begin and end functions and its Flexbox
    root. A builder makes at most one view; collecting the builder never deletes the view, which
    belongs to the component hierarchy it is put into (the workflow editor). */
class LuaComponentBuilder
{
public:
    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaComponentBuilder> luaMethods[];
    static LuaComponentBuilder* constructFromLua (lua_State* L, const char*& error);

    /** Installs the type in a state (the global table "qlbuilder" and the metatable of builder
        objects); the stack is left as it was. Panels that lay out with Flexbox need
        registerLuaFlexbox in the same state. */
    static void registerClass (lua_State* L);
    static int registerType (lua_State* L)  { registerClass (L); return 1; }

    /** Makes the type available in the state in which a workflow's action scripts run: it
        registers the type (again, when it was there already) and always returns true; it reads
        nothing from the stack and pushes nothing. */
    static bool open (lua_State* L);

    int createView (lua_State* L);
    int create (lua_State* L);
    int registerFunctions (lua_State* L);
    int registerFlexbox (lua_State* L);

    /** The view built so far (null until the first createView or create). */
    ViewComponent* view = nullptr;
};
