#pragma once

#include "ControllerTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"

namespace qltest
{
/** The template of the edit tests: text fields with awkward names beside the usual ones, and
    "Library" as a facet. */
inline const char* const editsTemplate = R"LUA(
databaseOptions.templates["Edits"] = {}
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
    createField ("Notes")
    createField ("Lyrics")
    createField ("UserComments")
    createField ("it's")
    createField ("a]b")
    createField ("SubCategory")
    createField ("Manufacturer")
    createField ("CatID")
    createField ("ShootDate")
    createField ("GPSLat")
    createField ("GPSLon")
    createField ("GPSAlt")
end
)LUA";

/** A library of five records ("Old" in Description and Notes, a Library facet value each),
    open and listed whole. */
struct ControllerEdits : public ControllerFixture
{
    boost::shared_ptr<QLSQLiteController> library;
    std::vector<int> ids;

    /** With the content given (the fixture's own by default). */
    void openLibrary (int count = 5, TrellisContent* view = nullptr)
    {
        auto& c = controller();
        c.initialise();
        c.setContent (view != nullptr ? view : &content);
        ASSERT_EQ (QLLua::getInstance()->runString (editsTemplate), 0);
        library = boost::make_shared<QLSQLiteController>();
        ASSERT_TRUE (library->createDatabase ("Edits", "Edits", false).wasOk());

        for (int i = 0; i < count; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/s" + juce::String (i) + ".wav", "FilePath");
            record->setString ("s" + juce::String (i) + ".wav", "Filename");
            record->setString ("Old", "Description");
            record->setString ("Old", "Notes");
            record->setString ("Lib" + juce::String (i), "Library");
            juce::MemoryBlock picture ("JPEGDATA", 8);
            record->setData (picture, "Picture");
            ids.push_back (library->addRecord (record, true, 0, false));
            ASSERT_GT (ids.back(), 0);
        }

        ASSERT_TRUE (listWhole (library, &c));
    }

    juce::String field (int index, const char* name)  { return library->getFieldForRecID (ids[(size_t) index], name); }
    /** The first column of the query's first row; -1 without one. */
    int countOf (const juce::String& tableSuffix, const juce::String& where = {})
    {
        juce::String table;
        for (auto& name : library->getDatabase()->getTableNames())
            if (name.endsWith (tableSuffix))
                table = name;

        auto statement = library->getDatabase()->prepare ("select count(*) from `" + table + "`" + where);
        if (statement == nullptr)
            return -1;
        statement->execute();
        auto row = statement->fetchRow();
        return row.empty() ? -1 : sqliteRowGetString (row, 0).getIntValue();
    }

    juce::UndoManager& undo()  { return controller().getResultsListModel()->getUndoManager(); }
};

}
