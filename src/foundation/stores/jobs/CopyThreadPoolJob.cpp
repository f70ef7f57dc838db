/*
 * Copies a file on a pool thread and then, if a record was given, embeds it into the copy. fromLua
 * checks the script's arguments and builds the job; runJob does the work in order and stops at the
 * first step that rules out the next. It returns jobHasFinished on every path, so the pool does
 * not run the job again.
 */
#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/stores/jobs/JobLogging.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/files/WholeFileCopy.h"
#include "transfer/embedding/QLEmbedQueue.h"

CopyThreadPoolJob::CopyThreadPoolJob (const juce::File& sourceFile, const juce::File& destinationFile,
                                      boost::shared_ptr<QLCFDictionary> metadata)
    : juce::ThreadPoolJob ("CopyThreadPoolJob"),
      source (sourceFile),
      destination (destinationFile),
      record (std::move (metadata))
{
}

const char* const CopyThreadPoolJob::luaTypeName = "qlfilecopyjob";
const LuaMethodEntry<CopyThreadPoolJob> CopyThreadPoolJob::luaMethods[] = { { nullptr, nullptr } };

std::unique_ptr<CopyThreadPoolJob> CopyThreadPoolJob::fromLua (lua_State* L)
{
    // Every check comes before anything is built: a raised error skips C++ destructors.
    const int count = lua_gettop (L);
    // lua_isstring also accepts numbers, which stringArgument later turns into text.
    if (count < 2 || count > 3 || ! lua_isstring (L, 1) || ! lua_isstring (L, 2))
        jobs::raise (L, "invalid parameters");

    if (count == 3 && ! lua_isnil (L, 3) && ! lua_istable (L, 3))
        jobs::raise (L, "invalid parameters");

    // Stays null when the third argument is absent or nil, and runJob then skips the embedding.
    boost::shared_ptr<QLCFDictionary> metadata;
    if (count == 3 && lua_istable (L, 3))
    {
        lua_pushvalue (L, 3);
        metadata = boost::make_shared<QLCFDictionary> (L);
        lua_pop (L, 1);
    }

    return std::make_unique<CopyThreadPoolJob> (jobs::fileForPath (jobs::stringArgument (L, 1)),
                                                jobs::fileForPath (jobs::stringArgument (L, 2)),
                                                std::move (metadata));
}

juce::ThreadPoolJob::JobStatus CopyThreadPoolJob::runJob()
{
    if (! source.exists())
    {
        jobs::logError (-1, source.getFullPathName(), "source file missing");
        return jobHasFinished;
    }

    // The result is not checked here; if the folder is still missing, the copy below cannot
    // succeed.
    destination.getParentDirectory().createDirectory();

    // An existing copy is never overwritten; whatever else stands there (an empty folder) goes.
    if (destination.existsAsFile())
        return jobHasFinished;

    // deleteFile does not empty a folder first, so one with contents stays in place and the job
    // ends without copying.
    if (destination.exists() && ! destination.deleteFile())
        return jobHasFinished;

    // Whole or not at all: a copy that fails (a full disk) leaves no cut-off file behind, and
    // one that appears at the destination meanwhile is kept.
    if (const auto copied = copyFileWhole (source, destination, QLTargetInTheWay::keep); copied.failed())
    {
        juce::Logger::writeToLog (copied.getErrorMessage());
        jobs::logError (-1, destination.getFullPathName(), "unable to copy file");
        return jobHasFinished;
    }

    if (record != nullptr)
    {
        // The Lua state is looked up by the id of the running thread, so this must happen on the
        // pool thread and not when the job is built.
        auto* state = QLEmbedQueue::getInstance()->getWorkerState (juce::Thread::getCurrentThreadId());
        jassert (state != nullptr);

        const auto embedded = embedMetadataInFiles (destination, *record, 1, state, 0, 0, 0);
        // A failed embedding leaves the finished copy where it is. A later job for the same
        // destination finds that file and returns before reaching this step.
        if (embedded.failed())
            jobs::logError (-1, destination.getFullPathName(), embedded.getErrorMessage());

        // A full collection after each embedding keeps garbage from piling up in the worker's
        // state over a long batch.
        if (state != nullptr)
            lua_gc (state, LUA_GCCOLLECT, 0);
    }

    return jobHasFinished;
}
