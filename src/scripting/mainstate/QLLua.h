#pragma once

#include "QLJuce.h"

struct lua_State;

/** The long-lived Lua state of the message thread, with the standard libraries, the common
    modules and `qlprint`; start-up adds its search paths and `qlsystem` (configureLuaState).
    Created on first use of getInstance (under the JUCE singleton lock) and deleted at
    shut-down, which closes the state. Only the message thread uses it: it has no lock. */
class QLLua : public juce::DeletedAtShutdown
{
public:
    QLLua();
    ~QLLua() override;

    lua_State* getLuaState() const noexcept { return state; }

    /** Runs a chunk in the main state: 0 on success (its results stay on the stack), 1 on
        failure, after which lastError holds "[ ERROR ]1:", the Lua message, "\n->" and the chunk. */
    int runString (const char* chunk);

    juce::String lastError;

    JUCE_DECLARE_SINGLETON (QLLua, false)

private:
    lua_State* state = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLLua)
};

/** Runs the text as a Lua chunk in the given state, which the calling thread owns. 0 on success
    (the chunk's results stay on the stack); on failure logs "[ ERROR ]1:" and the Lua message,
    logs an assertion, shows the message titled "Lua Execution Error" when called on the message
    thread, pops the message and returns 1. Never throws. */
int runLuaString (lua_State* state, const char* chunk);
