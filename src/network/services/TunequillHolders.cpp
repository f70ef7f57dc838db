/*
 * Creates a Lua state with the standard libraries and the common modules for each holder, and
 * counts the living holders.
 */
#include "network/services/TunequillHolders.h"

#include "scripting/services/LuaModules.h"

#include <lua.hpp>

#include <atomic>

namespace
{
std::atomic<int> liveTunequillHolders { 0 };
}

namespace TunequillHelpers
{
TunequillHolders::TunequillHolders() : state (luaL_newstate())
{
    ++liveTunequillHolders;
    // luaL_newstate returns null when memory runs out; getLuaState then gives null.
    if (state != nullptr)
    {
        luaL_openlibs (state);
        registerLuaModules (state);
    }
}

TunequillHolders::~TunequillHolders()
{
    --liveTunequillHolders;
}

void TunequillHolders::playlistDone() {}

int TunequillHolders::getNumLiveHolders()  { return liveTunequillHolders.load(); }
}
