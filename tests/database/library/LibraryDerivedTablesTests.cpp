/*
 * Exercises what a library gains beyond its main table: tree tables split from facet values,
 * folder listings, exported tag files and columns added after creation. Most tests make a library,
 * add records through the fixture, run one controller step and read the result back with plain SQL
 * or the controller's lists of names. The module test works below the controller and ties a
 * virtual table on one in-memory connection to a separate store. Both aliases name the same
 * fixture, so they merely group the tests.
 */
#include "LibraryTestSupport.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "tags/multitags/MultiTagsModule.h"
#include "tags/multitags/QLMultiTagsDB.h"

#include <sqlite3.h>

using qltest::LibraryFixture;

using DerivedTables = LibraryFixture;
using AddedColumns = LibraryFixture;

TEST_F (DerivedTables, TreeTablesFollowTheSeparatorAndFacetValues)
{
    create();
    add ("/Lib/1.wav", { { "Source", "A/B" }, { "Category", "Rain" } });
    add ("/Lib/2.wav", { { "Source", "A/C" }, { "Category", "Wind" } });
    add ("/Lib/3.wav", { { "Source", "A//B" } });

    controller->buildTreeTable ("Source", "/");
    // Each row pairs a node with its parent's value; a root shows 0 because its parent_id finds no
    // row to join. The nodes follow the sorted paths A//B, A/B, A/C and not the order of adding:
    // A, the empty level between the doubled separators, B below that, then B and C directly below
    // A. A is stored once for all three paths.
    EXPECT_EQ (rows ("select t.value, ifnull(p.value, '0') from VorlanMB_Source t left join VorlanMB_Source p on p.recid = t.parent_id "
                     "order by t.recid"),
               juce::StringArray ("A|0", "|A", "B|", "B|A", "C|A"));

    // An empty separator splits nothing, so each whole value becomes a root with parent_id 0.
    controller->buildTreeTable ("Category", "");
    EXPECT_EQ (rows ("select value, parent_id from VorlanMB_Category order by recid"), juce::StringArray ("Rain|0", "Wind|0"));
    EXPECT_EQ (*controller->getMBTableNames(), juce::StringArray ("MB_Category", "MB_Source"));

    controller->buildTreeTable ("Nope", "/");
    controller->dropTreeTables();
    EXPECT_TRUE (controller->getMBTableNames()->isEmpty());
}

// A folder's records, whether the library keeps Pathname as a facet or (as the "abc" template
// here and the program's default template "Music and FX" do) as a plain column.
TEST_F (DerivedTables, FolderListingsComeFromThePathnameFacetOrColumn)
{
    // In UTC the local-time constructor used below and the stored date text name the same moment
    // on every machine.
    qltest::ScopedTimeZone zone ("UTC");
    for (auto* templateName : { "", "abc" })
    {
        SCOPED_TRACE (templateName);
        create (juce::String ("Listing") + templateName, templateName);
        // This shows that the two rounds really take different routes: the default template links
        // Pathname as a facet, "abc" does not.
        EXPECT_EQ (controller->getFacetTableNames()->contains ("Pathname"), juce::String (templateName).isEmpty());
        const int id = add ("/Lib/Rain/a.wav");
        add ("/Lib/Rain/Drops/b.wav");
        // Rainy shares its first letters with Rain, and Drops lies inside it. A listing that
        // matched by prefix would return three files here instead of one.
        add ("/Lib/Rainy/c.wav");
        auto move = record ({ { "FilePath", "/Lib/Rain/a.wav" }, { "ModificationDate", "2019-03-07 10:20:30" } });
        // The path stays the same; the update is there to store the ModificationDate, which the
        // listing returns as the second half of its pair. In the expected juce::Time months count
        // from zero, so 2 is March.
        move->setBool (true, "_ChangeFilePath");
        controller->updateRecord (id, move);

        auto listing = controller->getFilesInFolder ("/Lib/Rain");
        ASSERT_EQ (listing.size(), 1u);
        EXPECT_EQ (listing["/Lib/Rain/a.wav"].first, id);
        EXPECT_EQ (listing["/Lib/Rain/a.wav"].second, juce::Time (2019, 2, 7, 10, 20, 30, 0, true));
        EXPECT_TRUE (controller->getFilesInFolder ("/Elsewhere").empty());
    }
}

