#include "LuaTestState.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/modules/LuaPrint.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "scripting/mainstate/QLLua.h"

#include <thread>

namespace
{
std::string packageField (lua_State* L, const char* field)
{
    lua_getglobal (L, "package");
    lua_getfield (L, -1, field);
    std::string value = lua_tostring (L, -1);
    lua_pop (L, 2);
    return value;
}

juce::StringArray registrarOrder;
int recordCipherPlace (lua_State* L)
{
    lua_getglobal (L, "yajl");
    lua_getglobal (L, "ql");
    registrarOrder.add (juce::String ("cipher yajl=") + (lua_istable (L, -2) ? "set" : "unset")
                        + " ql=" + (lua_istable (L, -1) ? "set" : "unset"));
    lua_pop (L, 2);
    return 1;
}
int failingXmlPlace (lua_State* L)
{
    lua_getglobal (L, "ql");
    registrarOrder.add (juce::String ("xml ql=") + (lua_istable (L, -1) ? "set" : "unset"));
    lua_pushstring (L, "left on the stack");
    return 0;
}
}

TEST (LuaHostServices, QLPrintWritesOnlyStringsAndNumbersAsLines)
{
    qltest::LogCapture log;
    LuaTestState lua;
    registerLuaPrint (lua);
    ASSERT_EQ (lua.run ("qlprint('a', 1, nil, {}, true)"), "");
    EXPECT_EQ (log.lines(), juce::StringArray ({ "a", "1" }));
}

TEST (LuaHostServices, CommonModulesKeepTheirTwentyNinePlacesInOrder)
{
    int count = 0;
    const auto* slots = getCommonLuaModules (count);
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (slots[i].globals);

    EXPECT_EQ (names, juce::StringArray ({ "qlregex", "qlscanner", "findStems", "qlspellcheck", "qlmemoryblock",
                                           "qlvaluetree", "qltreeviewitem", "qlstring", "qlstringarray", "qltime",
                                           "curlnetwork", "yajl", "qlimage", "qlname", "qlsha", "qlfilereader",
                                           "qlfilewriter", "qldiriterator", "qlfile", "qlencrypt qldecrypt",
                                           "qlfilechooser", "qllogger", "strutil", "qlalertwindow", "qlbigint",
                                           "qlfileconverter", "decryptXMLString decryptXMLFunction", "qlvariant",
                                           "ql" }));
}

TEST (LuaHostServices, FailingRegistrarOnlyLogsAnAssertionAndTheStackIsKept)
{
    registrarOrder.clear();
    setLuaCipherFunctionsRegistrar (recordCipherPlace);
    setLuaXMLDecryptionRegistrar (failingXmlPlace);
    qltest::LogCapture log;
    LuaTestState lua;
    setLuaCipherFunctionsRegistrar (nullptr);
    setLuaXMLDecryptionRegistrar (nullptr);

    EXPECT_EQ (registrarOrder, juce::StringArray ({ "cipher yajl=set ql=unset", "xml ql=unset" }));
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    EXPECT_EQ (lua_gettop (lua.L), 0);
    EXPECT_EQ (lua.eval ("return tostring(ql.null) .. type(yajl.null)"), "nulluserdata");
}

TEST (LuaHostServices, RunStringKeepsResultsAndReportsErrorsWithTheChunk)
{
    auto* host = QLLua::getInstance();
    lua_State* L = host->getLuaState();
    const int top = lua_gettop (L);

    ASSERT_EQ (host->runString ("return 1, 2"), 0);
    EXPECT_EQ (lua_gettop (L), top + 2);
    EXPECT_EQ (lua_tointeger (L, -2), 1);
    EXPECT_EQ (lua_tointeger (L, -1), 2);
    EXPECT_TRUE (host->lastError.isEmpty());
    lua_settop (L, top);

    qltest::LogCapture log;
    EXPECT_EQ (host->runString ("error('boom', 0)"), 1);
    EXPECT_EQ (host->lastError, "[ ERROR ]1:boom\n->error('boom', 0)");
    EXPECT_EQ (log.lines(), juce::StringArray (host->lastError));
    EXPECT_EQ (lua_gettop (L), top);

    ASSERT_EQ (host->runString ("return 3"), 0);
    EXPECT_TRUE (host->lastError.isEmpty());
    lua_settop (L, top);
}

TEST (LuaHostServices, RunLuaStringShowsSyntaxErrorsOnlyOnTheMessageThread)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    qltest::LogCapture log;
    LuaTestState lua;

    EXPECT_EQ (runLuaString (lua, "return 1, 2"), 0);
    EXPECT_EQ (lua_gettop (lua.L), 2);
    lua_settop (lua.L, 0);

    EXPECT_EQ (runLuaString (lua, "this is not lua"), 1);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Lua Execution Error");
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ]1:[string \"this is not lua\"]:1:"));
    EXPECT_FALSE (alerts.alerts()[0].text.contains ("->"));
    EXPECT_TRUE (log.lines()[0].startsWith ("[ ERROR ]1:"));
    EXPECT_EQ (lua_gettop (lua.L), 0);

    alerts.clear();
    log.clear();
    int workerResult = -1;
    std::thread worker ([&] { workerResult = runLuaString (lua, "this is not lua"); });
    worker.join();
    EXPECT_EQ (workerResult, 1);
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_TRUE (log.lines()[0].startsWith ("[ ERROR ]1:"));
}

TEST (LuaHostServices, AddLuaPathNeedsAnExistingFolderButAddLuaCPathDoesNot)
{
    qltest::TempFolder temp;
    LuaTestState lua;
    const auto path = packageField (lua, "path");
    const auto cpath = packageField (lua, "cpath");
    const auto missing = temp.child ("missing");

    addLuaPath (lua, missing);
    EXPECT_EQ (packageField (lua, "path"), path);

    addLuaPath (lua, temp.get());
    EXPECT_EQ (packageField (lua, "path"), (temp.get().getFullPathName() + "/?.lua;").toStdString() + path);

    addLuaCPath (lua, missing);
    EXPECT_EQ (packageField (lua, "cpath"), (missing.getFullPathName() + "/?.so;").toStdString() + cpath);
}

TEST (LuaHostServices, AddingAFolderAgainMovesItsEntryToTheFrontOnce)
{
    qltest::TempFolder temp;
    LuaTestState lua;
    const auto path = packageField (lua, "path");
    const auto first = temp.child ("first"), second = temp.child ("second");
    first.createDirectory();
    second.createDirectory();
    const auto entry = [] (const juce::File& f) { return (f.getFullPathName() + "/?.lua;").toStdString(); };

    for (int i = 0; i < 3; ++i)
    {
        addLuaPath (lua, first);
        addLuaPath (lua, second);
    }
    EXPECT_EQ (packageField (lua, "path"), entry (second) + entry (first) + path);

    addLuaPath (lua, first);
    EXPECT_EQ (packageField (lua, "path"), entry (first) + entry (second) + path);
}
