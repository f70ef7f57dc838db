/*
 * Checks the tables, columns and indexes that a new library gets from the Lua template scripts of
 * the test fixture. The tests build a library through the controller, then compare SQLite's own
 * catalogue with the column and facet lists the controller reports. Messages from failing scripts
 * are read through a log capture, which has to exist before the library is built. Some tests also
 * look into the shared Lua state and pop whatever they push there.
 */
#include "LibraryTestSupport.h"

using qltest::LibraryFixture;

using LibrarySchema = LibraryFixture;

namespace
{
juce::String metadataStatement (LibraryFixture& f)
{
    return f.scalar ("select sql from sqlite_master where name='Vorlanmetadata'");
}
}

TEST_F (LibrarySchema, TheMinTemplateHasExactlyTheFixedColumns)
{
    create ("Effects", "min");

    // table_info gives one row per column, recid among them. The controller's list leaves recid
    // out, hence 41 here against 40 below.
    EXPECT_EQ (rows ("PRAGMA table_info(Vorlanmetadata)").size(), 41);
    auto columns = controller->getColumnNames();
    ASSERT_EQ (columns->size(), 40);
    EXPECT_FALSE (columns->contains ("recid", true));

    auto sorted = *columns;
    sorted.sort (true);
    EXPECT_EQ (*columns, sorted);
    EXPECT_TRUE (controller->getFacetTableNames()->isEmpty());
    EXPECT_TRUE (controller->hasTrackColourColumn());
    EXPECT_FALSE (controller->hasMarkerListColumn());

    // Default full-text fields that exist in a bare library.
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ("Filename", "Pathname", "Volume"));
}

TEST_F (LibrarySchema, TemplateColumnsSitBetweenTheUMIDAndTheBroadcastColumns)
{
    create ("Effects", "typed");
    const auto sql = metadataStatement (*this);
    const int umid = sql.indexOf ("`_UMID` text");
    const int bw = sql.indexOf ("`BWDescription`");

    // Rating2 is declared with nullable = false and so gets NOT NULL. Notes has no type and
    // becomes text. The comma right after datetime and real shows that nothing follows the type.
    for (auto* clause : { ",`Category` text", ",`Rating2` integer NOT NULL", ",`Notes` text", ",`Stamp` datetime,", ",`Gain` real," })
    {
        // indexOf gives -1 for text it does not find, so a missing clause fails the first check
        // below.
        const int at = sql.indexOf (clause);
        EXPECT_GT (at, umid) << clause;
        EXPECT_LT (at, bw) << clause;
    }

    auto text = controller->getTextColumnNames();
    EXPECT_TRUE (text->contains ("Category"));
    EXPECT_TRUE (text->contains ("Filename"));
    EXPECT_FALSE (text->contains ("_FilePathHash"));
    EXPECT_FALSE (text->contains ("_Tags"));
    EXPECT_FALSE (text->contains ("Rating2"));
}

TEST_F (LibrarySchema, CallbackErrorsEndTheMethodAndKeepTheColumnsDeclaredBefore)
{
    struct Case { const char* templateName; const char* message; const char* keptColumn; };
    // In the first three templates the failing call comes after createField ("Before") in the same
    // callback. In onearg the column Library comes from buildTable and the failure from
    // buildNormaledTables, so the column exists without a facet table.
    const Case cases[] = {
        { "noname", "missing name descriptor", "Before" },
        { "blank",  "blank name", "Before" },
        { "nodesc", "Invalid call. Pass the field description", "Before" },
        { "onearg", "Invalid call. Pass the field and length", "Library" },
    };

    for (auto& c : cases)
    {
        qltest::LogCapture log;
        controller = std::make_unique<QLSQLiteController>();
        ASSERT_TRUE (controller->createDatabase (c.templateName, c.templateName, false).wasOk());

        EXPECT_TRUE (log.contains (c.message)) << c.templateName;
        EXPECT_TRUE (controller->getColumnNames()->contains (c.keptColumn)) << c.templateName;
        EXPECT_TRUE (controller->getFacetTableNames()->isEmpty()) << c.templateName;
        // A failed callback does not stop the rest of the creation: the schema table is still
        // made.
        EXPECT_EQ (scalar ("select count(*) from sqlite_master where name='Vorlanschema'"), "1") << c.templateName;
    }
}

