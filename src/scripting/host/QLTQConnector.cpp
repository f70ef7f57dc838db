/*
 * Readies a catalogue holder's Lua state by storing the native objects in userdata and publishing
 * two global tables that reach them. create makes the holder, hands its ownership to a proxy
 * userdata inside the holder's own state, installs the connector functions and then starts the
 * connection. The functions get their native object through a closure upvalue, so they do not
 * depend on globals a script could overwrite. From the hand-over on, closing the state is the way
 * to free the holder; deleting it directly as well would free it twice.
 */
#include "scripting/host/QLTQConnector.h"

#include "controller/delegates/QLPlaylistSpotting.h"
#include "network/catalogue/QLDaemonConnector.h"
#include "network/catalogue/TQErrorMessage.h"
#include "network/catalogue/TunequillHolders.h"

#include <lua.hpp>

#include <new>

namespace
{
// Registry names of the two metatables. The first is also the type check that processPlaylist
// makes on the proxy.
const char* const holderMeta = "tqmt";
const char* const treeMeta = "ql.tq.tree";

int holderGc (lua_State* L)
{
    auto** slot = static_cast<TunequillHelpers::TunequillHolders**> (lua_touserdata (L, 1));
    if (slot != nullptr)
    {
        // The slot is cleared after the delete, so running the finaliser again deletes null, which
        // does nothing.
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

int treeGc (lua_State* L)
{
    auto** slot = static_cast<juce::ValueTree**> (lua_touserdata (L, 1));
    if (slot != nullptr)
    {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

// processPlaylist (..., playlist): the last argument is a full userdata holding a QLSpotPlaylist*.
int processPlaylist (lua_State* L)
{
    // Upvalue 1 is the holder table. luaL_checkudata raises a Lua error if its _proxy field no
    // longer holds a userdata of this type.
    lua_getfield (L, lua_upvalueindex (1), "_proxy");
    auto** holder = static_cast<TunequillHelpers::TunequillHolders**> (luaL_checkudata (L, -1, holderMeta));
    // Popped before the arguments are counted, or the proxy would pass for the last one. The table
    // still refers to it, so it is not collected.
    lua_pop (L, 1);
    jassert (holder != nullptr && *holder != nullptr);

    const int n = lua_gettop (L);
    auto** playlist = n >= 1 && lua_type (L, n) == LUA_TUSERDATA ? static_cast<QLSpotPlaylist**> (lua_touserdata (L, n)) : nullptr;
    if (playlist != nullptr && *playlist != nullptr)
        if (auto* target = QLPlaylistSpotting::installed())
            target->addPlaylistToSpotList (**playlist);

    // Reported even when no playlist was added, so the holder's count of finished playlists does
    // not depend on the argument or on an installed target.
    if (holder != nullptr && *holder != nullptr)
        (*holder)->playlistDone();
    return 0;
}

void setClosure (lua_State* L, int table, const char* name, lua_CFunction f, int upvalue)
{
    // Both indices must be absolute: pushing the upvalue moves the top, and a negative table index
    // would then point at another value.
    lua_pushvalue (L, upvalue);
    lua_pushcclosure (L, f, 1);
    lua_setfield (L, table, name);
}

void setFunction (lua_State* L, int table, const char* name, lua_CFunction f)
{
    lua_pushcfunction (L, f);
    lua_setfield (L, table, name);
}

void installDaemonConnector (lua_State* L, int holderTable, const juce::ValueTree& preferences)
{
    // A state that already has the table keeps it, and nothing is left on the stack.
    lua_getglobal (L, "QLDaemonConnector");
    const bool present = ! lua_isnil (L, -1);
    lua_pop (L, 1);
    if (present)
        return;

    lua_newtable (L);
    const int table = lua_gettop (L);
    *static_cast<QLDaemonConnector**> (lua_newuserdata (L, sizeof (QLDaemonConnector*))) = QLDaemonConnector::getInstance();
    const int connector = lua_gettop (L);

    // saveLogin keeps its own handle on the tree for as long as the state lives.
    auto** tree = static_cast<juce::ValueTree**> (lua_newuserdata (L, sizeof (juce::ValueTree*)));
    *tree = nullptr;
    // Pushes the metatable whether it is new or already registered; the finaliser is set just the
    // first time.
    if (luaL_newmetatable (L, treeMeta) != 0)
    {
        lua_pushcfunction (L, treeGc);
        lua_setfield (L, -2, "__gc");
    }
    // The slot holds null until its finaliser is attached, so a collection before the tree exists
    // has nothing to delete. The copied ValueTree refers to the same data as the caller's.
    lua_setmetatable (L, -2);
    *tree = new juce::ValueTree (preferences);
    const int treeValue = lua_gettop (L);

    // The last argument picks the upvalue: the connector for service calls, the tree for saveLogin
    // and the holder table for playlist and track functions. Those set with setFunction get none.
    setClosure (L, table, "setUseEncryption", QLDaemonConnector::setUseEncryption, connector);
    setClosure (L, table, "setServiceURL", QLDaemonConnector::setServiceURL, connector);
    setClosure (L, table, "getResource", QLDaemonConnector::getResource, connector);
    setClosure (L, table, "getResourceData", QLDaemonConnector::getResourceData, connector);
    setClosure (L, table, "downloadResource", QLDaemonConnector::downloadResource, connector);
    setFunction (L, table, "tunequillLogin", QLDaemonConnector::tunequillLogin);
    setClosure (L, table, "saveLogin", QLDaemonConnector::saveLogin, treeValue);
    setClosure (L, table, "startPlaylist", QLDaemonConnector::startPlaylist, holderTable);
    setClosure (L, table, "setPlaylistProgress", QLDaemonConnector::setPlaylistProgress, holderTable);
    setClosure (L, table, "processPlaylist", processPlaylist, holderTable);
    setFunction (L, table, "parseJSON", QLDaemonConnector::parseJSON);
    setClosure (L, table, "showPlaylists", QLDaemonConnector::showPlaylists, holderTable);
    setClosure (L, table, "showTracks", QLDaemonConnector::showTracks, holderTable);
    lua_pushvalue (L, connector);
    lua_setfield (L, table, "__userdata");

    // Takes the connector and tree userdata off the stack; the closures keep them alive.
    lua_settop (L, table);
    lua_setglobal (L, "QLDaemonConnector");
}
}

lua_State* QLTQConnector::create (juce::ValueTree preferences)
{
    auto* holder = new TunequillHelpers::TunequillHolders();
    lua_State* L = holder->getLuaState();
    if (L == nullptr)
    {
        // No state means no proxy to own the holder yet, so it is deleted directly.
        delete holder;
        return nullptr;
    }

    lua_newtable (L);
    const int holderTable = lua_gettop (L);
    auto** slot = static_cast<TunequillHelpers::TunequillHolders**> (lua_newuserdata (L, sizeof (void*)));
    *slot = holder;
    if (luaL_newmetatable (L, holderMeta) != 0)
    {
        lua_pushcfunction (L, holderGc);
        lua_setfield (L, -2, "__gc");
    }
    lua_setmetatable (L, -2);
    lua_setfield (L, holderTable, "_proxy");
    // lua_setglobal pops its value, so a copy is published and the original keeps its index for
    // the next call.
    lua_pushvalue (L, holderTable);
    lua_setglobal (L, "TQHolder");

    installDaemonConnector (L, holderTable, preferences);
    // The caller gets the state with an empty stack, and so does the start-up call below.
    lua_settop (L, 0);

    if (! TQErrorMessage::show (L, preferences))
    {
        lua_close (L);   // collects the proxy, which deletes the holder
        return nullptr;
    }
    return L;
}