TEST_F (DerivedTables, TagExportWritesAMultiTagFileAndLeavesNoTable)
{
    create();
    // The bar separates two tags, so this record counts under both dark and calm. The field
    // _TagsMood becomes the table Mood in the exported file.
    add ("/Lib/a.wav", { { "_TagsMood", "dark|calm" }, { "Library", "Foley" } });
    add ("/Lib/b.wav", { { "_TagsMood", "dark" }, { "Library", "Foley" } });

    controller->exportTagsToMultiTags (support.get().getFullPathName(), "Effects");

    EXPECT_TRUE (controller->getTempTableNames()->isEmpty());
    auto file = support.child ("MultiTags/Effects.sqlite");
    ASSERT_TRUE (file.existsAsFile());

    QLSQLite tags;
    tags.open (file.getFullPathName(), false);
    EXPECT_EQ (tags.getTableNames(), juce::StringArray ("Library", "Mood"));

    auto statement = tags.prepare ("select key, value from Mood where key='dark'");
    auto row = statement->executeAndFetchRow();
    ASSERT_FALSE (row.empty());
    // The value is a zlib-compressed bit set in which bit n stands for record n. Both records
    // carry dark, so bits 1 and 2 are set and bit 0 is not, which reads 110 in binary.
    auto packed = sqliteRowGetBlob (row, 1);
    auto bits = zlibDecompressBytes (packed->getData(), packed->getSize());
    juce::BigInteger ids;
    ids.loadFromMemoryBlock (*bits);
    EXPECT_EQ (ids.toString (2), "110");

    // Texts that would end the module's argument list are refused before any SQL runs.
    qltest::LogCapture log;
    controller->exportTagsToMultiTags (support.get().getFullPathName() + "\") x (\"", "Effects");
    controller->exportTagsToMultiTags (support.get().getFullPathName(), "Bad\",name");
    EXPECT_FALSE (log.contains ("Sql Error:"));
    // The one file is Effects.sqlite from the first export, so neither refused call added another.
    EXPECT_EQ (support.child ("MultiTags").getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (DerivedTables, TheMultiTagModuleIgnoresSelectsUpdatesAndSecondRegistrations)
{
    QLMultiTagsDB store;
    store.openInMemory();
    QLSQLite db;
    db.openInMemory();

    EXPECT_EQ (registerMultiTagsModule (db.getHandle(), &store), SQLITE_OK);
    // The refused second call passes no store, yet the inserts below still reach the first one, so
    // the earlier registration stays in force.
    EXPECT_EQ (registerMultiTagsModule (db.getHandle(), nullptr), SQLITE_MISUSE);

    db.execute ("CREATE VIRTUAL TABLE t USING multitags");
    // The ids gather as bits, so giving 5 twice changes nothing: bits 1 and 5 make 100010.
    db.execute ("INSERT into t (tag_name, tag_type, ids) VALUES ('rain', 'Category', 1), ('rain', 'Category', 5), ('rain', 'Category', 5)");
    // Deleting from the table and dropping it leave the store as it was; the table takes rows in
    // but gives none back.
    db.execute ("DELETE FROM t");
    EXPECT_TRUE (db.prepare ("SELECT * FROM t")->executeAndFetchRow().empty());
    db.execute ("drop table t");

    ASSERT_EQ (store.getFamilies().size(), 1u);
    EXPECT_EQ (store.getFamilies().at ("Category")->at ("rain")->ids->toString (2), "100010");
}

TEST_F (AddedColumns, LocalisedCategoryColumnsFollowTheLanguage)
{
    struct Case { const char* language; juce::StringArray columns; juce::StringArray facets; };
    const Case cases[] = {
        { "fr", { "CatID", "CategoryFull", "UserCategory", "VendorCategory", "CategoryFull_fr", "Category_fr", "SubCategory_fr", "Description_fr" },
                { "CatID", "CategoryFull", "UserCategory", "VendorCategory", "CategoryFull_fr", "Category_fr", "SubCategory_fr" } },
        { "en_CA", { "CatID", "CategoryFull", "UserCategory", "VendorCategory" },
                   { "CatID", "CategoryFull", "UserCategory", "VendorCategory" } },
    };

    for (auto& c : cases)
    {
        // The language and the preference must be in place before the library is created, because
        // the template's columns depend on them. The new controller keeps the previous round's
        // library out of this one.
        app->setLanguage (c.language);
        app->setBoolPreference ("enableLang", true);
        controller = std::make_unique<QLSQLiteController>();
        create (juce::String ("Lang_") + c.language, "Music");

        auto columns = *controller->getColumnNames();
        auto facets = *controller->getFacetTableNames();
        const int columnCount = columns.size();

        for (auto& name : c.columns)
            EXPECT_TRUE (columns.contains (name)) << c.language << " " << name;

        for (auto& name : c.facets)
            EXPECT_TRUE (facets.contains (name)) << c.language << " " << name;

        // Four facets come with the template itself. French adds seven, which makes 11, and en_CA
        // adds the four unlocalised ones, which makes 8. Description_fr is a plain column and so
        // is missing from the facet list.
        EXPECT_EQ (facets.size(), 4 + c.facets.size()) << c.language;
        EXPECT_FALSE (columns.contains ("Description_en_CA"));

        qltest::LogCapture log;
        // A second run on a library that already has the columns must add none and must not
        // provoke a duplicate column error.
        controller->addLocalisedCategoryColumns();
        EXPECT_EQ (controller->getColumnNames()->size(), columnCount) << c.language;
        EXPECT_FALSE (log.contains ("Sql Error:")) << c.language;
    }

    app->setLanguage ("en");
    app->setBoolPreference ("enableLang", false);
}

TEST_F (AddedColumns, IXMLFieldsAreAddedOnce)
{
    create ("Effects", "min");

    EXPECT_TRUE (controller->buildIXMLFields().wasOk());
    EXPECT_TRUE (controller->getColumnNames()->contains ("ixmlTrackLayout"));
    EXPECT_TRUE (controller->getTextColumnNames()->contains ("ixmlNote"));

    const auto second = controller->buildIXMLFields();
    EXPECT_EQ (second.getErrorMessage(), "ixml fields already exist");

    // The build must not leave its helper function behind as a Lua global. lua_getglobal pushes a
    // value even when it is nil, so the pop keeps the shared state's stack level.
    lua_getglobal (QLLua::getInstance()->getLuaState(), "createField");
    EXPECT_TRUE (lua_isnil (QLLua::getInstance()->getLuaState(), -1));
    lua_pop (QLLua::getInstance()->getLuaState(), 1);
}

TEST_F (AddedColumns, TheSpotLibraryGetsItsColumnsFacetAndItemRegistry)
{
    qltest::LogCapture log;
    EXPECT_FALSE (controller->getTree (1).isValid());   // no registry yet: an assertion and nothing
    EXPECT_GT (qltest::countAssertions (log), 0);

    ASSERT_TRUE (controller->createDatabase ("Spot DB", "min", true).wasOk());
    const int before = controller->getColumnNames()->size();
    controller->addSpotColumns();

    EXPECT_EQ (controller->getColumnNames()->size(), before + 9 + 1);   // and the facet's link column
    EXPECT_TRUE (controller->getColumnNames()->contains ("SpottingFolderPath"));
    EXPECT_EQ (*controller->getFacetTableNames(), juce::StringArray ("SpottingFolderPath"));

    EXPECT_FALSE (controller->getTree (7).isValid());
    juce::ValueTree first ("i"), second ("i");
    controller->setTree (7, first);
    controller->setTree (7, second);
    // ValueTree equality compares the shared object and not the contents. Both trees are empty and
    // of the same type, so this tells the second from the first.
    EXPECT_EQ (controller->getTree (7), second);   // the tree itself, shared, the newest kept
    EXPECT_EQ (controller->spotItemMetadataForRecord (8), nullptr);
    EXPECT_EQ (controller->spotItemMetadataForRecord (7), nullptr);   // an item without an asset
    controller->clear();
    EXPECT_FALSE (controller->getTree (7).isValid());
}
