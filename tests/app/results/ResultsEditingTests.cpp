/*
 * Edits the selected rows of a results table through QLListboxModel and reads the outcome back
 * from a real SQLite library. An edit starts as a setField call, a menu id, a script or an
 * editor's Return, becomes a Lua assignment script run over the selected records, and ends in the
 * library, the undo manager and a MetadataChange notification. The fixture builds the Lua
 * template, library, permissions, table and model in that order, and the tests share its four
 * records. Two plain tests at the end of their groups check the Lua literals and the editor bounds
 * without a library.
 */
#include "ResultsTestSupport.h"

#include "app/hooks/TrellisContentHooks.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/notifications/QLNotificationListener.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/displays/QLDisplays.h"
#include "scripting/mainstate/QLLua.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "tags/suggest/TextEditComponent.h"
#include "tags/suggest/UCSTypeAheadEditor.h"

#include <lua.hpp>

namespace
{
/** Libraries of the editing tests: the edited text fields, two of them with value lists. */
const char* const editingTemplate =
    "databaseOptions = { templates = { [\"Edits\"] = {} } }\n"
    "function databaseOptions:buildTable (name)\n"
    "    for _, f in ipairs { 'Description', 'Category', 'SubCategory', 'CatID', 'UserComments', 'Lyrics' } do createField (f) end\n"
    "end\n"
    "function databaseOptions:getIndexes (name) return {} end\n"
    "function databaseOptions:buildNormaledTables (name) createNormaledField ('Category', 255) createNormaledField ('UserComments', 255) end\n"
    "function databaseOptions:buildIXMLFields () end\n"
    "package.preload.fields = function () return {} end\n";

struct FacetDelegate : public qltest::RecordingDelegate
{
    // The two calls fill separate lists, so a test can tell which of them the model chose and not
    // only which value it passed.
    juce::StringArray added, set;
    void addFacetFilter (const juce::String& facet, const juce::var& value, bool direct) override
    {
        // Entries read like "Category=BELL", with " direct" added when the flag is set, so an
        // expected string without the suffix also checks that the flag was false.
        added.add (facet + "=" + value.toString() + (direct ? " direct" : ""));
    }
    void setFacetFilter (const juce::String& facet, const juce::var& value) override  { set.add (facet + "=" + value.toString()); }
};

// Counts from its construction on, so a test declares it after any setup whose notifications
// should not be counted. It unregisters itself in its destructor, because the notification centre
// outlives it and would otherwise keep a dangling listener.
struct MetadataChangeCounter : public QLNotificationListener
{
    MetadataChangeCounter()   { QLNotificationCenter::getInstance()->addListener (this, "MetadataChange"); }
    ~MetadataChangeCounter() override  { QLNotificationCenter::getInstance()->removeListener (this); }
    void handleNotification (const juce::String&, CFDictionaryRef) override  { ++count; }
    int count = 0;
};

/** A SQLite library of four records (Description "d0".."d3", Category "AIR"/"BELL"), a results
    table over it with the model, and a librarian signed in; rows 1 and 2 are selected. */
struct ResultsEditing : public ::testing::Test
{
    TestApplication env;
    QLApplication& app = env.start();
    std::unique_ptr<QLSQLiteController> library;
    FacetDelegate delegate;
    juce::TableListBox table { "mainListbox", nullptr };
    // Works on the table, the delegate and the library through plain pointers, so it has to go
    // before the library does.
    std::unique_ptr<QLListboxModel> model;
    QLUserPerms::Ptr permissions;
    // Record ids in the order of insertion. The tests use a row number as index here, which holds
    // while the result list shows the records in that order.
    std::vector<int> ids;

