#include "widgets/copier/QLFileCopierProgressWindow.h"

#include "app/alerts/AlertWindowCallback.h"
#include "foundation/stores/jobs/RunnableJobs.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFLuaConversion.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/threads/QLProcessorCount.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <lua.hpp>

namespace
{
void fileCopierAssertion (bool condition, const char* what, int line)
{
    if (! condition)
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLFileCopierProgressWindow.cpp:")
                                  + juce::String (line) + ": " + what);
}

void fileCopierAlert (const juce::String& text)
{
    (new AlertWindowCallback (text))->post();
}

// The copier's own job constructors: their jobs belong to the program, so the pool may take
// them (and Lua never collects them).
int fileCopierRegister (lua_State* L)
{
    registerFileCopierFunctions (L);
    lua_register (L, "createFileCopier", RunnableJobs::createProgramOwnedCopyJob);
    lua_register (L, "createConversionCopier", RunnableJobs::createProgramOwnedTransferJob);
    return 1;
}
}

int QLFileCopierProgressWindow::threadCountFor (int cpuCount, int numProcessors)
{
    const int limit = juce::jlimit (2, 16, numProcessors * 2);
    return juce::jmax (1, juce::jmin (cpuCount, limit));
}

juce::String QLFileCopierProgressWindow::statusText (int jobsInQueue, int total, int processed, juce::int64 bytesFree)
{
    return "Jobs in queue:" + juce::String (jobsInQueue)
         + "\rTotal Records:" + juce::String (total)
         + "\rRecords Processed:" + juce::String (processed)
         + "\rSpace Remaining:" + juce::String ((double) bytesFree / (double) (1 << 30), 3) + " GB";
}

