/*
 * Exercises the category list that is read from a CSV file into the Lua global cat_entries, and
 * the options, assignments, CatIDs and trees derived from it. The fixture points the application
 * at temporary support and program folders and gives each test its own Lua state. A typical test
 * writes the CSV copy in the support folder, loads or parses it, then compares results from C++
 * calls and from short Lua chunks. The checks for a stack top of 0 make sure the calls leave
 * nothing behind on the Lua stack. The download test adds an HTTP server on loopback.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDictionary.h"
#include "tags/categories/QLMasterCategoryLuaList.h"

#include <httplib.h>
#include <lua.hpp>

#include <thread>

namespace
{
using List = QLMasterCategoryLuaList;

juce::File masterListFixture (const juce::String& name)
{
    return qltest::testSourceFolder().getChildFile ("fixtures").getChildFile (name);
}

/** A support folder, a program folder whose Resources hold the fixture list, and a fresh state
    with the list loaded. */
struct MasterListTest : public ::testing::Test
{
    // As members these are destroyed after the destructor body, when the overrides no longer point
    // at them.
    qltest::TempFolder support, program;
    QLApplication::Ptr app;
    lua_State* L = nullptr;

    MasterListTest()
    {
        // The overrides come before getInstance, so an instance created there already sees the
        // temporary folders.
        QLApplication::setSupportFolderOverride (support.get());
        QLApplication::setProgramFolderOverride (program.get());
        app = QLApplication::getInstance();
        program.child ("Resources").createDirectory();
        masterListFixture ("categorylist.csv").copyFileTo (shipped());
        L = luaL_newstate();
        luaL_openlibs (L);
        // The constructor stops short of loading the list. Each test calls loadCategoryList
        // itself, once the files it needs are in place.
        List::installNullObject (L);
    }

    ~MasterListTest() override
    {
        // Teardown runs in reverse order: the application reference is dropped while the overrides
        // still stand, so anything that release touches would resolve to the temporary folders.
        lua_close (L);
        app = nullptr;
        QLApplication::setProgramFolderOverride ({});
        QLApplication::setSupportFolderOverride ({});
    }

    // The two ends of the loader's copy step: the list in the program's Resources, and the user's
    // copy in the support folder, which is the one that tests rewrite.
    juce::File shipped() const  { return program.child ("Resources/categorylist.csv"); }
    juce::File copy() const     { return support.child ("_categorylist.csv"); }

    juce::String luaEval (const char* chunk)
    {
        if (luaL_dostring (L, chunk) != 0)
            return "error";
        // Copied into a juce::String before the stack is cleared, because the characters belong to
        // the Lua value. Numbers are converted as well, so a chunk returning #cat_entries comes
        // back as text such as "3".
        const juce::String result = lua_tostring (L, -1);
        lua_settop (L, 0);
        return result;
    }
};

TEST_F (MasterListTest, OutdatedShippedCopyIsReplacedAndAnEditedOneIsKept)
{
    // The outdated fixture's digest is in the replaced list; the list it stands for is replaced.
    masterListFixture ("categorylist-outdated.csv").copyFileTo (copy());
    List::loadCategoryList (L);
    EXPECT_EQ (copy().loadFileAsString(), shipped().loadFileAsString());

    // The line ending is given because JUCE writes CRLF by default, and the exact comparison below
    // would then fail.
    copy().replaceWithText ("Category,SubCategory,CatID\nMINE,EDITED,MINEEd\n", false, false, "\n");
    List::loadCategoryList (L);
    EXPECT_EQ (copy().loadFileAsString(), "Category,SubCategory,CatID\nMINE,EDITED,MINEEd\n");
    // Joins the first CatID and the number of rows: "MINEEd" and 1 give "MINEEd1".
    EXPECT_EQ (luaEval ("return cat_entries[1].CatID .. #cat_entries"), "MINEEd1");
    EXPECT_EQ (lua_gettop (L), 0);
}

