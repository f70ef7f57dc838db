/*
 * Lets Lua scripts drive the audition player through tolua++. A macro generates one C function per
 * script method; each checks its arguments, takes the player from stack slot 1, calls it and
 * returns the number of results it pushed. Publishing registers these functions as a class and
 * then puts the player in a global of the same name. Lua holds a bare pointer and never owns the
 * player, so the player has to be unpublished before it is deleted, while the Lua state is still
 * open.
 */
#include "audition/player/QLAudioPlayerLua.h"

#include "audition/player/QLAudioPlayer.h"

#include <lua.hpp>
#include <tolua++.h>

// The functions below follow the tolua++ pattern: check every argument (and that none follows),
// then call the player. Lua errors unwind by long jump, so no C++ object with a destructor is
// alive in these frames when tolua_error raises.
namespace
{
// tolua++ takes nil for any user type; a method called on nil is a wrong argument here.
bool qlLuaIsPlayer (lua_State* L, const char* type, tolua_Error* err)
{
    // This test has to come first, because tolua_isusertype would let nil through. The error
    // record is filled by hand here, since tolua_error builds its message from these three fields:
    // argument 1, not an array, and the expected type.
    if (lua_isnil (L, 1))
    {
        err->index = 1;
        err->array = 0;
        err->type = type;
        return false;
    }
    // The 0 says that the argument is not optional.
    return tolua_isusertype (L, 1, type, 0, err) != 0;
}

// The userdata stores an untyped pointer, so this cast is valid only because
// publishAudioPlayerInLua pushes a QLAudioPlayer pointer and not one to a base class, whose
// address could differ.
QLAudioPlayer* qlLuaSelf (lua_State* L)
{
    return static_cast<QLAudioPlayer*> (tolua_tousertype (L, 1, nullptr));
}

// The checks expression uses L and err by name and stops at the first failure, so err describes
// the first wrong argument. The "#f" prefix makes tolua_error add that argument's number and types
// to the message. It does not return, so self is read only after all checks have passed. The body
// must return how many values it pushed: 0 for a setter, 1 for a getter.
#define QL_LUA_PLAYER_METHOD(luaName, selfType, checks, body)                        \
    int qlLuaPlayer_##luaName (lua_State* L)                                          \
    {                                                                                 \
        tolua_Error err;                                                              \
        if (! qlLuaIsPlayer (L, selfType, &err) || ! (checks))                     \
        {                                                                             \
            tolua_error (L, "#ferror in function '" #luaName "'.", &err);             \
            return 0;                                                                 \
        }                                                                             \
        QLAudioPlayer* self = qlLuaSelf (L);                                          \
        if (self == nullptr)                                                          \
        {                                                                             \
            tolua_error (L, "invalid 'self' in function '" #luaName "'", nullptr);    \
            return 0;                                                                 \
        }                                                                             \
        body                                                                          \
    }

// Slot 1 is the player, so script arguments start at slot 2, and tolua_isnoobj on the slot after
// the last one rejects extra arguments. A third argument of 1 in tolua_isboolean makes a flag
// optional, and a missing flag reads as false: setPlayLimits (0.25, 0.75) leaves slot 4 empty and
// passes startNow as false. Numbers are narrowed to float without a range check here. The getters
// that name "const QLAudioPlayer" accept a const or a non-const player, and stop passes false for
// immediate.
QL_LUA_PLAYER_METHOD (setAuditionVolume, "QLAudioPlayer",
                      tolua_isnumber (L, 2, 0, &err) && tolua_isnoobj (L, 3, &err),
                      { self->setAuditionVolume ((float) tolua_tonumber (L, 2, 0)); return 0; })

QL_LUA_PLAYER_METHOD (setCurrentPlayPosition, "QLAudioPlayer",
                      tolua_isnumber (L, 2, 0, &err) && tolua_isboolean (L, 3, 1, &err) && tolua_isnoobj (L, 4, &err),
                      { self->setCurrentPlayPosition ((float) tolua_tonumber (L, 2, 0), tolua_toboolean (L, 3, 0) != 0); return 0; })

QL_LUA_PLAYER_METHOD (setPlayLimits, "QLAudioPlayer",
                      tolua_isnumber (L, 2, 0, &err) && tolua_isnumber (L, 3, 0, &err) && tolua_isboolean (L, 4, 1, &err)
                          && tolua_isnoobj (L, 5, &err),
                      { self->setPlayLimits ((float) tolua_tonumber (L, 2, 0), (float) tolua_tonumber (L, 3, 0),
                                             tolua_toboolean (L, 4, 0) != 0);
                        return 0; })

QL_LUA_PLAYER_METHOD (setMaxPlayableFrame, "QLAudioPlayer",
                      tolua_isnumber (L, 2, 0, &err) && tolua_isnoobj (L, 3, &err),
                      { self->setMaxPlayableFrame ((float) tolua_tonumber (L, 2, 0)); return 0; })

QL_LUA_PLAYER_METHOD (currentPlayPosition, "QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushnumber (L, (lua_Number) self->currentPlayPosition()); return 1; })

QL_LUA_PLAYER_METHOD (togglePlay, "QLAudioPlayer", tolua_isnoobj (L, 2, &err), { self->togglePlay(); return 0; })

QL_LUA_PLAYER_METHOD (getTotalTime, "const QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushnumber (L, (lua_Number) self->getTotalTime()); return 1; })

QL_LUA_PLAYER_METHOD (getRealTimePosition, "const QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushnumber (L, (lua_Number) self->getRealTimePosition()); return 1; })

QL_LUA_PLAYER_METHOD (play, "QLAudioPlayer", tolua_isnoobj (L, 2, &err), { self->play(); return 0; })

QL_LUA_PLAYER_METHOD (stop, "QLAudioPlayer", tolua_isnoobj (L, 2, &err), { self->stop (false); return 0; })

QL_LUA_PLAYER_METHOD (closeFiles, "QLAudioPlayer", tolua_isnoobj (L, 2, &err), { self->closeFiles(); return 0; })

QL_LUA_PLAYER_METHOD (hasFileReadyToPlay, "QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushboolean (L, self->hasFileReadyToPlay() ? 1 : 0); return 1; })

QL_LUA_PLAYER_METHOD (isPlaying, "QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushboolean (L, self->isPlaying() ? 1 : 0); return 1; })

QL_LUA_PLAYER_METHOD (isFinishedPlaying, "QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushboolean (L, self->isFinishedPlaying() ? 1 : 0); return 1; })

QL_LUA_PLAYER_METHOD (setPitch, "QLAudioPlayer",
                      tolua_isnumber (L, 2, 0, &err) && tolua_isnoobj (L, 3, &err),
                      { self->setPitch ((float) tolua_tonumber (L, 2, 0)); return 0; })

QL_LUA_PLAYER_METHOD (getPitch, "const QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushnumber (L, (lua_Number) self->getPitch()); return 1; })

QL_LUA_PLAYER_METHOD (getAuditionedTime, "const QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushnumber (L, (lua_Number) self->getAuditionedTime()); return 1; })

QL_LUA_PLAYER_METHOD (currentPeakLevel, "QLAudioPlayer", tolua_isnoobj (L, 2, &err),
                      { tolua_pushnumber (L, (lua_Number) self->currentPeakLevel()); return 1; })

#undef QL_LUA_PLAYER_METHOD
}

// The order matters: tolua_open prepares the registry tables, tolua_usertype creates the
// metatables, and only then can the class be declared and filled. Calling this again on the same
// state is allowed, as tolua_open does its setup once.
int registerAudioPlayerLuaClass (lua_State* L)
{
    tolua_open (L);
    tolua_usertype (L, "QLAudioPlayer");
    // A null name stands for the global table, so the class is declared as a global.
    tolua_module (L, nullptr, 0);
    tolua_beginmodule (L, nullptr);
    // The null last argument means no collector: when Lua collects the userdata, the player itself
    // is not deleted.
    tolua_cclass (L, "QLAudioPlayer", "QLAudioPlayer", "", nullptr);
    tolua_beginmodule (L, "QLAudioPlayer");
    // A function made by the macro stays invisible to scripts until it is listed here, so a new
    // method needs both.
    tolua_function (L, "setAuditionVolume", qlLuaPlayer_setAuditionVolume);
    tolua_function (L, "setCurrentPlayPosition", qlLuaPlayer_setCurrentPlayPosition);
    tolua_function (L, "setPlayLimits", qlLuaPlayer_setPlayLimits);
    tolua_function (L, "setMaxPlayableFrame", qlLuaPlayer_setMaxPlayableFrame);
    tolua_function (L, "currentPlayPosition", qlLuaPlayer_currentPlayPosition);
    tolua_function (L, "togglePlay", qlLuaPlayer_togglePlay);
    tolua_function (L, "getTotalTime", qlLuaPlayer_getTotalTime);
    tolua_function (L, "getRealTimePosition", qlLuaPlayer_getRealTimePosition);
    tolua_function (L, "play", qlLuaPlayer_play);
    tolua_function (L, "stop", qlLuaPlayer_stop);
    tolua_function (L, "closeFiles", qlLuaPlayer_closeFiles);
    tolua_function (L, "hasFileReadyToPlay", qlLuaPlayer_hasFileReadyToPlay);
    tolua_function (L, "isPlaying", qlLuaPlayer_isPlaying);
    tolua_function (L, "isFinishedPlaying", qlLuaPlayer_isFinishedPlaying);
    tolua_function (L, "setPitch", qlLuaPlayer_setPitch);
    tolua_function (L, "getPitch", qlLuaPlayer_getPitch);
    tolua_function (L, "getAuditionedTime", qlLuaPlayer_getAuditionedTime);
    tolua_function (L, "currentPeakLevel", qlLuaPlayer_currentPeakLevel);
    // One call for each tolua_beginmodule, inner module first, which leaves the Lua stack as it
    // was found.
    tolua_endmodule (L);
    tolua_endmodule (L);
    return 1;
}

// Publishing another player in the same state replaces the one in the global.
bool publishAudioPlayerInLua (lua_State* L, QLAudioPlayer* player)
{
    // Registration comes before the push, because tolua_pushusertype looks up the metatable by its
    // type name.
    if (L == nullptr || registerAudioPlayerLuaClass (L) != 1)
        return false;
    tolua_pushusertype (L, player, "QLAudioPlayer");
    // This replaces the class table that registration stored under the same name. Method calls on
    // the player still work, since they go through its metatable, which the registry keeps.
    lua_setglobal (L, "QLAudioPlayer");
    return true;
}

// Does nothing for a null state, or when the global has since been given to another player or
// overwritten by a script.
void unpublishAudioPlayerInLua (lua_State* L, QLAudioPlayer* player)
{
    if (L == nullptr)
        return;
    lua_getglobal (L, "QLAudioPlayer");
    // A script can assign anything to the global, so the value must be userdata before its stored
    // pointer is compared.
    const bool ours = lua_isuserdata (L, -1) && tolua_tousertype (L, -1, nullptr) == player;
    // Popped on both paths, so the stack stays balanced whether or not the global is ours.
    lua_pop (L, 1);
    if (ours)
    {
        lua_pushnil (L);
        lua_setglobal (L, "QLAudioPlayer");
    }
}