void QLFileCopierProgressWindow::run (juce::ThreadWithProgressWindow& window, const juce::String& chunk,
                                      const Callbacks& callbacks, const juce::BigInteger& selection,
                                      const juce::File& exportFolder, bool useMP3, bool embedMetadata,
                                      const juce::ValueTree& transferPrefs, Statistics* statistics)
{
    fileCopierAssertion (callbacks.getFilePath != nullptr && callbacks.getMetadata != nullptr, "callbacks missing", __LINE__);
    if (callbacks.getFilePath == nullptr || callbacks.getMetadata == nullptr)
        return;

    lua_State* L = newLuaState (nullptr, fileCopierRegister);
    if (L == nullptr)
        return;

    if (luaL_loadstring (L, chunk.toRawUTF8()) != 0 || lua_pcall (L, 0, LUA_MULTRET, 0) != 0)
    {
        fileCopierAlert (juce::String::formatted ("[ ERROR ] %d:", 1) + QLUTF8Text::toString (lua_tostring (L, -1)));
        lua_pop (L, 1);
        lua_close (L);
        return;
    }

    if (transferPrefs.isValid())
    {
        pushValueTreeAsLuaTable (L, transferPrefs);
        lua_setglobal (L, "defaultTransferPrefs");
    }

    lua_getglobal (L, "cpuCount");
    int cpuCount = lua_isnumber (L, -1) ? (int) lua_tointeger (L, -1) : 0;
    lua_pop (L, 1);
    if (transferPrefs.isValid())
        cpuCount = (int) transferPrefs.getProperty ("cpuCount", cpuCount);

    lua_pushboolean (L, useMP3 ? 1 : 0);
    lua_setglobal (L, "useMP3");
    lua_pushboolean (L, embedMetadata ? 1 : 0);
    lua_setglobal (L, "embedMetadata");
    lua_pushstring (L, exportFolder.getFullPathName().toRawUTF8());
    lua_setglobal (L, "exportFolder");
    // This build runs on Linux: no Windows paths.
    lua_pushboolean (L, 0);
    lua_setglobal (L, "winbuild");
    lua_pushstring (L, "/");
    lua_setglobal (L, "pathDivider");

    // A wish of 0 or less would give a pool without threads, whose jobs never run.
    const int threads = threadCountFor (cpuCount, qlUsableProcessorCount());

    auto logger = QLLuaProcessLogger::getInstance();
    QLEmbedQueue::getInstance();

    const int total = selection.countNumberOfSetBits();
    juce::Logger::writeToLog ("Number Of Threads:" + juce::String (threads));
    auto pool = std::make_unique<juce::ThreadPool> (threads, 0, juce::Thread::Priority::highest);
    juce::Logger::writeToLog ("Total Records to Copy:" + juce::String (total));

    int lastIndex = -1;
    int processed = 0;
    double lastStatus = 0.0;
    constexpr double statusIntervalMs = 50.0;
    constexpr int recordsPerCollection = 64;
    bool done = false;

    while (! window.threadShouldExit())
    {
        if (done || pool->getNumJobs() > maxJobsInPool)
        {
            // Up to 300 ms, but back as soon as the pool has room (or is empty at the end):
            // small jobs drain a full pool in milliseconds, and a fixed 300 ms step would leave
            // the workers idle most of the run.
            const auto started = juce::Time::getMillisecondCounterHiRes();
            const int wanted = done ? 0 : maxJobsInPool;
            while (pool->getNumJobs() > wanted && ! window.threadShouldExit()
                   && juce::Time::getMillisecondCounterHiRes() - started < 300.0)
                juce::Thread::sleep (1);
            if (statistics != nullptr)
                statistics->idleSeconds += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        }
        else
        {
            const int index = selection.findNextSetBit (lastIndex + 1);
            if (index < 0)
            {
                done = true;
            }
            else
            {
                lastIndex = index;
                lua_settop (L, 0);
                // What each record left (its metadata table) is collected in batches: a full
                // collection per record costs as much as the script's own call.
                if (processed % recordsPerCollection == 0)
                    lua_gc (L, LUA_GCCOLLECT, 0);

                auto path = callbacks.getFilePath (index);
                const auto metadata = callbacks.getMetadata (index, false);

                if (metadata == nullptr || path.isEmpty())
                {
                    fileCopierAssertion (false, "record without metadata or path", __LINE__);
                    if (logger != nullptr)
                        logger->logError (index, "Missing metadata or filepath!", "Programming Assertion");
                }
                else
                {
                    const auto located = QLAutoLookup::locateFile (path);
                    if (located.existsAsFile())
                        path = located.getFullPathName();

                    lua_getglobal (L, "processFile");
                    fileCopierAssertion (lua_isfunction (L, -1), "processFile is no function", __LINE__);
                    const auto utf8 = path.toUTF8();
                    lua_pushlstring (L, utf8.getAddress(), utf8.sizeInBytes() - 1);
                    if (! pushCFValueToLua (metadata->getDictionaryRef(), L, false, true))
                        lua_pushnil (L);

                    const int status = lua_pcall (L, 2, LUA_MULTRET, 0);
                    if (status != 0)
                    {
                        window.signalThreadShouldExit();
                        fileCopierAlert ("[ ERROR ] " + juce::String (status) + ":" + QLUTF8Text::toString (lua_tostring (L, -1)));
                        lua_pop (L, 1);
                        break;
                    }

                    // Only a job the program made may run; anything else the script returned
                    // (another userdata, a job Lua owns) is logged and the run goes on.
                    if (lua_gettop (L) > 0 && lua_type (L, -1) == LUA_TUSERDATA)
                    {
                        if (auto* job = RunnableJobs::runnableJobAt (L, -1))
                            pool->addJob (job, true);
                        else if (logger != nullptr)
                            logger->logError (index, "processFile returned no job of the copier", "Script Error");
                    }
                }
                ++processed;
            }
        }

        // The window repaints its status a few times a second at most; the text and the free
        // space it shows are made as often, not once per record.
        const int jobs = pool->getNumJobs();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (done || now - lastStatus >= statusIntervalMs)
        {
            lastStatus = now;
            window.setStatusMessage (statusText (jobs, total, processed, exportFolder.getBytesFreeOnVolume()));
            window.setProgress (total > 0 ? (double) (processed - jobs) / (double) total : 1.0);
        }

        if (done && jobs == 0)
            break;
    }

    pool->removeAllJobs (false, -1);
    while (pool->getNumJobs() > 0)
        juce::Thread::sleep (200);

    lua_close (L);
    QLEmbedQueue::deleteInstance();
    pool = nullptr;
    logger = nullptr;
}