TEST_F (MasterListTest, EntriesCarryDerivedFullNamesAndAreSortedWithoutRowsLackingACategory)
{
    List::loadCategoryList (L);
    EXPECT_EQ (lua_gettop (L), 0);
    // A full name is category, dash, subcategory; a row without a subcategory has the category
    // alone, with no trailing dash.
    EXPECT_EQ (luaEval ("local r = {} for _, e in ipairs (cat_entries) do r[#r + 1] = e.CategoryFull end return table.concat (r, '|')"),
               "AIR-BURST|AIR-HISS|AMBIENCE");
    // The localised full names follow the same rule with the _ja columns. The Notes text shows
    // that a row's other fields stay with it through the sort.
    EXPECT_EQ (luaEval ("return cat_entries[1].CategoryFull_ja .. ' ' .. cat_entries[3].CategoryFull_ja .. ' ' .. cat_entries[1].Notes"),
               "AIRE-SOPLO AMBIENTE first");
    // Type names run together without separators: table, function, table, table, function. A
    // missing global would put "nil" among them.
    EXPECT_EQ (luaEval ("return type (_) .. type (_.detect) .. type (qlimporttext) .. type (strutil) .. type (getLangCode)"),
               "tablefunctiontabletablefunction");

    // The columns end in _pt_BR but the derived key ends in _BR, so only the part after the last
    // underscore counts. The file is written with CRLF here, and the parser has to cope with that.
    copy().replaceWithText ("Category,SubCategory,CatID,Category_pt_BR,SubCategory_pt_BR\nAR,SOPRO,AIRBrst,AR,SOPRO\n");
    List::parseCategoryList (copy(), L);
    EXPECT_EQ (luaEval ("return cat_entries[1].CategoryFull_BR"), "AR-SOPRO");
}

TEST_F (MasterListTest, OptionsLongCatIDsAndAssignments)
{
    List::loadCategoryList (L);
    EXPECT_EQ (List::buildCategoryOptions (L).joinIntoString ("|"), "AIR/BURST|AIR/HISS|AMBIENCE");
    // Three options are returned, yet built_entries holds four: AIR has no row of its own, and its
    // bare entry, with no SubCategory, comes first.
    EXPECT_EQ (luaEval ("return #built_entries .. built_entries[1].Key .. tostring (built_entries[1].SubCategory)"), "4AIRnil");
    // The CatID is padded to 12 characters before the bracket: AIRBrst has 7 and gets 5 spaces,
    // AMBGen has 6 and gets 6.
    EXPECT_EQ (List::buildLongCatIDs (L).joinIntoString ("|"), "AIRBrst     (AIR-BURST)|AIRHiss     (AIR-HISS)|AMBGen      (AMBIENCE)");

    // A bare category that only exists through its subcategories sets the category fields. The
    // fields that belong to a single row get the null text, so that an assignment clears them and
    // does not leave old values standing.
    const auto air = List::getAssignmentForChoice (L, "AIR");
    EXPECT_EQ (air["Category"], "AIR");
    EXPECT_EQ (air["CategoryFull"], "AIR");
    EXPECT_EQ (air["Category_ja"], "AIRE");
    EXPECT_EQ (air["CategoryFull_ja"], "AIRE");
    for (auto* cleared : { "SubCategory", "CatID", "Explanations", "Notes", "SubCategory_ja" })
        EXPECT_EQ (air[cleared], List::nullValueText) << cleared;

    const auto burst = List::getAssignmentForChoice (L, "AIR/BURST");
    EXPECT_EQ (burst["Key"], "AIR/BURST");
    EXPECT_EQ (burst["CatID"], "AIRBrst");
    EXPECT_EQ (burst["Synonyms - Comma Separated"], "puff, blast");
    EXPECT_EQ (burst["notes"], "first");   // keys are case-insensitive

    // AMBIENCE is a row in its own right, so unlike AIR it brings a real CatID; only its
    // subcategory is nulled.
    const auto ambience = List::getAssignmentForChoice (L, "AMBIENCE");
    EXPECT_EQ (ambience["CatID"], "AMBGen");
    EXPECT_EQ (ambience["SubCategory"], List::nullValueText);

    // An unknown category with subcategory gives an empty assignment, which changes nothing. An
    // unknown bare name is treated differently: it gives an assignment whose Category and CatID
    // are the null text.
    EXPECT_EQ (List::getAssignmentForChoice (L, "AIR/NOPE").size(), 0);
    const auto none = List::getAssignmentForChoice (L, "NOWHERE");
    EXPECT_EQ (none["Category"], List::nullValueText);
    EXPECT_EQ (none["CatID"], List::nullValueText);

    EXPECT_EQ (List::getCatID (L, "AIRHiss")["SubCategory"], "HISS");
    EXPECT_EQ (List::getCatID (L, "NOPE").size(), 0);
    EXPECT_EQ (lua_gettop (L), 0);
}

