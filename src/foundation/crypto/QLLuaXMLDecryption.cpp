#include "foundation/crypto/QLLuaXMLDecryption.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "scripting/modules/LuaMemoryBlock.h"

#include <string>

const char* const xmlDecryptionKeyPreference = "xmlDecryptionKey";

namespace
{
// Lua errors unwind with longjmp: every error below is raised from a frame whose C++ objects
// have already gone (the work happens in inner scopes).

const char* const noKeyError = "no XML decryption key is set";

enum class XmlDecryptOutcome { ok, noKey, badArgument };

XmlDecryptOutcome decipherArgument (lua_State* L, std::string& plain)
{
    juce::MemoryBlock block;
    if (auto* wrapped = LuaClassBinder<LuaMemoryBlock>::test (L, 1))
        block = wrapped->block;
    else if (lua_type (L, 1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* bytes = lua_tolstring (L, 1, &length);
        block.append (bytes, length);
    }
    else
        return XmlDecryptOutcome::badArgument;

    const auto keyText = QLApplication::getInstance()->getPreference (xmlDecryptionKeyPreference);
    const JUCEBlowFish::Key key (keyText);
    if (keyText.isEmpty() || ! key.isUsable())
        return XmlDecryptOutcome::noKey;

    plain = JUCEBlowFish::decryptToString (block, key).toStdString();
    return XmlDecryptOutcome::ok;
}

// Leaves the deciphered text on the stack, or raises.
void pushDecipheredArgument (lua_State* L)
{
    XmlDecryptOutcome outcome;
    {
        std::string plain;
        outcome = decipherArgument (L, plain);
        if (outcome == XmlDecryptOutcome::ok)
            lua_pushlstring (L, plain.data(), plain.size());
    }

    if (outcome == XmlDecryptOutcome::noKey)
        luaL_error (L, noKeyError);
    else if (outcome == XmlDecryptOutcome::badArgument)
        luaL_error (L, "invalid parameters");
}

int decryptXMLString (lua_State* L)
{
    pushDecipheredArgument (L);
    return 1;
}

int decryptXMLFunction (lua_State* L)
{
    pushDecipheredArgument (L);
    size_t length = 0;
    const char* text = lua_tolstring (L, -1, &length);
    if (luaL_loadbuffer (L, text, length, "decryptXMLFunction") != 0)
    {
        lua_pushnil (L);
        lua_insert (L, -2);
        return 2;
    }
    return 1;
}
}

int registerLuaXMLDecryptionFunctions (lua_State* L)
{
    lua_register (L, "decryptXMLString", decryptXMLString);
    lua_register (L, "decryptXMLFunction", decryptXMLFunction);
    return 1;
}
