#pragma once

#include "QLJuce.h"

#include <lua.hpp>

/**
    The one check by which a batch runner takes a job back from a script. Scripts see copy and
    transfer jobs as the userdata types `qlfilecopyjob` and `qltransferjob`; only those made by
    the runner's own constructors belong to the program (Lua never collects them), so only those
    may go into a thread pool, which then owns and deletes them. Anything else a script returns
    (another userdata, a job Lua owns and will collect) is no runnable job.
*/
namespace RunnableJobs
{
/** The job at the stack index when it is a program-owned `qlfilecopyjob` or `qltransferjob`,
    else null. The stack is left as it was. */
juce::ThreadPoolJob* runnableJobAt (lua_State* L, int index);

/** Lua functions: build a copy job (the arguments of `qlfilecopyjob`) or a conversion-and-
    transfer job (those of `qltransferjob`) and push it as program-owned userdata. Fewer than two
    arguments are logged as an assertion before the job's own checks, which raise their errors. */
int createProgramOwnedCopyJob (lua_State* L);
int createProgramOwnedTransferJob (lua_State* L);
}
