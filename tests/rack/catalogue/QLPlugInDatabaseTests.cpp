/*
 * Exercises the plug-in catalogue on real SQLite files: the schema and its upgrade, the menu tree
 * derived from paths, lookups, stored pictures, and the tag and category files. Most tests fill
 * the store through addPlugInDescription and read it back through the public methods, while the
 * small helpers below query the tables directly through the catalogue's own connection. Menu and
 * tag trees are cached, so several tests compare tree identity to see when a cache is reused and
 * when it is dropped.
 */
#include "rack/catalogue/QLPlugInDatabase.h"

#include "CatalogueTestSupport.h"

#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"

#include <gtest/gtest.h>

namespace
{
using cataloguetest::CatalogueFolder;
using cataloguetest::description;

// Column names in table order. The first row comes from executing the statement and the rest from
// fetching until an empty row; column 1 of table_info is the name. Table names cannot be bound as
// parameters, so the name is put into the text.
juce::StringArray columnsOf (QLPlugInDatabase& catalogue, const juce::String& table)
{
    juce::StringArray names;
    auto info = catalogue.getConnection()->prepare ("PRAGMA table_info(`" + table + "`)");
    for (auto row = info->executeAndFetchRow(); ! row.empty(); row = info->fetchRow())
        names.add (sqliteRowGetString (row, 1));
    return names;
}

// Returns the stored CREATE statement of a table or an index, as sqlite_master lists both. Bound
// parameters count from 1, columns of a row from 0.
juce::String schemaText (QLPlugInDatabase& catalogue, const juce::String& name)
{
    auto select = catalogue.getConnection()->prepare ("select sql from sqlite_master where name = ?");
    select->bindString (1, name);
    return sqliteRowGetString (select->executeAndFetchRow(), 0);
}

// Table and column share the name schema, hence the quoting. Column 0 is the application name and
// column 1 the version.
SQLiteRow schemaRow (QLPlugInDatabase& catalogue)
{
    return catalogue.getConnection()->prepare ("select `schema`,`version` from `schema`")->executeAndFetchRow();
}

// Counts rows straight from the table, so it also sees rows that the lookups and trees leave out.
int countRows (QLPlugInDatabase& catalogue, const juce::String& table)
{
    return sqliteRowGetInt (catalogue.getConnection()->prepare ("select count(*) from `" + table + "`")->executeAndFetchRow(), 0);
}

TEST (QLPlugInDatabase, HandlesShareOneStoreThatTheFirstOpensAndTheLastCloses)
{
    qltest::TempFolder folder;
    // A weak pointer, so that the test itself does not keep the connection open and can still ask
    // afterwards whether it was closed.
    std::weak_ptr<QLSQLite> connection;
    {
        QLPlugInDatabase first (folder.get());
        QLPlugInDatabase second (folder.get());
        ASSERT_NE (first.getConnection(), nullptr);
        EXPECT_EQ (first.getConnection(), second.getConnection());
        EXPECT_TRUE (folder.get().getChildFile ("winplugins.sqlite").existsAsFile());
        // Taken while both handles live; the connection may expire only when the second of them
        // has gone at the end of the block.
        connection = first.getConnection();
    }
    EXPECT_TRUE (connection.expired());
}

TEST (QLPlugInDatabase, ANewCatalogueGetsTheSchemaAtVersionFive)
{
    qltest::TempFolder folder;
    QLPlugInDatabase catalogue (folder.get());

    // The order matters as well as the names: the comparison is between whole lists, so a column
    // added in another place fails.
    EXPECT_EQ (columnsOf (catalogue, "plugins"),
               juce::StringArray ({ "id", "product_name", "manufacturer", "finder_name", "version", "pluginpath", "identifier",
                                    "category", "format", "isShell", "isSynth", "lastFileModTime", "numInputChannels",
                                    "numOutputChannels", "pluginID", "processReplacing", "plugincategory", "tags",
                                    "sixtyfour", "plugintype" }));
    // SQLite keeps the text of each statement without its "IF NOT EXISTS".
    EXPECT_EQ (schemaText (catalogue, "deadman"), "CREATE TABLE `deadman` (`id` integer NOT NULL PRIMARY KEY AUTOINCREMENT,`pluginpath` TEXT)");
    EXPECT_EQ (schemaText (catalogue, "synthindex"), "CREATE INDEX `synthindex` on `plugins` (`isSynth`)");
    EXPECT_EQ (schemaText (catalogue, "shellindex"), "CREATE INDEX `shellindex` on `plugins` (`isShell`)");
    EXPECT_EQ (schemaText (catalogue, "images"),
               "CREATE TABLE `images` (`recid` integer primary key autoincrement, `image` blob default null, `identifier` text)");
    // The unique index on the identifier is what limits a plug-in to one picture row.
    EXPECT_EQ (schemaText (catalogue, "identifierindex"), "CREATE UNIQUE INDEX `identifierindex` on `images` (`identifier`)");
    EXPECT_EQ (schemaText (catalogue, "schema"), "CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");
    EXPECT_EQ (schemaText (catalogue, "plugincategoryindex"), "CREATE INDEX `plugincategoryindex` on `plugins` (`plugincategory`)");

    const auto row = schemaRow (catalogue);
    EXPECT_EQ (sqliteRowGetString (row, 0), getQLApplicationName());
    EXPECT_EQ (sqliteRowGetInt (row, 1), 5);
}

TEST (QLPlugInDatabase, StoredVersionsAreUpgradedToFive)
{
    // Version 2 gains the columns tags, sixtyfour and plugintype. Version 9 is above the current
    // one: its table is left alone, yet the stored number is still set to 5.
    struct Case { int stored; bool gainsThree; };
    for (auto c : { Case { 2, true }, Case { 9, false } })
    {
        // The inner block closes the hand-made database before the catalogue opens the same file.
        qltest::TempFolder folder;
        {
            QLSQLite old;
            ASSERT_TRUE (old.open (folder.child ("winplugins.sqlite").getFullPathName(), false).isEmpty());
            // The version 2 layout: the plugins table up to plugincategory, without the three
            // later columns. Both cases start from it, so the difference in the result comes from
            // the stored number alone.
            old.execute ("CREATE TABLE `plugins` (`id` integer NOT NULL PRIMARY KEY AUTOINCREMENT, `product_name` text, `manufacturer` TEXT, "
                         "`finder_name` TEXT, `version` TEXT, `pluginpath` TEXT, `identifier` TEXT, `category` TEXT, `format` TEXT, "
                         "`isShell` integer, `isSynth` integer, `lastFileModTime` text, `numInputChannels` integer, "
                         "`numOutputChannels` integer, `pluginID` integer, `processReplacing` INTEGER default 1, `plugincategory` TEXT)");
            old.execute ("CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");
            old.execute ("INSERT INTO `schema` VALUES ('old'," + juce::String (c.stored) + ")");
            old.execute ("INSERT INTO `plugins` (`product_name`,`pluginpath`,`numOutputChannels`,`pluginID`) VALUES ('Old','C:\\VstPlugins\\Old.dll',2,7)");
        }

        QLPlugInDatabase catalogue (folder.get());
        const auto columns = columnsOf (catalogue, "plugins");
        EXPECT_EQ (columns.contains ("tags") && columns.contains ("sixtyfour") && columns.contains ("plugintype"), c.gainsThree) << c.stored;
        EXPECT_EQ (sqliteRowGetInt (schemaRow (catalogue), 1), 5) << c.stored;

        if (c.gainsThree)
        {
            // The old row is ignored by the lookups and the tree, yet its path counts as known.
            EXPECT_TRUE (catalogue.findPlugInByIdentifier (7).isVoid());
            EXPECT_EQ (catalogue.listPlugIns (1).getNumChildren(), 0);
            // This check goes by path alone, so the row counts as known although the lookups and
            // the tree pass over it.
            EXPECT_TRUE (catalogue.isKnownPlugIn ("C:\\VstPlugins\\Old.dll"));
        }
    }
}

TEST (QLPlugInDatabase, TheMenuTreeGroupsPlugInsByTheFoldersOfTheirPaths)
{
    CatalogueFolder support;
    auto& catalogue = *support.catalogue;
    // The rows cover one rule each: nested folders, a drive without a plug-in folder, a shell,
    // mono plug-ins, Unix paths, VST3, a path without a folder, natural sorting and an instrument.
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\Maker\\Sub Folder\\Plug.dll", "Plug", "Maker", 2, 1));
    catalogue.addPlugInDescription (description ("D:\\Audio\\Maker\\Plug.dll", "Other", "Maker", 2, 2));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\WaveShell-VST 9.7_x64.dll", "C1 comp", "Waves", 2, 3));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\Mono.dll", "Mono", "Maker", 1, 4));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\FluxMono.dll", "Flux Mono", "Flux::", 1, 5));
    catalogue.addPlugInDescription (description ("/usr/lib/vst/lsp-plugins/a.so", "LSP A", "LSP", 2, 6));
    catalogue.addPlugInDescription (description ("/usr/lib/vst3/QLTestPlugIn.vst3", "QLTestPlugIn", "QLHQ Tests", 2, 7, false, "VST3"));
    catalogue.addPlugInDescription (description ("Plug.dll", "Nowhere", "Maker", 2, 8));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\b10.dll", "b10", "Maker", 2, 9));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\B9.dll", "B9", "Maker", 2, 10));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\Kit.dll", "Kit", "Maker", 2, 11, true));
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\Old.dll", "Old", "Maker", 2, 13));
    // Written with plain SQL, past the catalogue's own methods. It has to run before the first
    // listPlugIns, as a tree already cached would not notice the change.
    catalogue.getConnection()->execute ("UPDATE `plugins` SET `sixtyfour` = 0 WHERE `pluginID` = 13");

    const auto tree = catalogue.listPlugIns (1);
    ASSERT_TRUE (tree.hasType ("vst"));
    const auto vst = tree.getChildWithName ("VST");

    // "Sub Folder" becomes "SubFolder": the folder name serves as the node's type, and a ValueTree
    // type is an identifier without spaces.
    const auto sub = vst.getChildWithName ("Maker").getChildWithName ("SubFolder");
    ASSERT_EQ (sub.getNumChildren(), 1);
    EXPECT_EQ (sub.getChild (0).getProperty ("name").toString(), "Plug (2 Out)");
    EXPECT_EQ (sub.getChild (0).getProperty ("path").toString(), "C:\\Program Files\\VstPlugins\\Maker\\Sub Folder\\Plug.dll");
    EXPECT_EQ (sub.getChild (0).getProperty ("id").toString(), "1");
    EXPECT_EQ (sub.getChild (0).getProperty ("numOutputChannels").toString(), "2");
    EXPECT_EQ (sub.getChild (0).getProperty ("identifier").toString(), cataloguetest::identifierOf ("Plug", 1));

    EXPECT_TRUE (vst.getChildWithName ("Maker").getChildWithProperty ("name", "Other (2 Out)").isValid());
    // The shell lies directly in VstPlugins, but its file name puts its plug-ins into a Waves
    // folder.
    EXPECT_TRUE (vst.getChildWithName ("Waves").getChildWithProperty ("name", "C1 comp (2 Out)").isValid());
    EXPECT_TRUE (vst.getChildWithName ("lsp-plugins").getChildWithProperty ("name", "LSP A (2 Out)").isValid());
    // The VST3 entry appears under the VST node too, directly at its top because nothing lies
    // between vst3 and the file.
    EXPECT_TRUE (vst.getChildWithProperty ("name", "QLTestPlugIn (2 Out)").isValid());

    // Mono plug-ins only of makers beginning with "Flux"; no row without sixtyfour; no row
    // without a place in the tree.
    EXPECT_FALSE (vst.getChildWithProperty ("name", "Mono (1 Out)").isValid());
    EXPECT_TRUE (vst.getChildWithProperty ("name", "Flux Mono (1 Out)").isValid());
    EXPECT_FALSE (vst.getChildWithProperty ("name", "Old (2 Out)").isValid());

    // Entries first, in natural order ignoring case; then the folders, the same way.
    juce::StringArray order;
    for (const auto& child : vst)
        order.add (child.hasType ("entry") ? child.getProperty ("name").toString() : "[" + child.getType().toString() + "]");
    // B9 precedes b10 because digits compare as numbers and case is ignored. Mono, Old and Nowhere
    // are missing, as are the entries that sit inside folders.
    EXPECT_EQ (order, juce::StringArray ({ "B9 (2 Out)", "b10 (2 Out)", "Flux Mono (1 Out)", "Kit (2 Out)", "QLTestPlugIn (2 Out)",
                                           "[lsp-plugins]", "[Maker]", "[Waves]" }));

    // Without instruments: a copy; the cache keeps them, and with instruments is the cache itself.
    const auto effects = catalogue.listPlugIns (0);
    EXPECT_FALSE (effects.getChildWithName ("VST").getChildWithProperty ("name", "Kit (2 Out)").isValid());
    EXPECT_TRUE (catalogue.listPlugIns (1).getChildWithName ("VST").getChildWithProperty ("name", "Kit (2 Out)").isValid());
    // ValueTree equality means the same underlying node, not equal contents, so this proves that
    // the cached tree was handed out again and the next line that the filtered one is separate.
    EXPECT_EQ (catalogue.listPlugIns (1), tree);
    EXPECT_NE (effects, tree);

    // A new row drops the cache.
    catalogue.addPlugInDescription (description ("C:\\Program Files\\VstPlugins\\New.dll", "New", "Maker", 2, 12));
    EXPECT_NE (catalogue.listPlugIns (1), tree);
}

