/*
 * Tests how Lua states for jobs are made and set up: the module search path, the globals present,
 * and what happens when the init function or the state factory fails. Further tests cover the
 * qlsystem functions for alerts and public key encryption, and the logging functions of the file
 * copier. States come from newLuaState and are closed through ClosedState, or are an LuaTestState
 * on which one registration function is tried by itself. Expected paths are built from the same
 * folder functions the code uses, so nothing depends on where the tests run.
 */
#include "ScriptingTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "scripting/stores/QLLuaProcessLogger.h"

#include <set>

using qltest::ScriptingFixture;

namespace
{
std::set<std::string> globalNames (lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil (L);
    while (lua_next (L, LUA_GLOBALSINDEX) != 0)
    {
        // lua_next pushes key and value; popping the value leaves the key as the start of the next
        // step. The type is tested before lua_tostring, which would change a number key in place
        // and confuse the traversal.
        lua_pop (L, 1);
        if (lua_type (L, -1) == LUA_TSTRING)
            names.insert (lua_tostring (L, -1));
    }
    return names;
}

// Reads the path from a plain state instead of writing it down, since it depends on the Lua build
// and the environment.
std::string defaultLuaPath()
{
    lua_State* bare = luaL_newstate();
    luaL_openlibs (bare);
    const auto path = ScriptingFixture::packageField (bare, "path");
    lua_close (bare);
    return path;
}

// Closes the state at the end of the scope, also when an assertion leaves the test early. A null
// state is allowed, because newLuaState can fail.
struct ClosedState
{
    explicit ClosedState (lua_State* s) : L (s) {}
    ~ClosedState()  { if (L != nullptr) lua_close (L); }
    lua_State* L;
};
}

using LuaJobStates = ScriptingFixture;

TEST_F (LuaJobStates, EmptyInitGivesOnlyStandardLibrariesPrintSupportPathAndScriptFolders)
{
    ClosedState job (newLuaState (nullptr, {}));
    ASSERT_NE (job.L, nullptr);

    // The order is the search order: support folder, helpers, resources, then Lua's own entries.
    EXPECT_EQ (packageField (job.L, "path"), pathEntry (support.get()) + pathEntry (getLuaHelpersFolder())
                                                 + pathEntry (getLuaResourcesFolder()) + defaultLuaPath());

    lua_getglobal (job.L, "supportPath");
    EXPECT_EQ (juce::String (lua_tostring (job.L, -1)), support.get().getFullPathName());
    lua_pop (job.L, 1);

    // The expected names are taken from a bare state with the standard libraries plus the two
    // additions. Comparing whole sets makes the test fail on an extra global as well as on a
    // missing one.
    lua_State* bare = luaL_newstate();
    luaL_openlibs (bare);
    auto expected = globalNames (bare);
    lua_close (bare);
    expected.insert ("qlprint");
    expected.insert ("supportPath");
    EXPECT_EQ (globalNames (job.L), expected);
}

TEST_F (LuaJobStates, CallersFolderListKeepsTheSupportFolderOnceAndSeesTheAdditions)
{
    const auto own = support.child ("own").getFullPathName();
    // The support folder is already in the list, in second place. newLuaState has to leave it
    // there once and append the helpers and resources folders to this very array, which the caller
    // then sees.
    LuaFolderList folders (new juce::StringArray { own, support.get().getFullPathName() });

    ClosedState job (newLuaState (folders, registerLuaModules));
    const juce::StringArray expected { own, support.get().getFullPathName(),
                                       getLuaHelpersFolder().getFullPathName(),
                                       getLuaResourcesFolder().getFullPathName() };
    EXPECT_EQ (*folders, expected);
    // rfind with position 0 tries a match at the start alone, so a result of 0 means the path
    // begins with this text.
    EXPECT_EQ (packageField (job.L, "path").rfind ((own + "/?.lua;").toStdString() + pathEntry (support.get())
                                                       + pathEntry (getLuaHelpersFolder()), 0), 0u);

    lua_getglobal (job.L, "yajl");
    EXPECT_TRUE (lua_istable (job.L, -1));
    lua_pop (job.L, 1);
}