    ResultsEditing()
    {
        qltest::prepareXServer();
        app.setLanguage ("en");
        // The template named "Edits" has to be known to Lua before createDatabase is called with
        // that name.
        EXPECT_EQ (QLLua::getInstance()->runString (editingTemplate), 0);
        // The menu test finds "HISS" and "AIRBrst     (AIR-BURST)" among the items made from this
        // list, so changing a row here changes the texts it looks up.
        env.support.getChildFile ("_categorylist.csv")
            .replaceWithText ("Category,SubCategory,CatID,CategoryFull,Category_fr,SubCategory_fr,CategoryFull_fr\n"
                              "AIR,BURST,AIRBrst,AIR-BURST,AIR,RAFALE,AIR-RAFALE\n"
                              "AIR,HISS,AIRHiss,AIR-HISS,AIR,SIFFLEMENT,AIR-SIFFLEMENT\n"
                              "BELLS,,BELLGen,BELLS,CLOCHES,,CLOCHES\n");

        env.support.getChildFile ("Scripts").createDirectory();
        // Appears in the context menu as "Fix", without its extension.
        env.support.getChildFile ("Scripts/Fix.lua").replaceWithText ("-- fixes");

        library = std::make_unique<QLSQLiteController>();
        EXPECT_TRUE (library->createDatabase ("Edits", "Edits", false).wasOk());
        for (int i = 0; i < 4; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/s" + juce::String (i) + ".wav", "FilePath");
            record->setString ("d" + juce::String (i), "Description");
            // Rows 0 and 2 become "AIR", rows 1 and 3 "BELL". The selected rows 1 and 2 therefore
            // differ in Category, which the mixed value and undo checks depend on.
            record->setString (i % 2 == 0 ? "AIR" : "BELL", "Category");
            ids.push_back (library->addRecord (record, true, 0, false));
        }
        library->whereAll();

        // Rights changed by an earlier test would otherwise carry over, as the instance is shared
        // by the whole process.
        QLUserPerms::resetInstance();
        permissions = QLUserPerms::getInstance();
        permissions->librarianAccess = true;
        TrellisContentHooks::get() = {};
        // The hook captures this fixture, and the hooks are global, so the destructor has to clear
        // them again.
        TrellisContentHooks::get().userPermissions = [this] { return permissions.get(); };

        table.setBounds (0, 0, 800, 400);
        table.setMultipleSelectionEnabled (true);
        model = std::make_unique<QLListboxModel> (&table, &delegate);
        model->setDataProvider (library.get());
        // Column ids count up from 1: Description 1, Category 2, UserComments 3, Lyrics 4, CatID
        // 5. The method column() relies on this unbroken numbering, and the editor position test
        // relies on Description being first and 120 wide.
        for (auto* field : { "Description", "Category", "UserComments", "Lyrics", "CatID" })
            table.getHeader().addColumn (field, table.getHeader().getNumColumns (false) + 1, 120);
        // Runs after the columns are in the header, since the map is built from them.
        model->rebuildColumnMap (table.getHeader());
        // The list box limits a selection to the row count it last read, so the count must be
        // refreshed before rows are selected.
        table.updateContent();
        // Both ends are included: rows 1 and 2 are selected, rows 0 and 3 stay out and show
        // whether an edit went too far.
        table.selectRangeOfRows (1, 2);
    }

    ~ResultsEditing() override
    {
        // The model goes first, while the table, the delegate and the library it points to still
        // exist.
        model.reset();
        TrellisContentHooks::get() = {};
        library.reset();
        QLUserPerms::resetInstance();
    }

    // Returns the column id for a field name, not its position. A field without a column gives 0,
    // which is no valid id in a JUCE table header.
    int column (const juce::String& field) const
    {
        for (int i = 0; i < table.getHeader().getNumColumns (false); ++i)
            if (table.getHeader().getColumnName (i + 1) == field)
                return i + 1;
        return 0;
    }

