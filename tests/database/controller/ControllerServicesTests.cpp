/*
 * Exercises the services around the database controller: Lua-backed helpers, the Lua runner and
 * the preferences model. The Lua tests share one main state through the QLLua singleton, so each
 * sets up the globals it reads, and most compare the stack height before and after a call. Log
 * captures count assertions and look for error text. The preferences test runs in a temporary
 * support folder and depends on object lifetime, because releasing the last reference is what
 * saves the values and clears the crash marker.
 */
#include "../DatabaseTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseHelpers.h"
#include "scripting/mainstate/QLLua.h"

#include <lua.hpp>

#include <thread>

namespace
{
lua_State* mainState()
{
    return QLLua::getInstance()->getLuaState();
}
}

TEST (QLDatabaseHelpers, TemplateNamesAreTheStringKeysSortedWithCapitalsFirst)
{
    // The integer key 1 is there to be left out: only "A" and "b" may come back, with one
    // assertion logged on the way.
    ASSERT_EQ (QLLua::getInstance()->runString ("databaseOptions = { templates = { b = {}, A = {}, [1] = {} } }"), 0);

    qltest::LogCapture log;
    const int top = lua_gettop (mainState());
    EXPECT_EQ (QLDatabaseHelpers::getTemplateNames(), juce::StringArray ("A", "b"));
    EXPECT_EQ (qltest::countAssertions (log), 1);
    EXPECT_EQ (lua_gettop (mainState()), top);

    ASSERT_EQ (QLLua::getInstance()->runString ("databaseOptions = nil"), 0);
    EXPECT_TRUE (QLDatabaseHelpers::getTemplateNames().isEmpty());
    // The capture spans both calls, so 2 means one further assertion for the missing table.
    EXPECT_EQ (qltest::countAssertions (log), 2);
    EXPECT_EQ (lua_gettop (mainState()), top);
}

TEST (QLDatabaseHelpers, ReloadingFieldsLoadsTheModuleAgain)
{
    const juce::String chunk (QLDatabaseHelpers::fieldsReloadChunk);
    EXPECT_EQ (chunk, "package.loaded.fields = nil require \"fields\"");
    EXPECT_EQ (chunk.length(), 44);

    // Lua caches a module in package.loaded, so two requires run the preload function once and
    // loads is 1. The reload clears that entry, which makes the next require run it again and
    // gives 2.
    ASSERT_EQ (QLLua::getInstance()->runString ("loads = 0 package.preload.fields = function() loads = loads + 1 return {} end "
                                                "require 'fields' require 'fields'"), 0);

    qltest::LogCapture log;
    QLDatabaseHelpers::reloadFieldsModule();
    lua_getglobal (mainState(), "loads");
    EXPECT_EQ (lua_tointeger (mainState(), -1), 2);
    lua_pop (mainState(), 1);
    EXPECT_FALSE (log.contains ("[ ERROR ]"));
}

TEST (QLLuaServices, FailingChunksReportTheirErrorAndLeaveTheStateUsable)
{
    auto* lua = QLLua::getInstance();
    const int top = lua_gettop (mainState());

    qltest::LogCapture log;
    // Level 0 stops Lua from putting a position before the message, so the expected text holds
    // plain "boom".
    EXPECT_EQ (lua->runString ("error('boom', 0)"), 1);
    EXPECT_EQ (lua->lastError, "[ ERROR ]1:boom\n->error('boom', 0)");
    EXPECT_EQ (lua_gettop (mainState()), top);

    EXPECT_EQ (lua->runString ("return 1, 2"), 0);
    EXPECT_EQ (lua->lastError, "");
    // Returned values stay on the stack for the caller, who has to drop them, as the next line
    // does.
    EXPECT_EQ (lua_gettop (mainState()), top + 2);
    lua_settop (mainState(), top);

    // A job state on a worker thread: logged only, nothing shown.
    int outcome = -1;
    std::thread worker ([&outcome] {
        lua_State* state = luaL_newstate();
        outcome = runLuaString (state, "this is not lua");
        lua_close (state);
    });
    // The thread writes outcome through a reference, so it may be read only after the join.
    worker.join();

    EXPECT_EQ (outcome, 1);
    EXPECT_TRUE (log.contains ("[ ERROR ]1:[string \"this is not lua\"]:1:"));
    EXPECT_EQ (runLuaString (mainState(), "x = 1"), 0);
}

TEST (QLApplicationServices, PreferencesLiveInTheSupportFolderAndMarkACrash)
{
    qltest::TempFolder folder;
    QLApplication::setSupportFolderOverride (folder.get());

    {
        auto app = QLApplication::getInstance();
        EXPECT_EQ (app->getSupportFolder(), folder.get());
        EXPECT_FALSE (app->crashedOnLastRun);
        EXPECT_TRUE (folder.child (".crashfile").existsAsFile());
        EXPECT_EQ (app.get(), QLApplication::getInstance().get());

        struct Case { const char* stored; bool expected; };
        const Case bools[] = { { "1", true }, { "0", false }, { "2", true }, { "yes", false } };
        for (auto& b : bools)
        {
            // The fallback passed below is the opposite of the expected value, so an answer that
            // merely echoes it fails. "2" counts as true and "yes" as false.
            app->setPreference ("flag", b.stored);
            EXPECT_EQ (app->getBoolPreference ("flag", ! b.expected), b.expected) << b.stored;
        }
        EXPECT_TRUE (app->getBoolPreference ("absent", true));

        app->setIntPreference ("count", 42);
        EXPECT_EQ (app->getIntPreference ("count", 0), 42);
        app->v5Prefs.setProperty ("useLibraryWeighting", true, nullptr);

        std::unique_ptr<juce::StringArray> defaults (app->getDefaultFieldNames());
        EXPECT_EQ (defaults->size(), 16);
        EXPECT_EQ (defaults->getReference (0), "Description");
        EXPECT_EQ (defaults->getReference (15), "Category_J");
        EXPECT_EQ (app->getSystemFieldNames().size(), 18);
    }

    // The last reference went: a clean shut-down removes the marker and writes the file.
    EXPECT_FALSE (folder.child (".crashfile").exists());

    folder.child (".crashfile").create();
    auto again = QLApplication::getInstance();
    EXPECT_TRUE (again->crashedOnLastRun);
    EXPECT_EQ (again->getIntPreference ("count", 0), 42);
    EXPECT_TRUE ((bool) again->v5Prefs.getProperty ("useLibraryWeighting"));
    // Released before the override is lifted, so that the shut-down still works on the temporary
    // folder.
    again = nullptr;
    QLApplication::setSupportFolderOverride ({});
}