// The result tells whether a path has a place in the tree at all. True with no folders means the
// top level, as for 3BandEQ-vst.so; false means the plug-in is left out, as for a bare file name
// or a file in the root of a drive.
TEST (QLPlugInDatabase, TreeFoldersOfPaths)
{
    // Folders up to and including a known plug-in folder are dropped; without one just the first
    // goes, so D:\Audio\Maker gives Maker and /opt/plugs/Maker gives plugs, Maker. A backslash
    // inside quotes does not separate, so "Odd\Name" becomes OddName.
    struct Case { const char* path; bool placed; juce::StringArray folders; };
    const Case cases[] = {
        { "C:\\Program Files\\VstPlugins\\Maker\\Sub Folder\\Plug.dll", true, { "Maker", "SubFolder" } },
        { "C:\\Program Files\\Common Files\\vst2\\Maker\\Plug.dll", true, { "Maker" } },
        { "D:\\Audio\\Maker\\Plug.dll", true, { "Maker" } },
        { "C:\\Program Files\\VstPlugins\\WaveShell-VST 9.7_x64.dll", true, { "Waves" } },
        { "C:\\Program Files\\VstPlugins\\\"Odd\\Name\"\\Plug.dll", true, { "OddName" } },
        { "/usr/lib/vst/lsp-plugins/a.so", true, { "lsp-plugins" } },
        { "/home/u/.VST3/Maker/b.vst3", true, { "Maker" } },
        { "/opt/plugs/Maker/c.so", true, { "plugs", "Maker" } },
        { "/usr/lib/vst/3BandEQ-vst.so", true, {} },
        { "Plug.dll", false, {} },
        { "C:\\Plug.dll", false, {} },
    };
    for (auto& c : cases)
    {
        juce::StringArray folders;
        EXPECT_EQ (QLPlugInDatabase::getTreeFolders (c.path, folders), c.placed) << c.path;
        EXPECT_EQ (folders, c.folders) << c.path;
    }
}

