/*
 * Binds HTTP requests to Lua. createHTTPClient makes a request, puts a counted pointer to it in a
 * proxy userdata and returns a table whose methods carry that proxy as their upvalue. Methods
 * change or start the request, while reads of fields the table lacks go through __index to the
 * request's live values. Collecting the proxy detaches the script link and gives up the reference,
 * after which the methods raise an error. registerLuaCurlNetwork must run first, because it
 * creates the two metatables and stores the state that handlers run in.
 */
#include "scripting/curl/LuaCurlNetwork.h"

#include "QLJuce.h"
#include "scripting/curl/QLLuaCurl.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/stdlib/files/LuaFileWriter.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

#include <cstring>

// Lua errors unwind by longjmp: every function here raises only from a frame that holds no C++
// object with a destructor (work that needs one happens in an inner scope).

namespace
{
const char* const curlProxyMeta = "curlRequest";
const char* const curlRequestMeta = "curlhttpRequest";
const char* const curlStateKey = "curlnetwork.state";
const char* const curlParameterError = "Invalid parameters";

// The proxy is found through the closure's upvalue and not through the table passed as first
// argument, so a method works on the request it was created for. An empty slot means that the
// proxy was collected.
QLLuaCurl* curlRequestOf (lua_State* L)
{
    auto** slot = static_cast<QLLuaCurl**> (lua_touserdata (L, lua_upvalueindex (1)));
    if (slot == nullptr || *slot == nullptr)
    {
        raiseLuaError (L, "unable to get proxy object");
        return nullptr;
    }
    return *slot;
}

// The request behind a proxy userdata at the index; null for any other value.
QLLuaCurl** curlProxyAt (lua_State* L, int index)
{
    auto* data = lua_touserdata (L, index);
    if (data == nullptr || ! lua_getmetatable (L, index))
        return nullptr;
    // Comparing metatables by identity keeps a foreign userdata from being read as a request
    // pointer. Both metatables are popped again, so the stack is left as it was.
    luaL_getmetatable (L, curlProxyMeta);
    const bool isProxy = lua_rawequal (L, -1, -2) != 0;
    lua_pop (L, 2);
    return isProxy ? static_cast<QLLuaCurl**> (data) : nullptr;
}

// For request:open ("GET", address) the stack holds three values, so this gives 2.
int curlArguments (lua_State* L)  { return lua_gettop (L) - 1; }   // after the request table

int curlOpen (lua_State* L)
{
    auto* request = curlRequestOf (L);
    const int n = curlArguments (L);
    const char* method = "GET";
    const char* address = "";

    // Two arguments are method and address; a single one must be a table with the keys url and
    // method. Any other count keeps the defaults set above.
    if (n == 2)
    {
        if (lua_isstring (L, 2))
            method = lua_tostring (L, 2);
        if (lua_isstring (L, 3))
            address = lua_tostring (L, 3);
    }
    else if (n == 1)
    {
        if (! lua_istable (L, 2))
            return raiseLuaError (L, "Invalid parameters, send an table");

        lua_pushnil (L);
        while (lua_next (L, 2) != 0)
        {
            // The key's type is tested first because lua_tostring would turn a numeric key into a
            // string in place, which confuses the next lua_next.
            const char* key = lua_type (L, -2) == LUA_TSTRING ? lua_tostring (L, -2) : nullptr;
            if (key != nullptr && std::strcmp (key, "url") == 0)
                address = lua_isstring (L, -1) ? lua_tostring (L, -1) : "";
            else if (key != nullptr && std::strcmp (key, "method") == 0)
                method = lua_isstring (L, -1) ? lua_tostring (L, -1) : "GET";
            else
                return raiseLuaError (L, "invalid key");
            lua_pop (L, 1);
        }
    }

    {
        // The strings stay alive in the table or on the stack until this call returns.
        const auto methodText = QLUTF8Text::toString (method);
        // open comes first because it resets the handle and would wipe a method set earlier. The
        // comparison with POST ignores case but the one with GET does not, so "post" sets both
        // options and "get" is sent as a custom method.
        request->open (QLUTF8Text::toString (address));
        if (methodText.equalsIgnoreCase ("POST"))
            request->setPlainPost();
        if (methodText != "GET")
            request->setMethod (methodText);
    }
    return 0;
}

int curlSend (lua_State* L)
{
    auto* request = curlRequestOf (L);
    const int n = curlArguments (L);
    if (n > 1)
        return raiseLuaError (L, curlParameterError);

    // The link needs the request table before start, because a synchronous transfer calls the
    // handlers before start returns.
    if (auto* link = request->getScriptLink())
    {
        lua_pushvalue (L, 1);
        link->keepTable (L);
    }

    if (n == 1 && lua_type (L, 2) == LUA_TSTRING)
    {
        // The length comes from Lua, so a body may contain zero bytes. It is added to whatever the
        // request has gathered since its last open.
        size_t length = 0;
        const char* body = lua_tolstring (L, 2, &length);
        request->appendPostData (body, length);
    }
    else if (n == 1 && lua_istable (L, 2))
    {
        jassertfalse;   // a table is no body: ignored
    }

    request->start();
    return 0;
}

int curlSetTimeout (lua_State* L)
{
    auto* request = curlRequestOf (L);
    if (curlArguments (L) != 1 || lua_type (L, 2) != LUA_TNUMBER)
        return raiseLuaError (L, curlParameterError);
    // Whole seconds for connecting only: 2.9 becomes 2. The limit for the whole transfer stays as
    // open set it.
    request->setConnectTimeout ((int) lua_tonumber (L, 2));
    return 0;
}

int curlSetRequestHeader (lua_State* L)
{
    auto* request = curlRequestOf (L);
    // lua_isstring also accepts numbers, so a header value of 5 is sent as the text "5".
    if (curlArguments (L) != 2 || ! lua_isstring (L, 2) || ! lua_isstring (L, 3))
        return raiseLuaError (L, curlParameterError);
    request->setRequestHeader (QLUTF8Text::toString (lua_tostring (L, 2)), QLUTF8Text::toString (lua_tostring (L, 3)));
    return 0;
}

int curlSetCookie (lua_State* L)
{
    auto* request = curlRequestOf (L);
    if (curlArguments (L) != 1 || ! lua_isstring (L, 2))
        return raiseLuaError (L, curlParameterError);
    request->setCookie (QLUTF8Text::toString (lua_tostring (L, 2)));
    return 0;
}

int curlSetUploadFile (lua_State* L)
{
    auto* request = curlRequestOf (L);
    if (curlArguments (L) != 2 || lua_type (L, 2) != LUA_TSTRING || lua_type (L, 3) != LUA_TSTRING)
        return raiseLuaError (L, curlParameterError);

    // The flag carries the outcome out of the inner scope, so the error is raised after the path
    // string is destroyed; a longjmp from inside would skip its destructor.
    bool added = false;
    {
        const auto path = QLUTF8Text::toString (lua_tostring (L, 3));
        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        {
            request->addFormFile (QLUTF8Text::toString (lua_tostring (L, 2)), juce::File (path));
            added = true;
        }
    }
    if (! added)
        return raiseLuaError (L, "invalid source file");
    return 0;
}

int curlSetAsynchronous (lua_State* L)
{
    auto* request = curlRequestOf (L);
    // Just true and false pass; nil or 0 raises an error instead of being read as a truth value.
    if (curlArguments (L) != 1 || ! lua_isboolean (L, 2))
        return raiseLuaError (L, curlParameterError);
    request->setAsynchronous (lua_toboolean (L, 2) != 0);
    return 0;
}

int curlSetProgress (lua_State* L)
{
    auto* request = curlRequestOf (L);
    if (curlArguments (L) != 1 || ! lua_isboolean (L, 2))
        return raiseLuaError (L, curlParameterError);
    request->setScriptProgress (lua_toboolean (L, 2) != 0);
    return 0;
}

int curlWaitForResponse (lua_State* L)
{
    // On the message thread this keeps the message loop running, so the script's handlers can be
    // called while the script is still inside this call.
    curlRequestOf (L)->waitForResponse();
    return 0;
}

int curlSetOutputStream (lua_State* L)
{
    curlRequestOf (L);
    // Checked for the script's sake; the body still comes as responseData.
    LuaClassBinder<LuaFileWriter>::check (L, 2);
    return 0;
}

const luaL_Reg curlRequestMethods[] = {
    { "open",             curlOpen },
    { "send",             curlSend },
    { "setTimeout",       curlSetTimeout },
    { "setRequestHeader", curlSetRequestHeader },
    { "setCookie",        curlSetCookie },
    { "setUploadFile",    curlSetUploadFile },
    { "setAsynchronous",  curlSetAsynchronous },
    { "setProgress",      curlSetProgress },
    { "waitForResponse",  curlWaitForResponse },
    { "setOutputStream",  curlSetOutputStream },
    { nullptr,            nullptr },
};

// Empty text becomes nil, so a script can test for a missing value with a plain if.
void curlPushText (lua_State* L, const juce::String& text)
{
    if (text.isEmpty())
        lua_pushnil (L);
    else
        lua_pushstring (L, text.toRawUTF8());
}

// __index of a request table: the live properties of its request.
int curlRequestProperty (lua_State* L)
{
    // The raw read matters: an ordinary one would call this function again when the field is
    // missing, without end.
    lua_pushstring (L, "_curlproxy");
    lua_rawget (L, 1);
    auto** slot = curlProxyAt (L, -1);
    if (slot == nullptr || *slot == nullptr)
        return raiseLuaError (L, "unable to get proxy object");
    lua_pop (L, 1);

    auto* request = *slot;
    const char* key = lua_type (L, 2) == LUA_TSTRING ? lua_tostring (L, 2) : "";
    auto is = [key] (const char* name) { return std::strcmp (key, name) == 0; };

    if (is ("status"))
    {
        lua_pushnumber (L, request->getResponseCode());
    }
    else if (is ("responseText") || is ("responseData"))
    {
        // The lock spans both the size and the copy, since the transfer thread may write to the
        // block or replace it in between.
        const juce::ScopedLock dl (request->getDataLock());
        const auto size = request->getResponseSize();
        if (size == 0)
            lua_pushnil (L);
        else
            lua_pushlstring (L, static_cast<const char*> (request->getResponseData()), size);
    }
    else if (is ("responseHeaders"))
    {
        // A new table for each read; changing it does not affect the request.
        lua_newtable (L);
        for (const auto& [name, value] : request->getResponseHeaders())
        {
            lua_pushstring (L, value.toRawUTF8());
            lua_setfield (L, -2, name.toRawUTF8());
        }
    }
    else if (is ("location"))
    {
        curlPushText (L, request->getEffectiveURL());
    }
    else if (is ("totalTime"))      lua_pushnumber (L, request->getTotalTime());
    else if (is ("isRunning"))      lua_pushboolean (L, request->isThreadRunning() ? 1 : 0);
    else if (is ("downloadSize"))   lua_pushnumber (L, request->getDownloadSize());
    else if (is ("uploadSize"))     lua_pushnumber (L, request->getUploadSize());
    else if (is ("headerSize"))     lua_pushnumber (L, request->getHeaderSize());
    else if (is ("contentLength"))  lua_pushnumber (L, request->getAnnouncedLength());
    else if (is ("contentType"))    curlPushText (L, request->getContentType());
    else                            lua_pushnil (L);
    return 1;
}

// __gc of the proxy userdata, also run for every request when the state closes: the request
// forgets the state first, so nothing it still has in flight can reach the state again.
int curlCollectProxy (lua_State* L)
{
    auto** slot = static_cast<QLLuaCurl**> (lua_touserdata (L, 1));
    if (slot == nullptr || *slot == nullptr)
        return 0;
    // Clearing the slot makes later method calls raise an error instead of reaching a released
    // request, and makes a second run of this function return early.
    auto* request = *slot;
    *slot = nullptr;
    if (auto* link = request->getScriptLink())
        link->detach();
    request->decReferenceCount();
    return 0;
}

int curlCreateHTTPClient (lua_State* L)
{
    // Drops the arguments so that the proxy lands at index 1 and the request table at index 2, as
    // the code below expects.
    lua_settop (L, 0);

    // Handlers run in the state's main thread, never in the coroutine that made the request.
    lua_getfield (L, LUA_REGISTRYINDEX, curlStateKey);
    auto* owner = lua_islightuserdata (L, -1) ? static_cast<lua_State*> (lua_touserdata (L, -1)) : L;
    lua_pop (L, 1);

    auto** slot = static_cast<QLLuaCurl**> (lua_newuserdata (L, sizeof (QLLuaCurl*)));
    *slot = nullptr;
    // The metatable is attached while the slot is still null. If a later step raises, collection
    // finds either null or a complete request.
    luaL_getmetatable (L, curlProxyMeta);
    lua_setmetatable (L, -2);
    {
        auto* request = new QLLuaCurl (owner);
        // This reference belongs to the proxy; curlCollectProxy gives it back.
        request->incReferenceCount();
        *slot = request;
    }

    lua_newtable (L);
    for (const auto* method = curlRequestMethods; method->name != nullptr; ++method)
    {
        // Each method closes over the proxy, which therefore stays alive as long as a script keeps
        // any one of the methods.
        lua_pushvalue (L, 1);
        lua_pushcclosure (L, method->func, 1);
        lua_setfield (L, 2, method->name);
    }
    // The same proxy is stored as a field too, because curlRequestProperty receives the table and
    // has no upvalue.
    lua_pushvalue (L, 1);
    lua_setfield (L, 2, "_curlproxy");
    luaL_getmetatable (L, curlRequestMeta);
    lua_setmetatable (L, 2);
    return 1;
}
}

int registerLuaCurlNetwork (lua_State* L)
{
    // The state passed here is the one requests are later bound to, even when a coroutine creates
    // them, so this should be called with the main thread of the state.
    lua_pushlightuserdata (L, L);
    lua_setfield (L, LUA_REGISTRYINDEX, curlStateKey);

    luaL_newmetatable (L, curlProxyMeta);
    lua_pushcfunction (L, curlCollectProxy);
    lua_setfield (L, -2, "__gc");
    lua_pop (L, 1);

    luaL_newmetatable (L, curlRequestMeta);
    lua_pushcfunction (L, curlRequestProperty);
    lua_setfield (L, -2, "__index");
    lua_pop (L, 1);

    lua_newtable (L);
    lua_pushcfunction (L, curlCreateHTTPClient);
    lua_setfield (L, -2, "createHTTPClient");
    lua_setglobal (L, "curlnetwork");
    return 1;
}
