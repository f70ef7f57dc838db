#include "preferences/QLApplicationTestSupport.h"

#include "database/sqlite_controller/QLSQLiteController.h"
#include "scripting/mainstate/QLLua.h"

#include <gtest/gtest.h>

extern "C"
{
#include <lua.h>
#include <lauxlib.h>
}

namespace
{
/** The Lua resources the program ships, beside the tests' own folder in the source tree. */
juce::File shippedResource (const juce::String& name)
{
    return qltest::testSourceFolder().getParentDirectory().getParentDirectory()
               .getChildFile ("src/app/exe/Resources").getChildFile (name);
}

/** Runs a shipped module in the main state as `require` would, after forgetting any earlier
    `databaseOptions`. */
void loadShippedTemplates (const juce::String& existing = {})
{
    auto* lua = QLLua::getInstance();
    ASSERT_EQ (lua->runString (("databaseOptions = nil " + existing).toRawUTF8()), 0);
    ASSERT_EQ (lua->runString (shippedResource ("databaseoptions.lua").loadFileAsString().toRawUTF8()), 0);
}

juce::StringArray filterBrowserFieldsOf (const juce::String& templateName)
{
    auto* L = QLLua::getInstance()->getLuaState();
    juce::StringArray fields;
    if (luaL_dostring (L, ("return databaseOptions:getFilterBrowser (\"" + templateName + "\")").toRawUTF8()) == 0
        && lua_istable (L, -1))
    {
        for (int i = 1; ; ++i)
        {
            lua_rawgeti (L, -1, i);
            if (! lua_isstring (L, -1))
            {
                lua_pop (L, 1);
                break;
            }
            fields.add (lua_tostring (L, -1));
            lua_pop (L, 1);
        }
    }
    lua_settop (L, 0);
    return fields;
}
}

// A fresh installation has no site templates: the program's own must make a usable library,
// with its columns, value lists and the filter browser's first fields.
TEST (ShippedTemplates, EachTemplateBuildsALibraryWithItsColumnsFacetsAndBrowserFields)
{
    TestApplication test;
    test.start();
    loadShippedTemplates();

    struct Case { const char* templateName; const char* column; const char* facet; const char* firstBrowserField; };
    const Case cases[] = {
        { "Music and FX",  "SubCategory", "Library", "Category" },
        { "Music",         "Composer",    "Artist",  "Genre" },
        { "Sound Effects", "Microphone",  "Designer", "Category" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.templateName);
        QLSQLiteController library;
        const auto name = juce::String ("Shipped") + juce::String (c.templateName).removeCharacters (" ");
        ASSERT_TRUE (library.createDatabase (name, c.templateName, false).wasOk());

        const auto columns = library.getColumnNames();
        ASSERT_NE (columns, nullptr);
        EXPECT_TRUE (columns->contains (c.column));
        EXPECT_TRUE (columns->contains ("Description"));
        EXPECT_TRUE (columns->contains ("Filename")) << "the program's own columns stay";

        const auto facets = library.getFacetTableNames();
        ASSERT_NE (facets, nullptr);
        EXPECT_TRUE (facets->contains (c.facet));

        const auto browser = filterBrowserFieldsOf (c.templateName);
        ASSERT_FALSE (browser.isEmpty());
        EXPECT_EQ (browser[0], c.firstBrowserField);
    }
}

// A site that defined its own templates before the program's module runs keeps them.
TEST (ShippedTemplates, ASitesOwnTemplatesAreKept)
{
    TestApplication test;
    test.start();
    loadShippedTemplates ("databaseOptions = { templates = { Site = {} } }");

    auto* L = QLLua::getInstance()->getLuaState();
    ASSERT_EQ (luaL_dostring (L, "return databaseOptions.templates.Site ~= nil and databaseOptions.templates.Music == nil"), 0);
    EXPECT_TRUE (lua_toboolean (L, -1));
    lua_settop (L, 0);
    QLLua::getInstance()->runString ("databaseOptions = nil");
}