    // Calls cellClicked directly with a made-up event, so the modifiers and the cell decide the
    // result and the real mouse plays no part. The clicked cell is remembered by the model, and
    // later calls such as editClickedField and buildContextMenu, which take no cell, work on it.
    void click (int row, const juce::String& field, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent event (source, {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &table, &table,
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        model->cellClicked (row, column (field), event);
    }

    // Reads from the library by record id and so goes round the table and the model's record
    // cache. The row is an index into ids, even after a test has replaced the result list.
    juce::String value (int row, const juce::String& field)  { return library->getFieldForRecID (ids[(size_t) row], field); }

    // Gives the first column of the first row as text. The marker texts keep a query that could
    // not be prepared, a query without rows and a null value apart from each other in a failure
    // message.
    juce::String sql (const juce::String& query)
    {
        auto statement = library->getDatabase()->prepare (query);
        if (statement == nullptr)
            return "<no statement>";
        const auto row = statement->executeAndFetchRow();
        if (row.empty())
            return "<none>";
        return row[0].empty() ? juce::String ("NULL") : sqliteRowGetString (row, 0);
    }

    /** The id of the first item (at any depth) whose text is the given one; 0 when none. */
    static int findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        // Items with id 0 cannot be chosen, and an entry that opens a filled submenu is only a
        // heading, so both are passed over even if their text matches. The text must match
        // exactly, spaces included.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().itemID != 0
                && (it.getItem().subMenu == nullptr || it.getItem().subMenu->getNumItems() == 0))
                return it.getItem().itemID;
        return 0;
    }
};

juce::StringPairArray onePair (const juce::String& field, const juce::String& text)
{
    juce::StringPairArray pairs;
    pairs.set (field, text);
    return pairs;
}

const juce::ModifierKeys altLeft (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);

//==============================================================================
TEST_F (ResultsEditing, AltClickFiltersByTheCellsValueAndCtrlAltSetsTheFilterInstead)
{
    // A plain click must filter nothing: the expected lists below have one entry each, from the
    // two clicks with Alt.
    click (1, "Category", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    click (1, "Category", altLeft);
    click (2, "Description", altLeft.withFlags (juce::ModifierKeys::ctrlModifier));

    EXPECT_EQ (delegate.added.joinIntoString ("|"), "Category=BELL");
    EXPECT_EQ (delegate.set.joinIntoString ("|"), "Description=d2");
    // The clicked row follows the last click, whichever modifiers it had.
    EXPECT_EQ (model->getClickedRow(), 2);
}

TEST_F (ResultsEditing, AValueWithQuotesBracketsAndALineBreakIsAssignedExactlyAndUndoRestoresBothRows)
{
    // Holds both kinds of quotes, the closing brackets "]]" and "]=]", a backslash and a CR LF
    // pair, so no simple way of quoting in Lua can carry it unescaped.
    const juce::String tricky ("say \"hi\" ]] it's\r\nnext ]=] \\ end");
    const auto script = QLListboxModel::buildAssignmentScript (onePair ("Lyrics", tricky), false);
    // Lua turns a raw CR LF inside a literal into a single newline, so the line break must be
    // written as an escape or the stored text would differ from the given one.
    EXPECT_FALSE (script.contains ("\r")) << script;
    EXPECT_FALSE (script.contains ("\n" "next")) << script;

    MetadataChangeCounter changes;
    model->setField ("Lyrics", tricky);
    EXPECT_EQ (value (1, "Lyrics"), tricky);
    EXPECT_EQ (value (2, "Lyrics"), tricky);
    // Row 0 is not selected and must stay untouched.
    EXPECT_EQ (value (0, "Lyrics"), "");
    // Two records were changed, but the edit as a whole posts one notification, and it has done so
    // by the time setField returns.
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (model->getUndoManager().getUndoDescription(), "Set Field");

    // A single undo takes back both rows, so the edit forms one transaction however many records
    // it covers.
    ASSERT_TRUE (model->getUndoManager().undo());
    EXPECT_EQ (value (1, "Lyrics"), "");
    EXPECT_EQ (value (2, "Lyrics"), "");

    // An empty value clears the field (null), not the empty text.
    model->setField ("Description", "");
    // Asked in SQL because value() returns a String, which cannot tell null from empty text. The
    // count of 2 covers the selected rows 1 and 2.
    EXPECT_EQ (sql ("select count(*) from Vorlanmetadata where Description is null"), "2");
    EXPECT_EQ (value (0, "Description"), "d0");
}

TEST_F (ResultsEditing, AKnownCatIDSetsTheFieldsItImpliesAnUnknownOneOnlyItselfAndAUCSChoiceSeveral)
{
    // The nesting is catids, then one id node per CatID with its name, then one entry node with
    // name and value for each implied field.
    juce::ValueTree catids ("catids");
    juce::ValueTree entry ("id");
    entry.setProperty ("name", "AIRBrst", nullptr);
    for (auto [name, text] : { std::pair { "Category", "AIR" }, std::pair { "SubCategory", "BURST" } })
    {
        juce::ValueTree field ("entry");
        field.setProperty ("name", name, nullptr).setProperty ("value", text, nullptr);
        entry.appendChild (field, nullptr);
    }
    catids.appendChild (entry, nullptr);
    // The calls of setField below are given no category data, so the tree has to be in place here
    // before them.
    app.temp.appendChild (catids, nullptr);

    auto implied = QLMasterCategoryLuaList::getCatIDDictionary (catids, "AIRBrst");
    ASSERT_NE (implied, nullptr);
    // Two entries went in and three fields come out. The edit below accordingly writes Category,
    // SubCategory and the CatID itself.
    EXPECT_EQ (implied->count(), 3);
    // An unknown id and an invalid tree both give a null pointer, not an empty dictionary, so a
    // caller has to test for null.
    EXPECT_EQ (QLMasterCategoryLuaList::getCatIDDictionary (catids, "NOPE"), nullptr);
    EXPECT_EQ (QLMasterCategoryLuaList::getCatIDDictionary ({}, "AIRBrst"), nullptr);

    model->setField ("CatID", "AIRBrst");
    for (int row : { 1, 2 })
    {
        EXPECT_EQ (value (row, "CatID"), "AIRBrst");
        EXPECT_EQ (value (row, "Category"), "AIR");
        EXPECT_EQ (value (row, "SubCategory"), "BURST");
    }

    model->setField ("CatID", "NOPE");
    EXPECT_EQ (value (1, "CatID"), "NOPE");
    // The unknown id replaces the CatID alone. The SubCategory from the edit before it stays,
    // although it no longer belongs to the id.
    EXPECT_EQ (value (1, "SubCategory"), "BURST");

    // One undo for each setField: the first takes back "NOPE", the second "AIRBrst" with the
    // fields it implied. Each row returns to its own former value, not to a common one.
    model->getUndoManager().undo();
    model->getUndoManager().undo();
    EXPECT_EQ (value (2, "Category"), "AIR");   // row 2 was "AIR" before, row 1 "BELL"
    EXPECT_EQ (value (1, "Category"), "BELL");
    EXPECT_EQ (value (1, "CatID"), "");

    // A UCS choice hands several fields at once.
    juce::ValueTree choice ("fields");
    for (auto [name, text] : { std::pair { "Category", "DOORS" }, std::pair { "SubCategory", "WOOD" } })
    {
        juce::ValueTree field ("field");
        field.setProperty ("name", name, nullptr).setProperty ("value", text, nullptr);
        choice.appendChild (field, nullptr);
    }
    // Takes a flat list of name and value nodes and writes them as one edit, under the same undo
    // name as setField.
    model->applyFieldValues (choice);
    EXPECT_EQ (model->getUndoManager().getUndoDescription(), "Set Field");
    for (int row : { 1, 2 })
        EXPECT_EQ (value (row, "Category") + "/" + value (row, "SubCategory"), "DOORS/WOOD");
    EXPECT_EQ (value (0, "Category"), "AIR");
}

TEST_F (ResultsEditing, MenuChoicesAssignAsNamedUndoableEditsEachPostingOneChange)
{
    juce::PopupMenu shown;
    // Keeps a copy of the menu and drops the callback, so no window opens. The test then makes the
    // choice itself by passing an item's id to contextMenuResult.
    model->showContextMenu = [&] (const juce::PopupMenu& menu, std::function<void (int)>) { shown = menu; };
    click (1, "Category", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_GT (shown.getNumItems(), 0);

    struct Choice { juce::String item, undoName, field, expected; };
    // The choices run one after the other on the same two rows, and all ids come from the menu
    // captured once above. They must therefore stay valid after earlier choices have changed the
    // records.
    const Choice choices[] = {
        { "BELL", "Field Assign", "Category", "BELL" },                 // the value submenu of Category
        { "HISS", "CategoryFull Assign", "SubCategory", "HISS" },       // category menu: AIR/HISS
        { "AIRBrst     (AIR-BURST)", "CatID Assign", "CatID", "AIRBrst" },
    };

    MetadataChangeCounter changes;
    int posted = 0;
    for (const auto& choice : choices)
    {
        const int id = findItem (shown, choice.item);
        // An id of 0 means that the item is missing. Stopping here keeps the test from passing a
        // dismissal to the model and then reporting misleading values.
        ASSERT_NE (id, 0) << choice.item;
        model->contextMenuResult (id);
        EXPECT_EQ (model->getUndoManager().getUndoDescription(), choice.undoName);
        EXPECT_EQ (value (1, choice.field), choice.expected) << choice.item;
        EXPECT_EQ (value (2, choice.field), choice.expected) << choice.item;
        // Raises the expected total by one per choice, to 1, 2 and 3, although each choice writes
        // two records.
        EXPECT_EQ (changes.count, ++posted);
        EXPECT_TRUE (env.log.contains ("LBModel Right Click Result:" + juce::String (id)));
    }

    // A script of the "Execute Script" submenu runs over the selection through the controller.
    juce::StringArray ran;
    // Replaces the script runner with a recorder, so the test sees the name that is handed over
    // and no script file is run.
    TrellisContentHooks::get().runScriptOnSelection = [&] (const juce::String& script) { ran.add (script); };
    model->contextMenuResult (findItem (shown, "Fix"));
    EXPECT_EQ (ran.joinIntoString ("|"), "Fix");
}

TEST_F (ResultsEditing, ARestrictedUserGetsNoCategoryMenusButStillAssignsComments)
{
    // Both flags matter: the fixture signs in a librarian, so that access has to be withdrawn as
    // well as the restriction set.
    permissions->restricted = true;
    permissions->librarianAccess = false;
    permissions->setPermissionTable ({});
    // Gives row 0 the only comment in the library, as the value menu of UserComments needs a value
    // to offer. The lambda is called on the spot to build the one-field record.
    library->updateRecord (ids[0], [] { auto r = boost::make_shared<QLCFDictionary>(); r->setString ("loud", "UserComments"); return r; }());

    // Makes this cell the one that buildContextMenu describes.
    click (0, "UserComments", {});
    const auto comments = model->buildContextMenu();
    EXPECT_EQ (findItem (comments, "loud"), 0x3000);
    juce::StringArray names;
    // Without the recursive flag the iterator stays on the top level, where the names of the
    // submenus stand.
    for (juce::PopupMenu::MenuItemIterator it (comments); it.next();)
        names.add (it.getItem().text);
    EXPECT_FALSE (names.contains ("CatID Assign"));
    EXPECT_FALSE (names.contains ("CategoryFull Assign"));
    EXPECT_TRUE (names.contains ("UserComments Assign"));

    click (0, "Category", {});
    EXPECT_EQ (findItem (model->buildContextMenu(), "BELL"), 0);   // no value menu on an uneditable field
}

TEST (ResultsAssignmentScripts, LiteralsReadBackAsExactlyTheirText)
{
    // No standard libraries are opened in this state, so a literal has to be readable by the bare
    // language, without calls to functions such as string.char.
    auto* L = luaL_newstate();
    // The cases are plain text, both quotes with long brackets, control characters with a
    // backslash, text outside ASCII, and the empty string.
    for (const auto& text : { juce::String ("plain"), juce::String ("say \"hi\" it's ]] [[ ]=]"),
                              juce::String ("back\\slash\ttab\r\nline"),
                              juce::String (juce::CharPointer_UTF8 ("\xce\xa9 caf\xc3\xa9")), juce::String() })
    {
        const auto chunk = "return " + QLListboxModel::luaStringLiteral (text);
        ASSERT_EQ (luaL_loadstring (L, chunk.toRawUTF8()), 0) << chunk;
        ASSERT_EQ (lua_pcall (L, 0, 1, 0), 0);
        // The pointer from lua_tostring belongs to the value on the Lua stack, so it is copied
        // into a String before the stack is cleared.
        EXPECT_EQ (juce::String::fromUTF8 (lua_tostring (L, -1)), text);
        lua_settop (L, 0);
    }
    lua_close (L);
}

TEST_F (ResultsEditing, DismissingTheProgressWindowStillProcessesEverySelectedRecord)
{
    table.selectRangeOfRows (0, 3);
    bool dismissed = false;
    // Posted before the script starts because executeAssignmentScript does not return until the
    // work is done. The message is delivered while the progress window keeps the message loop
    // running.
    juce::MessageManager::callAsync ([&]
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            // Checks the name, so that closing some other modal window does not count as the
            // dismissal.
            dismissed = modal->getName() == "Changing Metadata";
            modal->exitModalState (0);
        }
    });

    // The chunk keeps the worker busy, so the window is still up when the dismissal arrives.
    model->executeAssignmentScript ("local t = os.clock() while os.clock() - t < 0.3 do end\n"
                                    + QLListboxModel::buildAssignmentScript (onePair ("UserComments", "late"), false));
    EXPECT_TRUE (dismissed);
    // Closing the window hides the progress but does not cancel the work: the edit reaches all
    // four rows.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (value (row, "UserComments"), "late") << row;
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (ResultsEditing, AnEmptyScriptIsRefusedAndRowsWithoutARecordAreSkipped)
{
    // An empty script leaves neither a log entry nor an undo step.
    model->executeAssignmentScript ({});
    EXPECT_FALSE (env.log.contains ("executeAssignmentScript:"));
    EXPECT_EQ (model->getUndoManager().getNumActionsInCurrentTransaction(), 0);

    // A result list holding ids 0 and -1 between two records.
    library->results = { ids[0], 0, -1, ids[3] };
    table.updateContent();
    table.selectRangeOfRows (0, 3);
    model->setField ("UserComments", "kept");
    EXPECT_EQ (value (0, "UserComments"), "kept");
    EXPECT_EQ (value (3, "UserComments"), "kept");
    // Counts over the whole table, so a write to a record outside the list would show up too.
    EXPECT_EQ (sql ("select count(*) from Vorlanmetadata where UserComments = 'kept'"), "2");

    // Alt-click and "Find same " on a row without a record do nothing.
    click (1, "Category", altLeft);
    // The last click was on row 1, whose id is 0, so the choice after this has no value to look
    // for.
    model->buildContextMenu();
    model->contextMenuResult (1);
    EXPECT_TRUE (delegate.added.isEmpty());
    click (3, "Category", altLeft);
    model->contextMenuResult (1);
    // Row 3 is "BELL". One entry comes from the Alt-click and the equal second one from the menu
    // choice, which works on the clicked cell without the menu being built again.
    EXPECT_EQ (delegate.added.joinIntoString ("|"), "Category=BELL|Category=BELL");

    // Commands and dismissals need nothing more; unknown ids are only logged.
    for (int id : { 0, -1, 8203, 8388 })
        model->contextMenuResult (id);
    model->contextMenuResult (55555);
    // The known command 8203 leaves no such line, while the unknown 55555 does.
    EXPECT_FALSE (env.log.contains ("LBModel Right Click Result:8203"));
    EXPECT_TRUE (env.log.contains ("LBModel Right Click Result:55555"));
}

//==============================================================================
TEST_F (ResultsEditing, EditorsUseTheTableFontAtLeast18AndShowMixedValuesWhoseCommitWritesBothRows)
{
    // Sets one screen of 1920 by 1080 with a usable height of 1040, so the expected positions do
    // not depend on the machine running the test.
    QLScopedDisplays displays ({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } } });
    // Lies below the minimum, so the editors must use 18 instead.
    app.v5Prefs.setProperty ("tableFontSize", 12, nullptr);

