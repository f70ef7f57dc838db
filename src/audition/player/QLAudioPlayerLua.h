#pragma once

struct lua_State;
class QLAudioPlayer;

/** Registers the Lua class "QLAudioPlayer" (tolua++ style: one checked C function per method)
    in the state; 1 on success. */
int registerAudioPlayerLuaClass (lua_State* L);

/** Registers the class and stores the player as the global "QLAudioPlayer"; false when the
    registration failed. */
bool publishAudioPlayerInLua (lua_State* L, QLAudioPlayer* player);

/** Clears the global "QLAudioPlayer" when it still holds this player (a player that goes before
    the Lua state must not leave scripts a dangling object). */
void unpublishAudioPlayerInLua (lua_State* L, QLAudioPlayer* player);
