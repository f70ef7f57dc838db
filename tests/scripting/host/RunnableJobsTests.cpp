#include "QLTestSupport.h"
#include "LuaTestState.h"

#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/stores/jobs/RunnableJobs.h"
#include "foundation/stores/jobs/TransferThreadPoolJob.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/stores/QLLuaProcessLogger.h"

namespace
{
/** A job state with the copier's constructors beside the script types. */
struct RunnableJobsState : public ::testing::Test
{
    qltest::TempFolder folder;
    QLLuaProcessLogger::Ptr logger = QLLuaProcessLogger::getOrCreate (folder.child ("jobs.sqlite"));
    LuaTestState lua;

    RunnableJobsState()
    {
        registerFileCopierFunctions (lua);
        lua_register (lua, "createFileCopier", RunnableJobs::createProgramOwnedCopyJob);
        lua_register (lua, "createConversionCopier", RunnableJobs::createProgramOwnedTransferJob);
    }

    /** What the check makes of the value the chunk returns. */
    juce::ThreadPoolJob* runnable (const char* chunk)
    {
        lua_settop (lua, 0);
        if (luaL_dostring (lua, chunk) != 0)
        {
            ADD_FAILURE() << lua_tostring (lua, -1);
            return nullptr;
        }
        const int top = lua_gettop (lua);
        auto* job = RunnableJobs::runnableJobAt (lua, -1);
        EXPECT_EQ (top, lua_gettop (lua));
        return job;
    }
};

TEST_F (RunnableJobsState, OnlyJobsOfTheCopiersOwnConstructorsAreRunnable)
{
    auto* copy = runnable ("return createFileCopier ('/a.wav', '/b.wav')");
    ASSERT_NE (nullptr, copy);
    EXPECT_NE (nullptr, dynamic_cast<CopyThreadPoolJob*> (copy));
    // A program-owned job survives collection: the pool that takes it deletes it.
    lua_settop (lua, 0);
    lua_gc (lua, LUA_GCCOLLECT, 0);
    delete copy;

    for (const char* chunk : { "return qlfilecopyjob ('/a.wav', '/b.wav')", "return 42", "return nil",
                               "return {}", "return io.stdout", "return 'text'" })
        EXPECT_EQ (nullptr, runnable (chunk)) << chunk;
}

TEST_F (RunnableJobsState, TheConstructorsRaiseTheJobsOwnErrors)
{
    qltest::LogCapture log;
    EXPECT_EQ ("error: invalid parameters", lua.eval ("return createFileCopier ('/a.wav')"));
    EXPECT_TRUE (log.contains ("createFileCopier needs at least two arguments"));
    EXPECT_EQ ("error: invalid parameters", lua.eval ("return createConversionCopier ('/a.wav', '/b.wav', {}, 5)"));
}

} // namespace