    click (1, "Category", {});
    model->editClickedField();
    auto* ucs = model->getUCSEditor();
    ASSERT_NE (ucs, nullptr);
    EXPECT_EQ (ucs->getFontHeight(), 18.0f);
    // 45 is 2.5 times the font height of 18. The text editor further down is 50 high at the same
    // font, and 60, again 2.5 times, at 24.
    EXPECT_EQ (ucs->getHeight(), 45);
    EXPECT_TRUE (ucs->isOnDesktop());
    // The differing values appear only as the placeholder. The text itself stays empty, so the
    // words "MIXED VALUES" cannot be committed as a value.
    EXPECT_EQ (ucs->getText(), "");
    EXPECT_EQ (ucs->getTextToShowWhenEmpty(), "MIXED VALUES");   // rows 1 and 2: BELL and AIR

    ucs->setText ("DOORS");
    // Calls the Return handler directly in place of a key press. The editor is hidden afterwards,
    // not deleted, so the pointer can still be asked for its visibility.
    ucs->onReturn();
    EXPECT_FALSE (ucs->isVisible());
    EXPECT_EQ (value (1, "Category"), "DOORS");
    EXPECT_EQ (value (2, "Category"), "DOORS");

    click (1, "Description", {});
    model->editClickedField();
    auto* text = model->getTextEditor();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getFontHeight(), 18.0f);
    EXPECT_EQ (text->getHeight(), 50);
    EXPECT_EQ (text->getTextToShowWhenEmpty(), "MIXED VALUES");
    // The first column's cell, widened to 500 around its centre, is cut at the screen's left edge.
    EXPECT_EQ (text->getX(), 0);
    // The cell runs from 0 to 120 with its centre at 60. Widened to 500 it would run from -190 to
    // 310, and the cut at 0 leaves 310.
    EXPECT_EQ (text->getWidth(), 310);

    // One row: its value, and a commit through the Return key of the editor.
    table.selectRow (1);
    // There is no new click, so this opens the Description cell of row 1 again. With one row
    // selected there is nothing to mix and the editor shows the value itself.
    model->editClickedField();
    text = model->getTextEditor();
    EXPECT_EQ (text->getText(), "d1");
    text->setText ("new d1");
    text->onReturn (text->getText());
    EXPECT_EQ (value (1, "Description"), "new d1");

    // Without type-ahead for UCS a Category cell gets the text editor too.
    app.v5Prefs.setProperty ("typeaheaducs", false, nullptr);
    // Above the minimum, so the size is taken as it is.
    app.v5Prefs.setProperty ("tableFontSize", 24, nullptr);
    click (1, "Category", {});
    model->editClickedField();
    EXPECT_EQ (model->getTextEditor()->getFontHeight(), 24.0f);
    EXPECT_EQ (model->getTextEditor()->getHeight(), 60);
}

TEST (ResultsEditorBounds, AreAtLeast500WideAroundTheCellAndFittedToTheUserArea)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1040);
    struct Case { juce::Rectangle<int> cell, expected; };
    // In the first case the centre is 750, so 500 wide runs from 500 to 1000, and the top is 300 +
    // 20 = 320. In the third the centre is 70, giving -180 to 320, which is cut to 0 to 320. In
    // the fourth 1690 + 230 ends exactly at 1920.
    const Case cases[] = {
        { { 700, 300, 100, 20 }, { 500, 320, 500, 20 } },      // widened around its centre, moved below
        { { 600, 300, 700, 20 }, { 600, 320, 700, 20 } },      // wide enough already
        { { 20, 300, 100, 20 }, { 0, 320, 320, 20 } },         // cut at the left edge
        { { 1800, 300, 100, 20 }, { 1690, 320, 230, 20 } },    // ends at the right edge
        { { 2500, 300, 100, 20 }, { 1920, 320, 100, 20 } },    // never below 100 wide
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLListboxModel::floatingEditorBounds (c.cell, area), c.expected) << c.cell.toString();
}

} // namespace
