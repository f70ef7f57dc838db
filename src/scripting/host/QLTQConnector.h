#pragma once

#include "QLJuce.h"

struct lua_State;

/** Prepares the Lua state of a music-catalogue connection: the catalogue holder's state gets the
    table `TQHolder` (its `_proxy` userdata, metatable "tqmt", owns the holder) and, once per
    state, the table `QLDaemonConnector` with the connector's functions. The application
    controller calls it from its catalogue command, keeps the state and closes it, which deletes
    the holder. Message thread only. */
class QLTQConnector
{
public:
    /** The prepared state, or null (the state closed again) when the connection did not start,
        for example because the catalogue script is missing. */
    static lua_State* create (juce::ValueTree preferences);
};
