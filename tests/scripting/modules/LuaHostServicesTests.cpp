#include "LuaTestState.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/files/RegularFileRead.h"
#include "scripting/modules/LuaPrint.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "scripting/mainstate/QLLua.h"

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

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

// A state's own set takes its modules from the one table by name, in the set's order, also those
// the common set leaves out; a place this library fills itself cannot be taken over from above.
TEST (LuaHostServices, AStatesOwnSetInstallsTheNamedModulesOfTheOneTableInItsOrder)
{
    registrarOrder.clear();
    ASSERT_TRUE (setLuaModuleRegistrar ("qlpopupmenu", [] (lua_State*) { registrarOrder.add ("qlpopupmenu"); return 1; }));
    ASSERT_TRUE (setLuaModuleRegistrar ("qlencrypt qldecrypt", [] (lua_State*) { registrarOrder.add ("cipher"); return 1; }));
    {
        LuaTestState common;
        EXPECT_EQ (registrarOrder, juce::StringArray ({ "cipher" }));   // qlpopupmenu is no common module
    }

    registrarOrder.clear();
    {
        qltest::LogCapture log;
        const auto L = luaL_newstate();
        static const char* const set[] = { "qlpopupmenu", "ql", "qlencrypt qldecrypt", "qlmemoryblock" };
        EXPECT_EQ (registerLuaModuleSet (L, set), 1);
        EXPECT_EQ (registrarOrder, juce::StringArray ({ "qlpopupmenu", "cipher" }));
        EXPECT_EQ (lua_gettop (L), 0);
        lua_getglobal (L, "ql");
        lua_getglobal (L, "qlmemoryblock");
        lua_getglobal (L, "yajl");
        EXPECT_TRUE (lua_istable (L, -3));
        EXPECT_FALSE (lua_isnil (L, -2));
        EXPECT_TRUE (lua_isnil (L, -1));   // not in the set
        lua_close (L);

        EXPECT_FALSE (setLuaModuleRegistrar ("qlmemoryblock", nullptr));
        EXPECT_FALSE (setLuaModuleRegistrar ("yajl", nullptr));
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }
    setLuaModuleRegistrar ("qlpopupmenu", nullptr);
    setLuaModuleRegistrar ("qlencrypt qldecrypt", nullptr);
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

// Scripts are read as every file the program is given by name: require, dofile and loadfile
// take a module that is a regular file within the bound as Lua's own loaders do (the same
// search, chunk name and messages), and a FIFO, a link to /dev/zero or a file over the bound
// under a module's name is an error naming the file, at once, with one log line.
TEST (LuaHostServices, ScriptFilesAreReadOnlyWhenTheyAreRegularFilesWithinTheBound)
{
    qltest::TempFolder folder;
    ASSERT_TRUE (folder.child ("good.lua").replaceWithText ("return 'good from ' .. debug.getinfo (1, 'S').source"));
    ASSERT_TRUE (folder.child ("broken.lua").replaceWithText ("return ("));
    ASSERT_EQ (::mkfifo (folder.child ("fifo.lua").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", folder.child ("zero.lua").getFullPathName().toRawUTF8()), 0);
    {
        juce::FileOutputStream large (folder.child ("large.lua"));
        ASSERT_TRUE (large.openedOk());
        ASSERT_TRUE (large.setPosition (qlfiles::maxScriptFileBytes));
        ASSERT_TRUE (large.writeText ("x", false, false, nullptr));
    }

    LuaTestState L;
    addLuaPath (L, folder.get());
    const auto path = folder.get().getFullPathName().toStdString();
    qltest::LogCapture log;

    EXPECT_EQ (L.eval ("return require 'good'"), "good from @" + path + "/good.lua");
    EXPECT_EQ (L.eval (("return dofile '" + path + "/good.lua'").c_str()), "good from @" + path + "/good.lua");
    EXPECT_THAT (L.eval ("return select (2, pcall (require, 'missing'))"), ::testing::HasSubstr ("no file '" + path + "/missing.lua'"));
    EXPECT_THAT (L.run ("require 'broken'"), ::testing::HasSubstr ("error loading module 'broken' from file '" + path + "/broken.lua'"));

    for (auto* name : { "fifo", "zero", "large" })
    {
        SCOPED_TRACE (name);
        const auto file = path + "/" + name + ".lua";
        const auto why = std::string (name) == "large" ? "is larger than 16 MB" : "is not a regular file";
        EXPECT_EQ (L.run (("require '" + std::string (name) + "'").c_str()),
                   "error loading module '" + std::string (name) + "' from file '" + file
                       + "':\n\tcannot open " + file + ": " + why);
        EXPECT_THAT (L.run (("dofile '" + file + "'").c_str()), ::testing::HasSubstr ("cannot open " + file + ": " + why));
        EXPECT_EQ (L.eval (("local f, message = loadfile '" + file + "' return tostring (f) .. ' ' .. message").c_str()),
                   "nil cannot open " + file + ": " + why);
        EXPECT_EQ (log.lines().indexOf ("Not read: " + juce::String (file) + " " + why) >= 0, true);
    }
    // Each refusal told once, however often the file was asked for.
    EXPECT_EQ (log.lines().size(), 3) << log.lines().joinIntoString ("\n").toStdString();
}
