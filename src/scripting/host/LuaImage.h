#pragma once

#include "scripting/binding/LuaClassBinder.h"

#include <memory>

struct FIBITMAP;

/** The script type "qlimage": one picture (artwork) that a script loads from a file or from
    bytes, scales down to fit a box and hands back as JPEG bytes, Base64 text or a
    `qlmemoryblock`. Lua-owned; used only on the thread of its state. Without a loaded picture
    the size methods raise "invalid image" and the encoders give nil. */
class LuaImage
{
public:
    LuaImage() = default;
    virtual ~LuaImage() = default;

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaImage>::registerClass (L); }
    /** The common module set's registrar of this type. */
    static int registerType (lua_State* L)    { registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaImage> luaMethods[];
    static LuaImage* constructFromLua (lua_State* L, const char*& error);

    int loadFromFile (lua_State* L);
    int loadFromMemory (lua_State* L);
    int isValid (lua_State* L);
    int getWidth (lua_State* L);
    int getHeight (lua_State* L);
    int scale (lua_State* L);
    int getJPEG (lua_State* L);
    int getBase64JPG (lua_State* L);
    int getMemoryBlock (lua_State* L);

private:
    const char* loadFile (lua_State* L);
    bool pushJuceJPEG (lua_State* L, bool asBase64);
    bool pushFreeImageJPEG (lua_State* L);

    std::shared_ptr<FIBITMAP> bitmap;
};
