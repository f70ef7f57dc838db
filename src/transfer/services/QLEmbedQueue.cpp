#include "transfer/services/QLEmbedQueue.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/services/LuaModules.h"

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

juce::Result embedMetadataInFiles (const juce::File& file, const QLCFDictionary& record, int count,
                                   lua_State* workerState, int, int, int)
{
    jassert (count == 1);

    MetadataEmbedder embedder;
    {
        const juce::ScopedLock sl (embedderLock);
        embedder = embedderSlot();
    }

    if (! embedder)
        return juce::Result::fail ("Metadata embedding is not available");

    return embedder (file, record, workerState);
}
