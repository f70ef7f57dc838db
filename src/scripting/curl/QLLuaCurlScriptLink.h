#pragma once

#include "QLJuce.h"

#include <atomic>

struct lua_State;

/**
    The tie between one HTTP request and the script state that made it: the state and a registry
    reference to the script's request table. The request owns it; every notification posted to
    the message thread (load, error, headers, progress) holds a counted reference to it rather
    than to the request, so a notification can outlive both the request and the state safely.

    The state's side cuts the tie when the request's proxy userdata is collected, which Lua also
    does for every userdata when the state is closed: from then on the link is detached and each
    late notification does nothing. Dispatching and detaching take the same lock, so a state is
    never closed while a handler runs in it on another thread.
*/
class QLLuaCurlScriptLink : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLLuaCurlScriptLink>;

    explicit QLLuaCurlScriptLink (lua_State* state) : L (state) {}

    /** Whether the state is still there to receive notifications (any thread). */
    bool isAttached() const noexcept  { return L.load() != nullptr; }

    /** Keeps the table on top of the state's stack reachable through the registry until the load
        or error handler has run, replacing a reference kept earlier; pops the table. Called on
        the state's thread. */
    void keepTable (lua_State* caller);

    /** Calls the named handler of the request table with the table (and, when fractions is not
        null, the download and upload fractions) in protected mode; an error raised in it is
        discarded, as is a missing handler. releaseTable lets the table go afterwards (load and
        error). Leaves the state's stack as it found it. Call it on the thread that may use the
        state (the message thread, as the request posts it). */
    void dispatch (const char* handler, bool releaseTable, const double* fractions = nullptr);

    /** Forgets the state: called from the state's side when the proxy goes. */
    void detach();

private:
    juce::CriticalSection lock;
    std::atomic<lua_State*> L;
    int tableRef = -2;   // LUA_NOREF

    JUCE_DECLARE_NON_COPYABLE (QLLuaCurlScriptLink)
};
