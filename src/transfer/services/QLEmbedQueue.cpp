#include "transfer/services/QLEmbedQueue.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/services/LuaModules.h"

#include <boost/make_shared.hpp>

namespace
{
juce::CriticalSection instanceLock;
QLEmbedQueue* instance = nullptr;

juce::CriticalSection embedderLock;
MetadataEmbedder& embedderSlot()
{
    static MetadataEmbedder embedder;
    return embedder;
}
}

QLEmbedQueue* QLEmbedQueue::getInstance()
{
    const juce::ScopedLock sl (instanceLock);
    if (instance == nullptr)
        instance = new QLEmbedQueue();
    return instance;
}

void QLEmbedQueue::deleteInstance()
{
    QLEmbedQueue* old = nullptr;
    {
        const juce::ScopedLock sl (instanceLock);
        old = instance;
        instance = nullptr;
    }
    delete old;
}

QLEmbedQueue::~QLEmbedQueue()
{
    for (auto& entry : states)
        lua_close (entry.second);
}

lua_State* QLEmbedQueue::getWorkerState (juce::Thread::ThreadID key)
{
    const juce::ScopedLock sl (lock);

    if (auto found = states.find (key); found != states.end())
        return found->second;

    auto* L = luaL_newstate();
    if (L == nullptr)
        return nullptr;

    luaL_openlibs (L);
    registerLuaModules (L);

    // The script's hook calls the embedding functions, so they must exist before it loads.
    if (runLuaEmbedSupportRegistrar (L) != 1)
        juce::Logger::writeToLog ("embedscript: the embedding functions could not be installed");

    lua_getglobal (L, "require");
    lua_pushstring (L, "embedscript");
    if (lua_pcall (L, 1, 0, 0) != 0)
    {
        juce::Logger::writeToLog (juce::String ("embedscript: ") + lua_tostring (L, -1));
        lua_pop (L, 1);
    }

    states[key] = L;
    return L;
}

void setMetadataEmbedder (MetadataEmbedder embedder)
{
    const juce::ScopedLock sl (embedderLock);
    embedderSlot() = std::move (embedder);
}

namespace
{
/** Hands the record to the state's `embedMetadata` (when it defines one). The script may
    replace the record (true and a table), take over the write (true alone), or leave it to the
    standard write. Returns false after a script error, which is logged and told in an "ERROR"
    box. */
bool embedQueueRunScript (lua_State* L, boost::shared_ptr<QLCFDictionary>& record, bool& written)
{
    written = false;
    lua_settop (L, 0);
    lua_getglobal (L, "embedMetadata");

    if (! lua_isfunction (L, -1))
    {
        lua_settop (L, 0);
        return true;
    }

    if (! record->pushToLua (L, true))
        lua_newtable (L);
    lua_newtable (L);   // the stem as its reader sees it: read by the metadata writers' work
    lua_newtable (L);
    lua_pushboolean (L, 1);
    lua_setfield (L, -2, "firststem");
    lua_pushinteger (L, 1);
    lua_setfield (L, -2, "currentstem");
    lua_pushinteger (L, 1);
    lua_setfield (L, -2, "totalstems");

    const int status = lua_pcall (L, 3, LUA_MULTRET, 0);
    if (status != 0)
    {
        const char* message = lua_tostring (L, -1);
        const auto text = "[ ERROR ] " + juce::String (status) + ":" + juce::String::fromUTF8 (message != nullptr ? message : "");
        juce::Logger::writeToLog (text);
        QLAlertPresenter::showMessage ("ERROR", text);
        lua_settop (L, 0);
        return false;
    }

    const int results = lua_gettop (L);
    if (results >= 1 && lua_toboolean (L, 1))
    {
        if (results >= 2 && lua_istable (L, 2))
        {
            lua_pushvalue (L, 2);
            record = boost::make_shared<QLCFDictionary> (L);
        }
        else
        {
            written = true;
        }
    }

    lua_settop (L, 0);
    lua_gc (L, LUA_GCCOLLECT, 0);
    return true;
}
}

juce::Result embedMetadataInFiles (const juce::File& file, const QLCFDictionary& record, int useScript,
                                   lua_State* workerState, int, int, int)
{
    auto values = boost::make_shared<QLCFDictionary> (record);

    // The date of this embedding, which the embedder reads back from the file afterwards: a
    // write that did not arrive fails with "verification failure" rather than passing.
    const auto now = juce::Time::getCurrentTime();
    const auto embedDate = juce::String (now.getDayOfMonth()) + " " + now.getMonthName (true) + " " + juce::String (now.getYear())
                           + " " + juce::String (now.getHours()) + juce::String::formatted (":%02d:%02d", now.getMinutes(), now.getSeconds());

    if (useScript != 0 && workerState != nullptr)
    {
        bool written = false;
        if (! embedQueueRunScript (workerState, values, written))
            return juce::Result::fail ("script error");
        if (written)
            return juce::Result::ok();
    }

    MetadataEmbedder embedder;
    {
        const juce::ScopedLock sl (embedderLock);
        embedder = embedderSlot();
    }

    // Without the metadata writers nothing can write: never a silent success.
    if (! embedder)
        return juce::Result::fail ("no mdwriter");

    values->setString ("Metadata embedded by Quillon.", "Encoder");
    values->setString (embedDate, "EmbedDate");
    return embedder (file, *values, workerState);
}
