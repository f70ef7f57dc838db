#pragma once

#include "QLJuce.h"

struct lua_State;

namespace TunequillHelpers
{
/** The holder of one music-catalogue connection: it makes the Lua state of the connection, with
    the common module set, in which the catalogue script runs. The state does not belong to the
    holder: the state's "tqmt" proxy owns the holder, so whoever closes the state deletes it.
    Made and used on the message thread. The connection's window and the playlist views are the
    network subsystem's still to come; until then a finished playlist only closes nothing. */
class TunequillHolders
{
public:
    TunequillHolders();
    virtual ~TunequillHolders();

    lua_State* getLuaState() const noexcept  { return state; }

    /** The script has handed a playlist on: the progress view, when one is shown, closes. */
    virtual void playlistDone();

    /** How many holders exist (tests check that closing a state deletes its holder). */
    static int getNumLiveHolders();

private:
    lua_State* state = nullptr;
    JUCE_DECLARE_NON_COPYABLE (TunequillHolders)
};
}