TEST (QLPlugInDatabase, LookupsRelocateByMakerIdAndFormat)
{
    CatalogueFolder support;
    auto& catalogue = *support.catalogue;
    catalogue.addPlugInDescription (description ("/usr/lib/vst/a.so", "A", "Maker", 2, 42));

    // An id of 0 finds nothing, just like an id that is not stored.
    EXPECT_TRUE (catalogue.findPlugInByIdentifier (0).isVoid());
    EXPECT_TRUE (catalogue.findPlugInByIdentifier (41).isVoid());
    const auto row = catalogue.findPlugInByIdentifier (42);
    EXPECT_EQ (row["pluginpath"].toString(), "/usr/lib/vst/a.so");
    EXPECT_EQ (row["product_name"].toString(), "A");
    EXPECT_EQ ((int) row["numOutputChannels"], 2);
    EXPECT_EQ (row["plugintype"].toString(), "VST");

    // Describes the same plug-in as saved elsewhere: name and path differ from the stored row,
    // while maker, id and format agree, and that is enough for a match.
    juce::PluginDescription wanted;
    wanted.name = "A on another machine";
    wanted.manufacturerName = "Maker";
    wanted.uniqueId = 42;
    wanted.pluginFormatName = "VST";
    wanted.fileOrIdentifier = "C:\\VstPlugins\\a.dll";
    const auto found = catalogue.findPlugIn (wanted);
    EXPECT_EQ (found.fileOrIdentifier, "/usr/lib/vst/a.so");
    EXPECT_EQ (found.pluginFormatName, "VST");
    EXPECT_EQ (found.uniqueId, 42);
    // A match returns a fresh description with the local path, not the wanted one with its path
    // replaced, so a caller cannot count on the name being filled in.
    EXPECT_TRUE (found.name.isEmpty());

    // One differing key is enough to miss, and then the wanted description comes back as it was
    // given, foreign path included.
    wanted.manufacturerName = "Someone";
    const auto notFound = catalogue.findPlugIn (wanted);
    EXPECT_EQ (notFound.fileOrIdentifier, "C:\\VstPlugins\\a.dll");
    EXPECT_EQ (notFound.name, "A on another machine");
}

