#pragma once

#include "QLJuce.h"
#include "scripting/services/LuaClassBinder.h"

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

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaMemoryBlock>::registerClass (L); }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaMemoryBlock> luaMethods[];
    static LuaMemoryBlock* constructFromLua (lua_State* L, const char*& error);
};