TEST_F (LuaJobStates, FailingInitIsLoggedAndTheStateStillMade)
{
    qltest::LogCapture log;
    // This init function returns 0, where registerLuaModules reports success otherwise; the state
    // must still come back with its basic functions.
    ClosedState job (newLuaState (nullptr, [] (lua_State*) { return 0; }));
    ASSERT_NE (job.L, nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    lua_getglobal (job.L, "qlprint");
    EXPECT_TRUE (lua_isfunction (job.L, -1));
}

TEST_F (LuaJobStates, NoStateWhenLuaCannotMakeOne)
{
    setLuaStateFactory (qltest::noLuaState);
    lua_State* L = newLuaState (nullptr, registerLuaModules);
    // The factory is a global setting, so it is put back before the check and later tests get real
    // states again.
    setLuaStateFactory (nullptr);
    EXPECT_EQ (L, nullptr);
}

TEST_F (LuaJobStates, ConfigurationPutsResourcesThenHelpersFirstAndTheExecutableFolderInCPath)
{
    LuaTestState lua;
    // An entry is added first, so the test shows that configuring puts its folders in front of
    // what is there and keeps the rest.
    addLuaPath (lua, support.get());
    const auto earlier = packageField (lua, "path");

    configureLuaState (lua);

    EXPECT_EQ (packageField (lua, "path"), pathEntry (getLuaResourcesFolder()) + pathEntry (getLuaHelpersFolder()) + earlier);
    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_EQ (packageField (lua, "cpath").rfind ((executableFolder.getFullPathName() + "/?.so;").toStdString(), 0), 0u);
    EXPECT_EQ (lua.eval ("return qlsystem.resourcePath"), (getLuaResourcesFolder().getFullPathName() + "/").toStdString());
    EXPECT_EQ (lua.eval ("return tostring(qlsystem.debug) .. tostring(qlsystem.japan)"), "falsefalse");
}

TEST_F (LuaJobStates, QLSystemAlertsTakeTheirTextFromTheLastArgument)
{
    // The recorder is declared before the scoped presenter and is therefore destroyed after it.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    LuaTestState lua;
    registerQlSystem (lua, "/res/");

    // With three arguments the last one is the text and the title is left empty. OK is button 0
    // and gives true; the answer 1 set below stands for Cancel and gives false.
    EXPECT_EQ (lua.eval ("return tostring(qlsystem.displayAlertOkCancel('a', 'b', 'c'))"), "true");
    alerts.setAnswer (1);
    EXPECT_EQ (lua.eval ("return tostring(qlsystem.displayAlertOkCancel('Title', 'Text'))"), "false");
    // A table as last argument is no text: no error is raised and no alert appears, which is why
    // four calls leave three alerts.
    EXPECT_EQ (lua.run ("qlsystem.displayAlert('ignored', {})"), "");
    EXPECT_EQ (lua.run ("qlsystem.displayAlert('first', 'shown')"), "");

    const auto shown = alerts.alerts();
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[0].title, "");
    EXPECT_EQ (shown[0].text, "c");
    EXPECT_EQ (shown[0].buttons, juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_EQ (shown[1].title, "Title");
    EXPECT_EQ (shown[1].text, "Text");
    EXPECT_EQ (shown[2].title, "Scripting Error");
    EXPECT_EQ (shown[2].text, "shown");
    EXPECT_EQ (shown[2].buttons, juce::StringArray ({ "OK" }));
}

TEST_F (LuaJobStates, PublicKeyFunctionsUseTheConfiguredKeyOnly)
{
    LuaTestState lua;
    registerQlSystem (lua, "/res/");

    // Without a configured key the binary holds none to fall back on.
    EXPECT_EQ (lua.eval ("local ok, e = pcall(qlsystem.encryptUsingPublic, 'x') return e"),
               "no public key is set (preference \"luaPublicKey\")");

    juce::RSAKey publicKey, privateKey;
    juce::RSAKey::createKeyPair (publicKey, privateKey, 256);
    // The state was registered before this preference existed, so the key has to be looked up when
    // a function is called.
    app->setPreference (luaPublicKeyPreference, publicKey.toString());

    juce::BigInteger expected;
    // The script's number 12 is encrypted as the text "12". JUCE reads the bytes lowest first, so
    // 0x31 0x32 becomes 0x3231, or 12849, before the key is applied.
    expected.loadFromMemoryBlock (juce::MemoryBlock ("12", 2));
    publicKey.applyToValue (expected);
    const auto cipherText = lua.eval ("return qlsystem.encryptUsingPublic(12)");
    EXPECT_EQ (cipherText, expected.toString (16).toLowerCase().toStdString());

    // The private half goes into the same preference, so decryptUsingPublic can undo the
    // encryption made with the public half and return "12".
    app->setPreference (luaPublicKeyPreference, privateKey.toString());
    lua_pushstring (lua.L, cipherText.c_str());
    lua_setglobal (lua.L, "cipherText");
    EXPECT_EQ (lua.eval ("return qlsystem.decryptUsingPublic(cipherText)"), "12");

    EXPECT_EQ (lua.eval ("local ok, e = pcall(qlsystem.encryptUsingPublic, {}) return tostring(ok) .. ' ' .. e"), "false Not a string");
    EXPECT_EQ (lua.eval ("local ok, e = pcall(qlsystem.decryptUsingPublic) return e"), "Not a string");
    app->removePreference (luaPublicKeyPreference);
}

TEST_F (LuaJobStates, FileCopierStatesLogThroughTheProcessLogger)
{
    // The logger is created first and held here, so the functions registered below write to it and
    // its error list can still be read after the state is closed.
    auto logger = QLLuaProcessLogger::getOrCreate (support.child ("copier.sqlite"));
    {
        ClosedState job (newLuaState (nullptr, registerLuaModules));
        EXPECT_EQ (registerFileCopierFunctions (job.L), 1);
        ASSERT_EQ (luaL_dostring (job.L, "logError (4, 'copy failed', 'Copy') logInfo ('done') "
                                         "logExport ('/a.wav', '/b.wav', { Description = 'x' })"), 0);
    }
    // Three entries were logged, and logError's is the one that counts as an error.
    EXPECT_EQ (logger->getErrorCount(), 1);
    EXPECT_EQ (logger->getError (0)->getString ("error"), "copy failed");
}