TEST_F (LibrarySchema, ANormalisedFieldGetsItsFacetTableLinkColumnAndIndexes)
{
    create ("Effects", "Music");

    for (auto* name : { "Vorlanrdb_Library", "VorlanLibrarylinkindex", "VorlanLibraryrdbindex" })
        EXPECT_EQ (scalar ("select count(*) from sqlite_master where name='" + juce::String (name) + "'"), "1") << name;

    EXPECT_TRUE (controller->getColumnNames()->contains ("_LibraryLink"));

    // Built again, every statement fails on its own and nothing changes.
    qltest::LogCapture log;
    controller->addFacetTable ("Library");
    EXPECT_TRUE (log.contains ("Sql Error:"));
    // The pattern matches the two index names but not Vorlanrdb_Library, so 2 means that no index
    // was added.
    EXPECT_EQ (scalar ("select count(*) from sqlite_master where name like 'VorlanLibrary%'"), "2");
}

TEST_F (LibrarySchema, AnUnknownTemplateFallsBackToTheFirstTemplate)
{
    // Lua's next promises no order among keys, so the test asks for the first one instead of
    // naming it.
    ASSERT_EQ (QLLua::getInstance()->runString ("firstTemplate = next (databaseOptions.templates)"), 0);
    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "firstTemplate");
    const juce::String first (lua_tostring (L, -1));
    lua_pop (L, 1);

    qltest::LogCapture log;
    create ("Effects", "Nope");

    EXPECT_TRUE (log.contains ("Template not Found:Nope"));
    EXPECT_TRUE (log.contains ("Using Template:" + first));
}

TEST_F (LibrarySchema, TemplateNamesAreNeverRunAsLua)
{
    // Pasted into Lua source as a quoted argument, this name would end the string and the call and
    // then set a global.
    create ("Effects", "Music\") injected = true --");

    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "injected");
    EXPECT_TRUE (lua_isnil (L, -1));
    lua_pop (L, 1);
    EXPECT_EQ (lua_gettop (L), 0);
}

TEST_F (LibrarySchema, TheCallbacksAreGoneOnceTheSchemaIsBuilt)
{
    create ("Effects", "Music");
    auto* L = QLLua::getInstance()->getLuaState();

    for (auto* global : { "createField", "createDBField", "createNormaledField" })
    {
        lua_getglobal (L, global);
        EXPECT_TRUE (lua_isnil (L, -1)) << global;
        lua_pop (L, 1);
    }
}

TEST_F (LibrarySchema, TheLegacyFormAddsItsFieldsWhenRecordsBringThem)
{
    // Replacing databaseOptions drops its build functions too, leaving the declarative form.
    ASSERT_EQ (QLLua::getInstance()->runString ("databaseOptions = { templates = {}, FieldTable = { Composer = 1, Label = 2 },"
                                                " RDB = { 'Label' } }"), 0);
    create ("Legacy", "Anything");
    EXPECT_EQ (controller->fieldTypes["Label"], 2);
    EXPECT_FALSE (controller->getColumnNames()->contains ("Composer"));

    const int id = add ("/Lib/a.wav", { { "Composer", "Bach" }, { "Label", "Decca" }, { "Unlisted", "x" } });
    ASSERT_GT (id, 0);

    EXPECT_TRUE (controller->getColumnNames()->contains ("Composer"));
    EXPECT_TRUE (controller->getTextColumnNames()->contains ("Composer")) << "added as TEXT";
    EXPECT_FALSE (controller->getColumnNames()->contains ("Unlisted"));
    EXPECT_EQ (*controller->getFacetTableNames(), juce::StringArray ("Label"));
    EXPECT_EQ (scalar ("select Composer, Label from Vorlanmetadata"), "Bach|Decca");
    // The link column holds the recid of the value's row in the facet table.
    EXPECT_EQ (scalar ("select Label from Vorlanrdb_Label where recid=(select _LabelLink from Vorlanmetadata)"), "Decca");
}
