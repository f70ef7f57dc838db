#pragma once

#include "LuaTestState.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

namespace qltest
{
/** A support folder of its own (the preferences model is made on it), with the script folders
    "Helpers" and "Resources" beside the test executable, as the program has them. */
struct ScriptingFixture : public ::testing::Test
{
    TempFolder support;
    QLApplication::Ptr app;

    ScriptingFixture()
    {
        getLuaHelpersFolder().createDirectory();
        getLuaResourcesFolder().createDirectory();
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~ScriptingFixture() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    static std::string packageField (lua_State* L, const char* field)
    {
        lua_getglobal (L, "package");
        lua_getfield (L, -1, field);
        std::string value = lua_isstring (L, -1) ? lua_tostring (L, -1) : "";
        lua_pop (L, 2);
        return value;
    }

    static std::string pathEntry (const juce::File& folder)
    {
        return (folder.getFullPathName() + "/?.lua;").toStdString();
    }
};

/** The template the library is made from: a few descriptive text fields. */
inline const char* const scriptingLibraryOptions = R"LUA(
databaseOptions = { templates = { Scripted = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Notes")
    createField ("Lyrics")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) end
function databaseOptions:buildIXMLFields () end
)LUA";

/** A SQLite library made with the controller, whose records the tests read back with SQL. */
struct ScriptingLibraryFixture : public ScriptingFixture
{
    std::unique_ptr<QLSQLiteController> controller;

    ScriptingLibraryFixture()
    {
        app->setLanguage ("en");
        EXPECT_EQ (QLLua::getInstance()->runString (scriptingLibraryOptions), 0);
        controller = std::make_unique<QLSQLiteController>();
        EXPECT_TRUE (controller->createDatabase ("Scripted", "Scripted", false).wasOk());
    }

    ~ScriptingLibraryFixture() override
    {
        controller.reset();
    }

    /** Adds a record with the path and text fields; the new record id. */
    int add (const juce::String& path, std::initializer_list<std::pair<const char*, const char*>> texts = {})
    {
        auto r = boost::make_shared<QLCFDictionary>();
        for (auto& [key, value] : texts)
            r->setString (value, key);
        r->setString (path, "FilePath");
        return controller->addRecord (r, true, 0, false);
    }

    /** The first row of a query, its columns joined by "|" ("NULL" for null). */
    juce::String scalar (const juce::String& sql)
    {
        auto statement = controller->getDatabase()->prepare (sql);
        if (statement == nullptr)
            return "<no statement>";
        const auto row = statement->executeAndFetchRow();
        if (row.empty())
            return "<no row>";
        juce::StringArray columns;
        for (int i = 0; i < (int) row.size(); ++i)
            columns.add (row[(size_t) i].empty() ? juce::String ("NULL") : sqliteRowGetString (row, i));
        return columns.joinIntoString ("|");
    }

    void execute (const juce::String& sql)
    {
        controller->getDatabase()->execute (sql);
    }
};

/** A Lua state factory that never makes one, for the paths taken when no state can be created. */
inline lua_State* noLuaState()  { return nullptr; }
}