TEST_F (MasterListTest, ABareCategoryCutsFullNamesBeforeTheLastDashWithTextAfterIt)
{
    // Both first-row names end in a dash. In "TOOLS-HAND-" the last dash with text after it is the
    // one behind TOOLS, so the cut gives "TOOLS"; cutting at the very last dash would leave
    // "TOOLS-HAND". In the same way "DOUGU-TE-" becomes "DOUGU".
    copy().replaceWithText ("Category,SubCategory,CatID,Category_ja,SubCategory_ja\n"
                            "TOOLS,HAND-,TOOLHand,DOUGU,TE-\nTOOLS,POWER,TOOLPowr,DOUGU,DENKI\n");
    List::loadCategoryList (L);
    List::buildCategoryOptions (L);

    const auto tools = List::getAssignmentForChoice (L, "TOOLS");
    EXPECT_EQ (tools["CategoryFull"], "TOOLS");
    EXPECT_EQ (tools["CategoryFull_ja"], "DOUGU");
    EXPECT_EQ (tools["SubCategory"], List::nullValueText);
}

TEST_F (MasterListTest, LocalisedOptionsNeedTheFirstRowsColumn)
{
    List::loadCategoryList (L);
    // Sorted by the localised text, so SILBIDO comes before SOPLO although BURST comes before
    // HISS. The options are joined with a slash, while the lookups below take the full name with a
    // dash.
    EXPECT_EQ (List::buildLocalisedCategoryOptions (L, "ja").joinIntoString ("|"), "AIRE/SILBIDO|AIRE/SOPLO|AMBIENTE");
    EXPECT_EQ (List::getAssignmentForLocalisedChoice (L, "AIRE-SOPLO")["CatID"], "AIRBrst");
    // A bare localised category leads back to the unlocalised one.
    EXPECT_EQ (List::getAssignmentForLocalisedChoice (L, "AIRE")["CategoryFull"], "AIR");
    EXPECT_EQ (List::getAssignmentForLocalisedChoice (L, "AIRE-NADA").size(), 0);

    // Only a later row has the column (the first row ends before it): no options.
    copy().replaceWithText ("Category,SubCategory,CatID,Category_fr\nAIR,BURST,AIRBrst\nAIR,HISS,AIRHiss,AIR\n");
    List::parseCategoryList (copy(), L);
    // A row's missing field counts as a missing column, and the first row decides for the whole
    // list, even though the header names Category_fr.
    EXPECT_TRUE (List::buildLocalisedCategoryOptions (L, "fr").isEmpty());
    // The requested language is recorded even when it yields no options.
    EXPECT_EQ (luaEval ("return foreignLocale"), "fr");
}

TEST_F (MasterListTest, TreesFromTheList)
{
    // Two rows share the CatID AIRBrst, AMBIENCE has no subcategory, and the last CatID is longer
    // than the 12-character column.
    copy().replaceWithText ("Category,SubCategory,CatID,Explanations\n"
                            "AIR,BURST,AIRBrst,first\nAIR,HISS,AIRBrst,later\nAMBIENCE,,AMBGen,x\n"
                            "WHOOSH,LONG,WHSHLongerThan12,y\n");
    List::loadCategoryList (L);

    const auto tree = List::buildCatIDsTree (L);
    ASSERT_TRUE (tree.hasType ("catids"));
    // Four rows make three nodes, since the tree is keyed by CatID. The later of the two AIRBrst
    // rows supplies the values.
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0)["name"].toString(), "AIRBrst");
    EXPECT_EQ (tree.getChild (0).getChildWithProperty ("name", "Explanations")["value"].toString(), "later");
    EXPECT_EQ (tree.getChild (1)["name"].toString(), "AMBGen");
    // Index 3 exists because this list keeps both AIRBrst rows. A 16-character CatID gets no
    // padding and is not cut, so the bracket follows at once.
    EXPECT_EQ (List::buildLongCatIDs (L)[3], "WHSHLongerThan12(WHOOSH-LONG)");

    auto dictionary = List::getCatIDDictionary (tree, "AMBGen");
    ASSERT_NE (dictionary, nullptr);
    EXPECT_EQ (dictionary->getString ("CatID", {}), "AMBGen");
    EXPECT_EQ (dictionary->getString ("CategoryFull", {}), "AMBIENCE");
    // An unknown CatID gives a null pointer, not an empty dictionary, so callers must test for it.
    EXPECT_EQ (List::getCatIDDictionary (tree, "NOPE"), nullptr);

    const auto presets = List::buildTagPresets (L);
    ASSERT_TRUE (presets.hasType ("tagpresets"));
    const auto categories = presets.getChild (0);
    EXPECT_EQ (categories["name"].toString(), "Category");
    EXPECT_TRUE ((bool) categories["readOnly"]);
    // One node for each distinct category, with its subcategories below: AIR has two, and AMBIENCE
    // has none because its subcategory is empty.
    ASSERT_EQ (categories.getNumChildren(), 3);
    EXPECT_EQ (categories.getChild (0)["name"].toString(), "AIR");
    EXPECT_EQ (categories.getChild (0).getNumChildren(), 2);
    EXPECT_EQ (categories.getChild (1).getNumChildren(), 0);
    EXPECT_EQ (lua_gettop (L), 0);
}

