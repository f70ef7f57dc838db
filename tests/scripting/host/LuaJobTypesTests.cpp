#include "QLTestSupport.h"
#include "LuaTestState.h"

#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/stores/jobs/TransferThreadPoolJob.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/stores/QLLuaProcessLogger.h"

namespace
{
/** A job state as the file copier makes it: its functions on top of the common set. */
struct LuaJobTypes : public ::testing::Test
{
    qltest::TempFolder folder;
    QLLuaProcessLogger::Ptr logger = QLLuaProcessLogger::getOrCreate (folder.child ("jobs.sqlite"));
    LuaTestState lua;

    LuaJobTypes()  { EXPECT_EQ (registerFileCopierFunctions (lua), 1); }
};

TEST_F (LuaJobTypes, ConstructorsRefuseWrongArgumentsIncludingTooMany)
{
    const auto destination = folder.child ("out").getFullPathName().toStdString();
    struct Case { std::string call; };
    const Case cases[] = {
        { "qltransferjob('/a.wav', '" + destination + "', {})" },
        { "qltransferjob('/a.wav', '" + destination + "', {}, 5)" },
        { "qltransferjob('/a.wav', '" + destination + "', {}, nil, 1)" },
        { "qlfilecopyjob('/a.wav')" },
        { "qlfilecopyjob('/a.wav', '/b.wav', 5)" },
        { "qlfilecopyjob('/a.wav', '/b.wav', nil, 1)" },
    };
    for (auto& c : cases)
        EXPECT_EQ (lua.eval (("return " + c.call).c_str()), "error: invalid parameters") << c.call;
}

TEST_F (LuaJobTypes, ACopyJobHasNoMethodsAndIsCollected)
{
    EXPECT_EQ (lua.eval ("local j = qlfilecopyjob('/a.wav', '/b.wav', { Description = 'd' }) "
                         "return type(j) .. tostring(j.runJob) .. tostring(j.anything)"),
               "userdatanilnil");
    EXPECT_EQ (lua.eval ("local j = qlfilecopyjob('/a.wav', '/b.wav') j = nil collectgarbage() collectgarbage() return 'collected'"),
               "collected");
}

/** Makes a job through its script constructor, keeps it in the global of that name, and follows
    its record, which lives exactly as long as the job. */
template <class Job>
boost::weak_ptr<QLCFDictionary> makeScriptJob (LuaTestState& lua, const std::string& global, const std::string& call)
{
    EXPECT_EQ (lua.run ((global + " = " + call + " return " + global).c_str()), "") << call;
    auto* job = LuaClassBinder<Job>::test (lua, -1);
    lua_settop (lua, 0);
    if (job == nullptr || job->record == nullptr)
    {
        ADD_FAILURE() << "no job with a record from " << call;
        return {};
    }
    return job->record;
}

TEST_F (LuaJobTypes, ACollectedJobIsDeletedOnceAndNotBefore)
{
    const auto destination = folder.child ("out").getFullPathName().toStdString();
    std::vector<boost::weak_ptr<QLCFDictionary>> records {
        makeScriptJob<CopyThreadPoolJob> (lua, "copy", "qlfilecopyjob('/a.wav', '/b.wav', { Description = 'd' })"),
        makeScriptJob<TransferThreadPoolJob> (lua, "transfer", "qltransferjob('/a.wav', '" + destination + "', {}, { Description = 'd' })"),
    };

    // Still referenced by the script: a collection leaves each job alone.
    lua.run ("collectgarbage() collectgarbage()");
    for (auto& record : records)
        EXPECT_FALSE (record.expired());

    // Unreferenced, and collected again: deleted by the first collection, and a second delete
    // would be a double free (the sanitizer run reports it).
    EXPECT_EQ (lua.run ("copy, transfer = nil, nil collectgarbage() collectgarbage()"), "");
    for (auto& record : records)
        EXPECT_TRUE (record.expired());
}
}