TEST (QLPlugInDatabase, PicturesLargerThanFiftyByTwentyAreStoredAsJpegAndSurviveClearAll)
{
    CatalogueFolder support;
    auto& catalogue = *support.catalogue;
    const auto identifier = cataloguetest::identifierOf ("A", 42);
    catalogue.addPlugInDescription (description ("/usr/lib/vst/a.so", "A", "Maker", 2, 42));

    // Exactly at the limit, so it is refused without an error; 51 by 21 is the smallest size above
    // it in both directions.
    juce::Image small (juce::Image::RGB, 50, 20, true);
    catalogue.addPlugIn (identifier, small);
    EXPECT_EQ (countRows (catalogue, "images"), 0);
    EXPECT_EQ (catalogue.getPlugInImages().getNumChildren(), 0);

    juce::Image first (juce::Image::RGB, 51, 21, true);
    first.clear (first.getBounds(), juce::Colours::red);
    catalogue.addPlugIn (identifier, first);
    juce::Image second (juce::Image::RGB, 80, 40, true);
    second.clear (second.getBounds(), juce::Colours::blue);
    // Same identifier as before, so it replaces the first picture. The call after it has an empty
    // identifier and stores nothing, which leaves one row.
    catalogue.addPlugIn (identifier, second);
    catalogue.addPlugIn ({}, second);
    EXPECT_EQ (countRows (catalogue, "images"), 1);

    const auto images = catalogue.getPlugInImages();
    ASSERT_EQ (images.getNumChildren(), 1);
    const auto entry = images.getChild (0);
    // The id is the plug-in's own id, 42, and not the number of its row, which would be 1 here. Id
    // and path come from the plugins table, matched by identifier.
    EXPECT_EQ (entry.getProperty ("id").toString(), "42");
    EXPECT_EQ (entry.getProperty ("path").toString(), "/usr/lib/vst/a.so");
    auto* bytes = entry.getProperty ("image").getBinaryData();
    ASSERT_NE (bytes, nullptr);
    ASSERT_GT (bytes->getSize(), 2u);
    // FF D8 is the start marker of a JPEG stream.
    EXPECT_EQ ((uint8_t) (*bytes)[0], 0xff);
    EXPECT_EQ ((uint8_t) (*bytes)[1], 0xd8);
    const auto decoded = juce::ImageFileFormat::loadFrom (bytes->getData(), bytes->getSize());
    // A width of 80 identifies the second picture. The size is compared instead of pixels, since
    // JPEG does not keep colours exactly.
    EXPECT_EQ (decoded.getWidth(), 80);

    // Clears the plug-in rows but keeps the pictures, so a new scan can pair them again by
    // identifier.
    catalogue.clearAll();
    EXPECT_EQ (countRows (catalogue, "plugins"), 0);
    EXPECT_EQ (countRows (catalogue, "images"), 1);
    EXPECT_EQ (catalogue.listPlugIns (1).getNumChildren(), 0);
}