TEST_F (MasterListTest, BadListsGiveEmptyResultsWithoutCrashing)
{
    {
        // The list has no CatID column. Loading it must end in an empty map and an invalid tree,
        // with an assertion in the log.
        qltest::LogCapture log;
        copy().replaceWithText ("Category,SubCategory\nAIR,BURST\n");
        List::loadCategoryList (L);
        EXPECT_TRUE (List::getCatIDMap (L).empty());
        EXPECT_FALSE (List::buildCatIDsTree (L).isValid());
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }

    // No copy and nothing shipped: nothing copied, cat_entries unset, every operation empty.
    shipped().deleteFile();
    copy().deleteFile();
    // The fixture's state already holds entries from the load above. Only in a new state does a
    // nil cat_entries show that this load set nothing.
    lua_State* fresh = luaL_newstate();
    luaL_openlibs (fresh);
    {
        qltest::LogCapture log;
        List::loadCategoryList (fresh);
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }
    EXPECT_FALSE (copy().exists());
    lua_getglobal (fresh, List::entriesGlobal);
    EXPECT_TRUE (lua_isnil (fresh, -1));
    // Takes the global pushed for the nil check off again, so the stack check at the end measures
    // only the List calls.
    lua_settop (fresh, 0);
    EXPECT_TRUE (List::buildCategoryOptions (fresh).isEmpty());
    EXPECT_TRUE (List::buildLongCatIDs (fresh).isEmpty());
    EXPECT_EQ (List::getAssignmentForChoice (fresh, "AIR").size(), 0);
    EXPECT_EQ (List::getCatID (fresh, "AIRBrst").size(), 0);
    EXPECT_FALSE (List::buildCatIDsTree (fresh).isValid());
    // The presets tree keeps its first child even without a list; that child is just empty.
    EXPECT_EQ (List::buildTagPresets (fresh).getChild (0).getNumChildren(), 0);
    EXPECT_EQ (lua_gettop (fresh), 0);
    lua_close (fresh);
}

// The list the program ships seeds a fresh support folder: every row a category, a subcategory
// and a CatID of its own that fits the long list's column, and no replaced copy, which would be
// deleted again on every start.
TEST_F (MasterListTest, TheShippedListSeedsAFreshSupportFolderWithACatIDForEveryRow)
{
    // This local hides the fixture's program folder, but shipped() still uses the member, so the
    // real list is copied into the temporary folder.
    const auto program = qltest::testSourceFolder().getParentDirectory().getParentDirectory()
                             .getChildFile ("src/app/exe/Resources/categorylist.csv");
    ASSERT_TRUE (program.copyFileTo (shipped()));
    // Read as raw bytes because the digest depends on each of them, line endings included.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (shipped().loadFileAsData (bytes));
    EXPECT_FALSE (List::replacedShippedDigests().contains (QLCFData (bytes, false).sha1()));

    List::loadCategoryList (L);
    EXPECT_EQ (copy().loadFileAsString(), shipped().loadFileAsString());

    const int rows = luaEval ("return #cat_entries").getIntValue();
    EXPECT_GE (rows, 100);
    // Returns the full name of the first incomplete row, so a failure says which one it is. "or
    // ''" makes a missing field count like an empty one; the synonyms may be empty, but the field
    // has to exist.
    EXPECT_EQ (luaEval ("for _, e in ipairs (cat_entries) do "
                        "  if e.Category == '' or (e.SubCategory or '') == '' or (e.CatID or '') == '' or (e.Explanations or '') == '' "
                        "     or e['Synonyms - Comma Separated'] == nil then return e.CategoryFull end "
                        "end return 'complete'"),
               "complete");
    // The map is keyed by CatID, so a CatID used twice would make it smaller than the row count.
    EXPECT_EQ ((int) List::getCatIDMap (L).size(), rows) << "one row for every CatID";
    // Shorter CatIDs are padded to 12 characters, so the bracket sits at index 12 unless a CatID
    // is too long and pushes it to the right.
    for (auto& longCatID : List::buildLongCatIDs (L))
        EXPECT_EQ (longCatID[12], '(') << longCatID;

    const auto categories = List::buildTagPresets (L).getChild (0);
    EXPECT_GE (categories.getNumChildren(), 20);
    for (const auto& category : categories)
        EXPECT_GT (category.getNumChildren(), 0) << category["name"].toString();

    const auto door = List::getAssignmentForChoice (L, "DOORS/WOOD");
    EXPECT_EQ (door["CategoryFull"], "DOORS-WOOD");
    EXPECT_EQ (door["CatID"], "PORTWood");
}

