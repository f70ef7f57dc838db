#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlmemoryblock": one byte block. Made by scripts (optionally from one
    string's bytes) and by the program, for example for binary record values pushed to Lua. */
class LuaMemoryBlock
{
public:
    LuaMemoryBlock() = default;
    LuaMemoryBlock (const void* bytes, size_t numBytes) : block (bytes, numBytes) {}
    explicit LuaMemoryBlock (const juce::MemoryBlock& other) : block (other) {}
    virtual ~LuaMemoryBlock() = default;

    juce::MemoryBlock block;

    /** Script methods: the byte count, the bytes as one string, JUCE's base-64 form ("<count>."
        then six-bit groups) and its inverse, which answers false for text without the full stop. */
    int getSize (lua_State* L);
    int getData (lua_State* L);
    int getBase64 (lua_State* L);
    int fromBase64 (lua_State* L);

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaMemoryBlock>::registerClass (L); }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaMemoryBlock> luaMethods[];
    static LuaMemoryBlock* constructFromLua (lua_State* L, const char*& error);
};