TEST (QLPlugInDatabase, TheVocabularyIsThePlugInCategoryFileOrTheBuiltInList)
{
    CatalogueFolder support;
    auto& catalogue = *support.catalogue;

    const auto builtIn = catalogue.getPlugInCategories();
    ASSERT_EQ (builtIn.size(), 27);
    EXPECT_EQ (builtIn[0].toString(), "Favorite");
    EXPECT_EQ (builtIn[1].toString(), "Amp Simulator");
    EXPECT_EQ (builtIn[26].toString(), "Voice");
    // Starts at 2 because Favorite stands first out of order; from Amp Simulator on, the names
    // must rise strictly, which also rules out duplicates.
    for (int i = 2; i < 27; ++i)
        EXPECT_LT (builtIn[i - 1].toString().compare (builtIn[i].toString()), 0);

    struct Case { const char* text; int size; };
    // An empty array, broken text and an object in place of an array each lead back to the 27
    // built-in names. The changing sizes also show that the file is read anew on each call.
    for (auto c : { Case { "[\"A\",\"B\"]", 2 }, Case { "[]", 27 }, Case { "{ not json", 27 }, Case { "{\"a\":1}", 27 } })
    {
        support.file ("plugincats.json").replaceWithText (c.text);
        EXPECT_EQ (catalogue.getPlugInCategories().size(), c.size) << c.text;
    }
    support.file ("plugincats.json").replaceWithText ("[\"A\",\"B\"]");
    EXPECT_EQ (catalogue.getPlugInCategories()[1].toString(), "B");
}

