#pragma once

#include "scripting/binding/LuaClassBinder.h"

#include <memory>

class QLFileConversion;

/** The script type "qlfileconverter": drives the program's conversion engine from a script, one
    file at a time: setup (source, destination folder, optional record), start (blocking, with an
    optional progress function), isTransferPathValid and abort. Lua-owned; used on the thread of
    its state while the engine runs on its own. */
class LuaFileConverter
{
public:
    LuaFileConverter (bool flag, const juce::ValueTree& preferences);
    virtual ~LuaFileConverter();

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaFileConverter>::registerClass (L); }
    static int registerType (lua_State* L)    { registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaFileConverter> luaMethods[];
    static LuaFileConverter* constructFromLua (lua_State* L, const char*& error);

    int setup (lua_State* L);
    int start (lua_State* L);
    int isTransferPathValid (lua_State* L);
    int abort (lua_State* L);

private:
    const char* runSetup (lua_State* L);

    juce::ValueTree preferences;
    std::shared_ptr<QLFileConversion> engine;
};
