#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

/** The script type "qlfilechooser": the open, folder and save dialogs through the program's
    chooser presenter (modal, on the message thread), keeping the last dialog's results. Made
    without arguments it holds no chooser and every method raises "invalid filechooser".
    Lua-owned. */
class LuaFileChooser
{
public:
    struct Settings
    {
        juce::String title;
        juce::File initialLocation;
        juce::String patterns;
    };

    LuaFileChooser() = default;
    virtual ~LuaFileChooser() = default;

    std::shared_ptr<Settings> chooser;
    juce::Array<juce::File> results;

    /** One existing file, or with one truthy argument a folder; true when the user chose. */
    int open (lua_State* L);
    int openMultiple (lua_State* L);
    /** A save dialog that warns before overwriting. */
    int save (lua_State* L);
    int getResult (lua_State* L);
    int getResults (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaFileChooser>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaFileChooser> luaMethods[];
    static LuaFileChooser* constructFromLua (lua_State* L, const char*& error);

private:
    bool run (int mode, bool multiple);
};