TEST (QLPlugInDatabase, TheTagTreeGroupsTaggedPlugInsFavoriteFirstWithTheirPictures)
{
    CatalogueFolder support;
    auto& catalogue = *support.catalogue;
    // Without a tag file the result is an invalid tree, not an empty one, so callers have to check
    // isValid.
    EXPECT_FALSE (catalogue.getPlugInTags().isValid());

    catalogue.addPlugInDescription (description ("/usr/lib/vst/a.so", "A", "Maker", 2, 42));
    juce::Image picture (juce::Image::RGB, 60, 30, true);
    catalogue.addPlugIn (cataloguetest::identifierOf ("A", 42), picture);

    // Four entries, of which two count: the one without tags and the plain string are skipped. Zed
    // comes first in the file but after A in the tree, which sorts by name.
    support.file ("plugintags.json").replaceWithText (R"([
        { "name": "Zed", "identifier": "VST-Zed-1", "tags": ["Reverb"], "extra": 7 },
        { "name": "A", "identifier": ")" + cataloguetest::identifierOf ("A", 42) + R"(", "tags": ["Reverb", "Favorite"] },
        { "name": "Untagged", "identifier": "VST-U-2" },
        "not an object"
    ])");
    const auto tags = catalogue.getPlugInTags();
    ASSERT_TRUE (tags.hasType ("tags"));
    ASSERT_EQ (tags.getNumChildren(), 2);
    EXPECT_EQ (tags.getChild (0).getProperty ("name").toString(), "Favorite");
    const auto reverb = tags.getChild (1);
    ASSERT_EQ (reverb.getNumChildren(), 2);
    EXPECT_EQ (reverb.getChild (0).getProperty ("name").toString(), "A");
    // An installed plug-in carries its catalogue row as a child of type entry.
    EXPECT_EQ (reverb.getChild (0).getChildWithName ("entry").getProperty ("id").toString(), "42");
    // Unknown keys travel along as properties, while the tags array is not copied, as the parent
    // node already says which tag applies.
    EXPECT_EQ ((int) reverb.getChild (1).getProperty ("extra"), 7);
    EXPECT_FALSE (reverb.getChild (1).hasProperty ("tags"));
    EXPECT_EQ (catalogue.getPlugInTags(), tags);

    // Saving drops the cache; an unparsable file gives no tags.
    catalogue.savePlugInTags (juce::JSON::parse ("[{\"name\":\"A\",\"identifier\":\"x\",\"tags\":[\"EQ\"]}]"));
    EXPECT_EQ (catalogue.getPlugInTags().getChild (0).getProperty ("name").toString(), "EQ");
    support.file ("plugintags.json").replaceWithText ("[{ broken");
    catalogue.savePlugInTags ({});
    EXPECT_FALSE (catalogue.getPlugInTags().isValid());
}

