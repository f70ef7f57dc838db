/*
 * Prepares a Lua state's search paths and builds the table through which scripts reach the host:
 * alerts, quitting and public-key conversion. The C functions take their input from the Lua stack,
 * mostly from its last argument, so they work with or without a leading self. The two key
 * functions share publicKeyFunction, which has applyPublicKey do the work and report an outcome,
 * and turns a failure into a Lua error afterwards. The key is read from the preferences at each
 * call, so a changed preference takes effect at once.
 */
#include "scripting/host/QLLuaConfig.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

#include <string>
#include "platform/system/QLProgramFiles.h"

const char* const luaPublicKeyPreference = "luaPublicKey";

namespace
{
// Lua errors unwind with longjmp: the functions below raise only from frames whose C++ objects
// have already gone (the work happens in inner scopes).

juce::String lastArgumentText (lua_State* L)
{
    // lua_isstring also accepts numbers, so 12 is shown as "12"; any other type, or no argument,
    // gives an empty text.
    const int count = lua_gettop (L);
    return count > 0 && lua_isstring (L, count) ? luaStringToText (L, count) : juce::String();
}

int qlsystemDisplayAlert (lua_State* L)
{
    // A call without usable text returns quietly, with no box and no error.
    const int count = lua_gettop (L);
    if (count == 0 || ! lua_isstring (L, count))
        return 0;

    QLAlertPresenter::current().ask ({ "Scripting Error", lastArgumentText (L), { "OK" }, QLAlert::Icon::warning });
    return 0;
}

int qlsystemDisplayAlertOkCancel (lua_State* L)
{
    bool ok = false;
    {
        const int count = lua_gettop (L);
        juce::String title, text;

        // Exactly two arguments mean title and text. With any other count the last one is the text
        // and the title stays empty: ("a", "b", "c") shows "c".
        if (count == 2)
        {
            title = lua_isstring (L, 1) ? luaStringToText (L, 1) : juce::String();
            text = lua_isstring (L, 2) ? luaStringToText (L, 2) : juce::String();
        }
        else
        {
            text = lastArgumentText (L);
        }

        ok = QLAlertPresenter::askOkCancel (title, text);
    }
    lua_pushboolean (L, ok ? 1 : 0);
    return 1;
}

int qlsystemQuit (lua_State*)
{
    // Asks the message loop to stop and returns, so the script goes on running after this call.
    juce::JUCEApplicationBase::quit();
    return 0;
}

// Carries a failure out of applyPublicKey as a plain value, which leaves its strings and big
// integers time to be destroyed before the error is raised.
enum class PublicKeyOutcome { ok, notAString, noKey };

// Applies the configured key to the last argument: its bytes as an integer (first byte least
// significant) to lower-case hex, or hex back to the integer's bytes.
PublicKeyOutcome applyPublicKey (lua_State* L, bool fromText, std::string& result)
{
    const int count = lua_gettop (L);
    if (count == 0 || ! lua_isstring (L, count))
        return PublicKeyOutcome::notAString;

    // Trimmed so that stray spaces or a line end around the stored text do not get into the key.
    const juce::RSAKey key (QLApplication::getInstance()->getPreference (luaPublicKeyPreference).trim());
    if (! key.isValid())
        return PublicKeyOutcome::noKey;

    size_t length = 0;
    // The length comes from Lua, so zero bytes inside the string are kept.
    const char* bytes = lua_tolstring (L, count, &length);
    juce::BigInteger value;

    if (fromText)
    {
        // The bytes "AB" (0x41, 0x42) load as 0x4241, since the first byte is the lowest.
        value.loadFromMemoryBlock (juce::MemoryBlock (bytes, length));
        key.applyToValue (value);
        result = value.toString (16).toLowerCase().toStdString();
    }
    else
    {
        value.parseString (QLUTF8Text::toString (bytes, (int) length), 16);
        key.applyToValue (value);
        const auto block = value.toMemoryBlock();
        auto size = block.getSize();
        // The highest bytes come last in the block, so zeros there are only padding: 41 42 00
        // becomes 41 42. The value 0 gives an empty string.
        while (size > 0 && static_cast<const char*> (block.getData())[size - 1] == 0)
            --size;
        result.assign (static_cast<const char*> (block.getData()), size);
    }
    return PublicKeyOutcome::ok;
}

int publicKeyFunction (lua_State* L, bool fromText)
{
    PublicKeyOutcome outcome;
    {
        std::string result;
        outcome = applyPublicKey (L, fromText, result);
        // Lua copies the bytes, so the result string may go at the end of this scope.
        if (outcome == PublicKeyOutcome::ok)
            lua_pushlstring (L, result.data(), result.size());
    }

    if (outcome == PublicKeyOutcome::notAString)
        return luaL_error (L, "Not a string");
    if (outcome == PublicKeyOutcome::noKey)
        return luaL_error (L, "no public key is set (preference \"%s\")", luaPublicKeyPreference);
    return 1;
}

int qlsystemEncryptUsingPublic (lua_State* L)  { return publicKeyFunction (L, true); }
int qlsystemDecryptUsingPublic (lua_State* L)  { return publicKeyFunction (L, false); }
}

void configureLuaState (lua_State* L)
{
    jassert (L != nullptr);
    if (L == nullptr)
        return;

    addLuaPath (L, getLuaHelpersFolder());
    const auto resources = getLuaResourcesFolder();
    addLuaPath (L, resources);
    addLuaCPath (L, QLProgramFiles::companionFolder());
    // The slash is added here so that scripts can append a file name directly to resourcePath.
    registerQlSystem (L, resources.getFullPathName() + "/");
}

void registerQlSystem (lua_State* L, const juce::String& resourcePath)
{
    // The table stays at the top between steps: a value is pushed, which moves the table to -2,
    // and lua_setfield pops the value again. lua_setglobal finally pops the table, so the stack
    // ends as it began. A second call replaces the whole table.
    lua_newtable (L);
    lua_pushstring (L, resourcePath.toRawUTF8());
    lua_setfield (L, -2, "resourcePath");
    lua_pushcfunction (L, qlsystemDisplayAlert);
    lua_setfield (L, -2, "displayAlert");
    lua_pushcfunction (L, qlsystemDisplayAlertOkCancel);
    lua_setfield (L, -2, "displayAlertOkCancel");
    lua_pushcfunction (L, qlsystemQuit);
    lua_setfield (L, -2, "quit");
    lua_pushboolean (L, 0);
    lua_setfield (L, -2, "debug");
    lua_pushcfunction (L, qlsystemEncryptUsingPublic);
    lua_setfield (L, -2, "encryptUsingPublic");
    lua_pushcfunction (L, qlsystemDecryptUsingPublic);
    lua_setfield (L, -2, "decryptUsingPublic");
    lua_pushboolean (L, 0);
    lua_setfield (L, -2, "japan");
    lua_setglobal (L, "qlsystem");
}
