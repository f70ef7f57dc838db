#include "QLTestSupport.h"
#include "LuaTestState.h"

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
}