TEST (QLPlugInDatabase, DeadFilesAndShellRescansAreForgottenAsAsked)
{
    CatalogueFolder support;
    auto& catalogue = *support.catalogue;
    // Dead files and catalogued plug-ins live in separate tables, and isKnownPlugIn looks at both.
    // The test puts one shell and one ordinary file into each.
    catalogue.addDeadPlugIn ("/usr/lib/vst/WaveShell1-VST 14.so");
    catalogue.addDeadPlugIn ("/usr/lib/vst/broken.so");
    catalogue.addPlugInDescription (description ("/usr/lib/vst/WaveShell2.so", "C1", "Waves", 2, 1));
    catalogue.addPlugInDescription (description ("/usr/lib/vst/a.so", "A", "Maker", 2, 2));
    EXPECT_TRUE (catalogue.isKnownPlugIn ("/usr/lib/vst/broken.so"));
    EXPECT_TRUE (catalogue.isKnownPlugIn ("/usr/lib/vst/a.so"));
    // The path comparison respects case, so A.so is another file than a.so.
    EXPECT_FALSE (catalogue.isKnownPlugIn ("/usr/lib/vst/A.so"));

    // Shell files are forgotten in both tables so that a later scan meets them as new; broken.so
    // stays dead and a.so stays listed, one row in each table.
    catalogue.removeWavesShellEntries();
    EXPECT_FALSE (catalogue.isKnownPlugIn ("/usr/lib/vst/WaveShell1-VST 14.so"));
    EXPECT_FALSE (catalogue.isKnownPlugIn ("/usr/lib/vst/WaveShell2.so"));
    EXPECT_TRUE (catalogue.isKnownPlugIn ("/usr/lib/vst/broken.so"));
    EXPECT_TRUE (catalogue.isKnownPlugIn ("/usr/lib/vst/a.so"));
    EXPECT_EQ (countRows (catalogue, "deadman"), 1);
    EXPECT_EQ (countRows (catalogue, "plugins"), 1);
}
}

namespace
{
TEST (QLPlugInDatabase, ARowTheDatabaseRefusesIsLoggedAndTheNextIsStored)
{
    cataloguetest::CatalogueFolder support;
    auto& catalogue = *support.catalogue;
    // The trigger makes SQLite itself abort the insert of the product "Bad", which gives a failing
    // statement without damaging the file.
    catalogue.getConnection()->execute ("CREATE TRIGGER refuse BEFORE INSERT ON plugins WHEN NEW.product_name = 'Bad' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    qltest::LogCapture log;
    catalogue.addPlugInDescription (cataloguetest::description ("/usr/lib/vst/bad.so", "Bad", "Maker", 2, 1));
    catalogue.addPlugInDescription (cataloguetest::description ("/usr/lib/vst/good.so", "Good", "Maker", 2, 2));
    // The failure reaches the log and not the caller, and it must leave the connection usable: the
    // second insert is made on the same one.
    EXPECT_TRUE (log.contains ("Plug-in catalogue statement failed"));
    EXPECT_FALSE (catalogue.isKnownPlugIn ("/usr/lib/vst/bad.so"));
    EXPECT_TRUE (catalogue.isKnownPlugIn ("/usr/lib/vst/good.so"));
}
}
