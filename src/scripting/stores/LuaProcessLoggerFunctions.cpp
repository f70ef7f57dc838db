/*
 * Connects three global Lua functions to the process logger. Registration stores a counted logger
 * reference in a userdata, which each function carries as its first upvalue and reads back through
 * holderAt. The functions turn their Lua arguments into strings or a dictionary, pass them to the
 * logger and return nothing to the script. Collecting the userdata releases the reference.
 */
#include "scripting/stores/LuaProcessLoggerFunctions.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFLuaConversion.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <new>

namespace
{
const char* const loggerHolderMeta = "qlprocesslogger.holder";

using LoggerPtr = QLLuaProcessLogger::Ptr;

LoggerPtr* holderAt (lua_State* L)
{
    return static_cast<LoggerPtr*> (lua_touserdata (L, lua_upvalueindex (1)));
}

int collectHolder (lua_State* L)
{
    // Lua frees only the memory of the userdata, so the reference inside must be destroyed by hand
    // or its count would never drop.
    if (auto* holder = static_cast<LoggerPtr*> (lua_touserdata (L, 1)))
        holder->~LoggerPtr();
    return 0;
}

// Texts of notes are taken byte by byte, one character per byte.
juce::String eightBitText (lua_State* L, int index)
{
    if (lua_type (L, index) != LUA_TSTRING && lua_type (L, index) != LUA_TNUMBER)
        return {};

    size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (lua_tolstring (L, index, &length));
    juce::String text;
    // Characters up to 255 need at most two bytes in UTF-8, so twice the length is enough: byte
    // 0xE9 becomes the two bytes C3 A9.
    text.preallocateBytes (length * 2);
    for (size_t i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) bytes[i]);
    return text;
}

juce::String utf8Text (lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = lua_tolstring (L, index, &length);
    // lua_tolstring gives null for anything but a string or number, and that becomes empty text
    // here.
    return bytes != nullptr ? QLUTF8Text::toString (bytes, (int) length) : juce::String();
}

int luaLogInfo (lua_State* L)
{
    jassert (lua_gettop (L) == 1);
    auto* holder = holderAt (L);

    if (holder != nullptr && *holder != nullptr)
        (*holder)->logInfo (eightBitText (L, 1), {});

    return 0;
}

int luaLogError (lua_State* L)
{
    jassert (lua_gettop (L) == 3);
    // Checked before any juce::String exists, because a wrong argument raises a Lua error that may
    // skip destructors.
    const auto recordId = (int) luaL_checkinteger (L, 1);
    auto* holder = holderAt (L);

    if (holder != nullptr && *holder != nullptr)
        (*holder)->logError (recordId, utf8Text (L, 2), utf8Text (L, 3));

    return 0;
}

int luaLogExport (lua_State* L)
{
    jassert (lua_gettop (L) == 3 && lua_istable (L, -1));

    // Converted before any C++ object exists here: the conversion may raise a Lua error.
    CFTypeRef converted = lua_istable (L, -1) ? cfValueFromLua (L) : nullptr;

    {
        // Starts empty, so a table that converts to something other than a dictionary is still
        // logged, without metadata. Such a value is released here.
        auto record = boost::make_shared<QLCFDictionary>();
        if (converted != nullptr && CFGetTypeID (converted) == CFDictionaryGetTypeID())
            record = boost::make_shared<QLCFDictionary> (static_cast<CFDictionaryRef> (converted));
        else if (converted != nullptr)
            CFRelease (converted);

        auto* holder = holderAt (L);
        if (holder != nullptr && *holder != nullptr)
            (*holder)->logExport (utf8Text (L, 1), utf8Text (L, 2), record);
    }
    return 0;
}
}

int registerProcessLoggerFunctions (lua_State* L)
{
    auto* holder = static_cast<LoggerPtr*> (lua_newuserdata (L, sizeof (LoggerPtr)));
    // Constructed before the metatable is attached, so the finalizer cannot meet raw memory.
    new (holder) LoggerPtr (QLLuaProcessLogger::getInstance());

    // For a name already registered this returns 0 but still pushes the existing metatable, so
    // "__gc" is set once per state and the next step works either way.
    if (luaL_newmetatable (L, loggerHolderMeta) != 0)
    {
        lua_pushcfunction (L, collectHolder);
        lua_setfield (L, -2, "__gc");
    }
    lua_setmetatable (L, -2);

    // Each closure consumes one stack copy of the userdata as its upvalue; the last one takes the
    // original, which leaves nothing behind.
    lua_pushvalue (L, -1);
    lua_pushcclosure (L, luaLogInfo, 1);
    lua_setglobal (L, "logInfo");

    lua_pushvalue (L, -1);
    lua_pushcclosure (L, luaLogExport, 1);
    lua_setglobal (L, "logExport");

    lua_pushcclosure (L, luaLogError, 1);
    lua_setglobal (L, "logError");
    return 1;
}
