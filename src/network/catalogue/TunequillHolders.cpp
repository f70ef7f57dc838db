#include "network/catalogue/TunequillHolders.h"
#include "scripting/modules/LuaSearchPaths.h"

#include "scripting/modules/LuaModules.h"

#include <lua.hpp>

#include <atomic>

namespace
{
std::atomic<int> liveTunequillHolders { 0 };

TunequillHelpers::TunequillHolders::ViewsFactory& viewsFactory()
{
    static TunequillHelpers::TunequillHolders::ViewsFactory factory;
    return factory;
}
}

namespace TunequillHelpers
{
void TunequillHolders::setViewsFactory (ViewsFactory factory)  { viewsFactory() = std::move (factory); }

TunequillHolders::TunequillHolders() : state (luaL_newstate())
{
    ++liveTunequillHolders;
    if (state != nullptr)
    {
        openLuaLibraries (state);
        registerLuaModules (state);
    }
    if (viewsFactory())
        views = viewsFactory() (*this);
}

TunequillHolders::~TunequillHolders()
{
    views.reset();
    --liveTunequillHolders;
}

void TunequillHolders::showProgress (const PlaylistImport& import, int onShownReference)
{
    progress = 0.0;
    hasProgress = true;
    if (views != nullptr)
        views->showProgress (import, state, onShownReference);
    else if (state != nullptr && onShownReference != LUA_NOREF)
        luaL_unref (state, LUA_REGISTRYINDEX, onShownReference);
}

void TunequillHolders::setProgress (double fraction)
{
    if (! hasProgress)
        return;
    progress = fraction;
    if (views != nullptr)
        views->setProgress (fraction);
}

void TunequillHolders::showPlaylists (lua_State* L, int itemIndex)
{
    if (views != nullptr)
        views->showPlaylists (L, itemIndex);
}

void TunequillHolders::showTracks (lua_State* L, int treeIndex)
{
    if (views != nullptr)
        views->showTracks (L, treeIndex);
}

void TunequillHolders::playlistDone()
{
    if (views != nullptr)
        views->finishProgress();
}

int TunequillHolders::getNumLiveHolders()  { return liveTunequillHolders.load(); }
}
