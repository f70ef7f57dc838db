/*
 * Lets a script run the transfer engine on one file. A script calls setup first, which checks both
 * paths, finds a record and hands them to the engine, then start, which holds the script until the
 * engine returns its code. Wrong arguments and unusable paths are raised as script errors, while a
 * refusal by the engine comes back as false with a text.
 */
#include "scripting/host/LuaFileConverter.h"

#include "QLJuce.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/binding/LuaUtils.h"
#include "transfer/conversion/QLFileConversion.h"

#include <boost/make_shared.hpp>

const char* const LuaFileConverter::luaTypeName = "qlfileconverter";

const LuaMethodEntry<LuaFileConverter> LuaFileConverter::luaMethods[] = {
    { "setup",               &LuaFileConverter::setup },
    { "start",               &LuaFileConverter::start },
    { "isTransferPathValid", &LuaFileConverter::isTransferPathValid },
    { "abort",               &LuaFileConverter::abort },
    { nullptr, nullptr },
};

LuaFileConverter* LuaFileConverter::constructFromLua (lua_State* L, const char*& error)
{
    const int count = lua_gettop (L);
    if (count < 2)
    {
        error = "invalid parameters";
        return nullptr;
    }

    // Three or more arguments make an engine without preferences, whose set-up always fails.
    if (count > 2 || ! lua_istable (L, 2))
        return new LuaFileConverter (true, {});

    lua_pushvalue (L, 2);
    lua_pushstring (L, "valuePrefs");
    const auto tree = luaTableToValueTree (L);
    lua_pop (L, 2);
    return new LuaFileConverter (lua_toboolean (L, 1) != 0, tree);
}

// ValueTree handles share one underlying tree, so the engine gets a deep copy and its thread never
// reads the tree kept here.
LuaFileConverter::LuaFileConverter (bool flag, const juce::ValueTree& prefs)
    : preferences (prefs), engine (std::make_shared<QLFileConversion> (flag, prefs.createCopy()))
{
}

LuaFileConverter::~LuaFileConverter()
{
    preferences = {};
    engine.reset();
}

// Returns null once the results are pushed, a literal for the caller to raise, or an empty string
// when the message already lies on the stack. Raising is left to setup because lua_error may jump
// out without running destructors, and this frame holds strings and the record.
const char* LuaFileConverter::runSetup (lua_State* L)
{
    const int count = lua_gettop (L);
    if (count != 2 && count != 3)
        return "invalid format";

    boost::shared_ptr<QLCFDictionary> record;
    if (count == 3 && lua_istable (L, 3))
    {
        lua_pushvalue (L, 3);
        record = boost::make_shared<QLCFDictionary> (L);
        lua_pop (L, 1);
    }

    const auto destination = luaStringToText (L, 2);
    if (destination.isEmpty())
        return "Blank transfer path";

    if (juce::File::isAbsolutePath (destination) && ! juce::File (destination).isDirectory())
    {
        const auto created = juce::File (destination).createDirectory();
        if (created.failed())
        {
            lua_pushstring (L, created.getErrorMessage().toRawUTF8());
            return "";
        }
    }

    const auto source = luaStringToText (L, 1);
    if (! juce::File::isAbsolutePath (source) || ! juce::File (source).existsAsFile())
        return "Source file not found";

    // Without a table as third argument the record is read from the source file itself.
    if (record == nullptr)
    {
        QLAudioScanner scanner { juce::File (source) };
        record = scanner.getMetadata();
        if (record == nullptr)
            return "Unable to get metadata";
    }

    const int option = preferences.getProperty ("xferOption", 0);
    juce::String outcome;
    try
    {
        outcome = engine->setupSound (source, record, destination, option);
    }
    catch (const juce::String& text)
    {
        // An empty outcome means success below, so a thrown empty text needs a substitute.
        outcome = text.isNotEmpty() ? text : juce::String ("setup failed");
    }
    lua_pushboolean (L, outcome.isEmpty() ? 1 : 0);
    if (outcome.isEmpty())
        return nullptr;
    lua_pushstring (L, outcome.toRawUTF8());
    return nullptr;
}

int LuaFileConverter::setup (lua_State* L)
{
    if (engine == nullptr || ! preferences.isValid())
    {
        lua_pushboolean (L, 0);
        return 1;
    }

    if (lua_gettop (L) == 2 || lua_gettop (L) == 3)
    {
        // These checks can raise, so they run before runSetup creates its objects.
        luaL_checkstring (L, 1);
        luaL_checkstring (L, 2);
    }

    const int top = lua_gettop (L);
    if (const char* error = runSetup (L))
    {
        if (*error == 0)
            return lua_error (L);   // the system's message is on the stack
        return raiseLuaError (L, error);
    }
    // With two arguments top is 2: success pushes true and returns 3 - 2 = 1, a refusal pushes
    // false and a text and returns 4 - 2 = 2. runSetup must leave nothing else on the stack.
    return lua_gettop (L) - top;
}

int LuaFileConverter::start (lua_State* L)
{
    if (engine == nullptr)
        return 0;
    const auto code = engine->runAndWait (L);
    lua_settop (L, 0);
    lua_pushinteger (L, (lua_Integer) code);
    return 1;
}

int LuaFileConverter::isTransferPathValid (lua_State* L)
{
    lua_pushboolean (L, engine != nullptr && engine->isTransferPathValid() ? 1 : 0);
    return 1;
}

int LuaFileConverter::abort (lua_State*)
{
    // A negative timeout waits without limit for the thread to end.
    if (engine != nullptr)
        engine->stopThread (-1);
    return 0;
}