/** The published spreadsheet's CSV export on loopback. */
struct SpreadsheetServer
{
    SpreadsheetServer()
    {
        // The handler runs on the server's threads. The counter is atomic for that reason; status
        // and body are plain, so a test must set them before it starts a download.
        server.Get ("/sheet.csv", [this] (const httplib::Request&, httplib::Response& response)
        {
            ++requests;
            response.status = status;
            response.set_content (body, "text/csv");
        });
        // Any free port will do, so parallel runs don't collide. Binding before the thread starts
        // means the port number is known as soon as the constructor returns.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        // Waits until the server really runs, so that a stop soon afterwards has something to stop
        // and the join in the destructor can't hang.
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~SpreadsheetServer()
    {
        // Stopping makes the listening call return, which lets the join finish. A std::thread
        // destroyed while still joinable would end the program.
        server.stop();
        thread.join();
    }

    httplib::Server server;
    std::thread thread;
    int port = 0, status = 200;
    std::string body;
    std::atomic<int> requests { 0 };
};

TEST_F (MasterListTest, DownloadReplacesTheListOnlyWithACategoryList)
{
    SpreadsheetServer sheet;
    List::loadCategoryList (L);
    const auto before = copy().loadFileAsString();

    // No address: no request.
    EXPECT_EQ (List::downloadCategoryList (L).getErrorMessage(), "0");
    // The error text "0" stands where an HTTP status would be, and the counter confirms that no
    // request reached the handler.
    EXPECT_EQ (sheet.requests.load(), 0);

    app->v5Prefs.setProperty (List::spreadsheetSetting, "http://127.0.0.1:" + juce::String (sheet.port) + "/sheet.csv", nullptr);

    sheet.status = 404;
    // This body would pass as a category list, so only the status keeps it out.
    sheet.body = "Category,CatID\nGONE,GONEx\n";
    EXPECT_EQ (List::downloadCategoryList (L).getErrorMessage(), "404");
    EXPECT_EQ (copy().loadFileAsString(), before);

    // A 200 that is no list (an error page) keeps the user's list.
    sheet.status = 200;
    sheet.body = "<html><body>Sign in</body></html>\n";
    EXPECT_TRUE (List::downloadCategoryList (L).failed());
    EXPECT_EQ (copy().loadFileAsString(), before);
    // The entries in the Lua state are kept as well, not just the file.
    EXPECT_EQ (luaEval ("return #cat_entries"), "3");

    sheet.body = "Category,SubCategory,CatID\nDOOR,WOOD,DOORWood\n";
    EXPECT_TRUE (List::downloadCategoryList (L).wasOk());
    EXPECT_EQ (copy().loadFileAsString(), "Category,SubCategory,CatID\nDOOR,WOOD,DOORWood\n");
    EXPECT_EQ (luaEval ("return cat_entries[1].CategoryFull .. #cat_entries"), "DOOR-WOOD1");
    // The 404, the page that is no list and the good list; the attempt without an address is not
    // among them.
    EXPECT_EQ (sheet.requests.load(), 3);
    // The wildcard would also match a temporary or backup file left beside the list.
    EXPECT_EQ (support.get().findChildFiles (juce::File::findFiles, false, "_categorylist*").size(), 1);
    // Removed so that the address can't reach a later test through the preferences.
    app->v5Prefs.removeProperty (List::spreadsheetSetting, nullptr);
}
}
