/*
 * Turns script arguments into program-owned copy or transfer jobs, and turns a script's return
 * value back into a job only if the program owns it. The two halves meet in the registry metatable
 * of each job type: a job pushed here is found again through that type's "do not trash" table,
 * which is keyed by the userdata itself.
 */
#include "foundation/stores/jobs/RunnableJobs.h"

#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/stores/jobs/TransferThreadPoolJob.h"

namespace
{
// The binder lists userdata whose object the program owns in the weak-keyed "do not trash"
// table of the type's registry metatable.
template <class Job>
Job* runnableJobsProgramOwned (lua_State* L, int index)
{
    auto* job = LuaClassBinder<Job>::test (L, index);
    if (job == nullptr)
        return nullptr;

    // The pushes below would shift a relative index: with three values on the stack, -1 becomes 3
    // + -1 + 1 = 3. Pseudo-indices do not move and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop (L) + index + 1;
    luaL_getmetatable (L, Job::luaTypeName);
    lua_getfield (L, -1, "do not trash");
    bool owned = false;
    if (lua_istable (L, -1))
    {
        lua_pushvalue (L, index);
        lua_rawget (L, -2);
        owned = lua_toboolean (L, -1) != 0;
        lua_pop (L, 1);
    }
    lua_pop (L, 2);
    return owned ? job : nullptr;
}

template <class Job>
int runnableJobsCreate (lua_State* L, const char* functionName)
{
    // Too few arguments are only logged; constructFromLua still runs and decides.
    if (lua_gettop (L) < 2)
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in RunnableJobs.cpp: ") + functionName
                                  + " needs at least two arguments");

    const char* error = nullptr;
    Job* job = Job::constructFromLua (L, error);
    if (job == nullptr)
    {
        lua_pushstring (L, error != nullptr ? error : "invalid parameters");
        return lua_error (L);
    }

    LuaClassBinder<Job>::push (L, job, false);
    return 1;
}
}

juce::ThreadPoolJob* RunnableJobs::runnableJobAt (lua_State* L, int index)
{
    if (lua_type (L, index) != LUA_TUSERDATA)
        return nullptr;
    if (auto* copy = runnableJobsProgramOwned<CopyThreadPoolJob> (L, index))
        return copy;
    return runnableJobsProgramOwned<TransferThreadPoolJob> (L, index);
}

int RunnableJobs::createProgramOwnedCopyJob (lua_State* L)
{
    return runnableJobsCreate<CopyThreadPoolJob> (L, "createFileCopier");
}

int RunnableJobs::createProgramOwnedTransferJob (lua_State* L)
{
    return runnableJobsCreate<TransferThreadPoolJob> (L, "createConversionCopier");
}
