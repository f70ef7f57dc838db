#include "transfer/mirror/QLCopyFilesJob.h"

#include "foundation/values/QLCFDictionary.h"
#include "scripting/stores/QLLuaProcessLogger.h"

#include <lua.hpp>

std::function<void (lua_State*)> QLCopyFilesJob::prepareState;

namespace
{
void copyFilesPushSettings (lua_State* L, const juce::ValueTree& settings)
{
    lua_newtable (L);
    for (int i = 0; i < settings.getNumProperties(); ++i)
    {
        const auto name = settings.getPropertyName (i);
        const auto& value = settings.getProperty (name);
        if (value.isBool())
            lua_pushboolean (L, (bool) value ? 1 : 0);
        else if (value.isInt() || value.isInt64() || value.isDouble())
            lua_pushnumber (L, (double) value);
        else
            lua_pushstring (L, value.toString().toRawUTF8());
        lua_setfield (L, -2, name.toString().toRawUTF8());
    }
}
}

int QLCopyFilesJob::run (const juce::String& luaChunk, PathFunction pathFor, MetadataFunction metadataFor,
                         const juce::BigInteger& selection, const juce::File& destination, const juce::ValueTree& settings,
                         QLLuaProcessLogger* log, std::function<void (double, const juce::String&)> report)
{
    std::unique_ptr<lua_State, void (*) (lua_State*)> state (luaL_newstate(), lua_close);
    auto* L = state.get();
    luaL_openlibs (L);
    if (prepareState)
        prepareState (L);

    auto logError = [log] (int recID, const juce::String& text)
    {
        juce::Logger::writeToLog ("Copy files error:" + juce::String (recID) + " " + text);
        if (log != nullptr)
            log->logError (recID, text, "mirror");
    };

    if (luaL_dostring (L, luaChunk.toRawUTF8()) != 0)
    {
        logError (0, lua_tostring (L, -1));
        return -1;
    }

    lua_settop (L, 0);
    lua_getglobal (L, "processFile");
    const bool hasFunction = lua_isfunction (L, -1);
    lua_settop (L, 0);
    if (! hasFunction)
    {
        logError (0, "no processFile");
        return -1;
    }

    const int total = selection.countNumberOfSetBits();
    int processed = 0;
    auto* thread = juce::Thread::getCurrentThread();

    for (int recID = selection.findNextSetBit (0); recID >= 0; recID = selection.findNextSetBit (recID + 1))
    {
        if (thread != nullptr && thread->threadShouldExit())
            break;

        if (report)
            report ((double) processed / (double) juce::jmax (1, total), juce::String (processed + 1) + " of " + juce::String (total));

        const auto path = pathFor ? pathFor (recID) : juce::String();
        if (path.isEmpty())
        {
            logError (recID, "no file path");
            ++processed;
            continue;
        }

        lua_getglobal (L, "processFile");
        lua_pushstring (L, path.toRawUTF8());
        auto metadata = metadataFor ? metadataFor (recID) : boost::shared_ptr<QLCFDictionary>();
        if (metadata == nullptr || ! metadata->pushToLua (L, false))
            lua_newtable (L);
        lua_pushstring (L, destination.getFullPathName().toRawUTF8());
        copyFilesPushSettings (L, settings);

        if (lua_pcall (L, 4, 2, 0) != 0)
            logError (recID, lua_tostring (L, -1));
        else if (! lua_toboolean (L, -2))
            logError (recID, lua_isstring (L, -1) ? juce::String (lua_tostring (L, -1)) : juce::String ("processFile failed"));

        lua_settop (L, 0);
        ++processed;
    }

    return processed;
}
