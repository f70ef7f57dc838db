/*
 * Gives the library tests a fixture with a support folder of its own, loaded template scripts and
 * a new controller, plus short helpers to create a library, add records and read queries back as
 * text. Setup runs in a fixed order, from folder override to application, scripts and controller,
 * and teardown goes the other way. Query results come back as strings, with marker texts for a
 * missing statement or row, so a failed lookup shows up in the comparison.
 */
#pragma once

#include "../DatabaseTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

namespace qltest
{
/** The template scripts the library tests build from: "Music" (facets Library, Category, Volume,
    Pathname), "min", "typed" (declared column types), "abc" (columns A, B, C) and templates whose callbacks fail. */
inline const char* const databaseOptionsFixture = R"LUA(
databaseOptions = { templates = { Music = {}, min = {}, abc = {}, typed = {}, noname = {}, blank = {}, nodesc = {}, onearg = {} } }

function databaseOptions:buildTable (name)
    if name == "Music" then
        createField ("Description")
        createField ("Category")
        createField ("SubCategory")
        createField ("Library")
        createField ("Keywords")
        createField ("Source")
        createField ("Scene")
        createDBField { name = "Notes" }
    elseif name == "typed" then
        createField ("Category")
        createDBField { name = "Rating2", type = "integer", nullable = false }
        createDBField { name = "Notes" }
        createDBField { name = "Stamp", type = "datetime" }
        createDBField { name = "Gain", type = "real", nullable = true }
    elseif name == "abc" then
        createField ("A") createField ("B") createField ("C")
    elseif name == "noname" then
        createField ("Before") createDBField {}
    elseif name == "blank" then
        createField ("Before") createDBField { name = "" }
    elseif name == "nodesc" then
        createField ("Before") createDBField ()
    elseif name == "onearg" then
        createField ("Library")
    end
end

function databaseOptions:getIndexes (name)
    if name == "Music" then return { "Description", "Keywords", 5 } end
    return {}
end

function databaseOptions:buildNormaledTables (name)
    if name == "Music" then
        createNormaledField ("Library", 64)
        createNormaledField ("Category", 64)
        createNormaledField ("Volume", 64)
        createNormaledField ("Pathname", 255)
    elseif name == "onearg" then
        createNormaledField ("Library")
    end
end

function databaseOptions:buildIXMLFields ()
    createField ("ixmlTrackLayout", 64)
    createField ("ixmlNote", 64)
end
)LUA";

/** A support folder of its own with the template scripts loaded, and a controller. */
struct LibraryFixture : public ::testing::Test
{
    /* Declared first and so destroyed last: the folder outlives the other members. */
    TempFolder support;
    QLApplication::Ptr app;
    std::unique_ptr<QLSQLiteController> controller;

    LibraryFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        /* EXPECT is used because a fatal assertion returns from the function, which a constructor
           does not allow. Running the script for every test also puts databaseOptions back after a
           test that replaced it. */
        EXPECT_EQ (QLLua::getInstance()->runString (databaseOptionsFixture), 0);
        controller = std::make_unique<QLSQLiteController>();
    }

    ~LibraryFixture() override
    {
        /* Members are destroyed after this body, when the override is already cleared, so the
           controller is let go by hand first. */
        controller.reset();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    juce::File libraryFile (const juce::String& name) const
    {
        return support.child ("Databases").getChildFile (name + ".sqlite");
    }

    void create (const juce::String& name = "Effects", const juce::String& templateName = "")
    {
        /* A failed ASSERT leaves this method but not the calling test, which runs on with the
           failure recorded. */
        ASSERT_TRUE (controller->createDatabase (name, templateName, false).wasOk());
    }

    /** All rows of a query, each row's columns joined by "|". */
    juce::StringArray rows (const juce::String& sql)
    {
        juce::StringArray result;
        auto statement = controller->getDatabase()->prepare (sql);

        if (statement == nullptr)
            return { "<no statement>" };

        statement->execute();

        /* An empty row marks the end of the result. */
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        {
            juce::StringArray columns;
            /* An empty cell is added as an empty string. A query that must tell NULL from empty
               text wraps the column in ifnull. */
            for (int i = 0; i < (int) row.size(); ++i)
                columns.add (row[(size_t) i].empty() ? juce::String() : sqliteRowGetString (row, i));
            result.add (columns.joinIntoString ("|"));
        }

        return result;
    }

    /* Gives the first row with its columns joined, so a query for two columns yields text such as
       "Bach|Decca". */
    juce::String scalar (const juce::String& sql)
    {
        auto all = rows (sql);
        return all.isEmpty() ? juce::String ("<no row>") : all[0];
    }

    static boost::shared_ptr<QLCFDictionary> record (std::initializer_list<std::pair<const char*, const char*>> texts)
    {
        auto r = boost::make_shared<QLCFDictionary>();
        for (auto& [key, value] : texts)
            r->setString (value, key);
        return r;
    }

    int add (const juce::String& path, std::initializer_list<std::pair<const char*, const char*>> texts = {})
    {
        auto r = record (texts);
        r->setString (path, "FilePath");
        /* Tests take a result above 0 as the new record's id and expect -1 from a failed write. */
        return controller->addRecord (r, true, 0, false);
    }
};
}
