/*
 * Tests the edits the controller makes on the selected rows: assigning a field, clearing artwork
 * and running a script, with their undo steps, user rights and facet clean-up. It also covers the
 * ids of the selection, the field list of the workflow window and the opening of links. The edit
 * tests open a small library, select rows in the content's table, call the controller and read the
 * records back. A write lists the results again and drops the selection, so rows are selected anew
 * before each further edit.
 */
#include "../EditsTestSupport.h"

#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/notifications/QLNotificationListener.h"
#include "platform/launcher/QLLauncher.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/QLAutomatorWindow.h"

namespace qltest
{
TEST_F (ControllerEdits, SelectedIdsAreNullWithoutSelectionOrDatabaseAndOrderedById)
{
    auto& c = attached();
    EXPECT_EQ (c.getSelectedRecIDs(), nullptr);

    // Rows 5, 2 and 9 hold the ids 40, 17 and 23.
    std::vector<int> results (10);
    for (int i = 0; i < 10; ++i)
        results[(size_t) i] = 100 + i;
    results[5] = 40;
    results[2] = 17;
    results[9] = 23;
    auto db = listOf (results);
    c.setCurrentDatabase (db);
    // A database without selected rows gives a null pointer, not an empty set, so callers have to
    // check before use.
    EXPECT_EQ (c.getSelectedRecIDs(), nullptr);

    content.table.selectRow (5, false, true);
    content.table.selectRow (2, false, false);
    content.table.selectRow (9, false, false);
    auto ids = c.getSelectedRecIDs();
    ASSERT_NE (ids, nullptr);

    juce::Array<int> order;
    // The set holds ids as bit positions; findNextSetBit returns -1 past the last one, which ends
    // the loop.
    for (int id = ids->findNextSetBit (0); id >= 0; id = ids->findNextSetBit (id + 1))
        order.add (id);
    EXPECT_EQ (order, juce::Array<int> ({ 17, 23, 40 }));

    c.setCurrentDatabase (nullptr);
    EXPECT_EQ (c.getSelectedRecIDs(), nullptr);
}

TEST_F (ControllerEdits, AnEmptyValueClearsTheFieldOfEverySelectedRecordInOneUndoStep)
{
    openLibrary();
    content.table.selectRangeOfRows (1, 3);

    controller().assignMetadataToSelection ("Description", "");

    EXPECT_EQ (field (0, "Description"), "Old");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ (field (i, "Description"), "") << i;
    EXPECT_EQ (field (4, "Description"), "Old");
    EXPECT_EQ (undo().getUndoDescription(), "Edit Field");

    undo().undo();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (field (i, "Description"), "Old") << i;
    // Three records changed, yet one undo leaves nothing to undo: with a step per record, two
    // would remain.
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (ControllerEdits, ValuesAndFieldNamesReachTheRecordsAsData)
{
    openLibrary();

    struct Case { const char* field; const char* value; };
    // The values hold what would end a string in Lua source: ]] and ]=] close long brackets,
    // quotes close quoted text, and the third value would run code if pasted into a script.
    // Reading them back unchanged shows that they were passed on as values.
    const Case cases[] = {
        { "Description", "a]]b" },
        { "Description", "x]" },
        { "Notes", "]] os.exit(1) --[[" },
        { "Description", "it's \"quoted\" ]=]" },
        { "Lyrics", "line1\nline2" },
        { "it's", "apostrophe field" },
        { "a]b", "bracket field" },
    };

    for (auto& test : cases)
    {
        // A written record lists the results again, which drops the selection.
        content.table.selectRangeOfRows (0, 1);
        controller().assignMetadataToSelection (test.field, test.value);
        EXPECT_EQ (field (0, test.field), test.value) << test.field;
        EXPECT_EQ (field (1, test.field), test.value) << test.field;
        // Row 2 is not selected. The library fills Description and Notes with Old, while the other
        // fields stay empty there.
        EXPECT_EQ (field (2, test.field), juce::String (test.field) == "Description" || juce::String (test.field) == "Notes"
                                             ? "Old" : "") << test.field;
    }
}

TEST_F (ControllerEdits, ARestrictedUserWithTheCommentRightAssignsOnlyUserComments)
{
    openLibrary();
    content.table.selectRangeOfRows (0, 0);

    // The controller hands out its live permissions object, so changes made through this pointer
    // apply to the next edit.
    auto perms = controller().getUserPermissions();
    perms->restricted = true;
    juce::NamedValueSet table;
    table.set ("userComments", true);
    perms->setPermissionTable (table);

    controller().assignMetadataToSelection ("Description", "New");
    EXPECT_EQ (field (0, "Description"), "Old");
    EXPECT_FALSE (undo().canUndo());

    content.table.selectRangeOfRows (0, 0);
    controller().assignMetadataToSelection ("UserComments", "Mine");
    EXPECT_EQ (field (0, "UserComments"), "Mine");

    // The user is still restricted, so an empty table takes the comment right away again and Mine
    // stays.
    perms->setPermissionTable ({});
    content.table.selectRangeOfRows (0, 0);
    controller().assignMetadataToSelection ("UserComments", "Again");
    EXPECT_EQ (field (0, "UserComments"), "Mine");
}

TEST_F (ControllerEdits, AFacetFieldLosesItsOrphanValuesAndOtherFieldsLeaveFacetsAlone)
{
    openLibrary();
    const auto facetValues = [this] { return countOf ("rdb_Library"); };

    content.table.selectRangeOfRows (0, 1);
    controller().assignMetadataToSelection ("Notes", "Changed");
    EXPECT_EQ (facetValues(), 5);

    content.table.selectRangeOfRows (0, 1);
    controller().assignMetadataToSelection ("Library", "Shared");
    EXPECT_EQ (field (0, "Library"), "Shared");
    // Moving records 0 and 1 to Shared leaves their two old values without a record: 5 - 2 + 1 =
    // 4.
    EXPECT_EQ (facetValues(), 4);   // Lib2, Lib3, Lib4 and Shared
}

TEST_F (ControllerEdits, ClearingArtworkSkipsRowsWithoutRecordsAndAnnouncesTheChange)
{
    openLibrary (3);
    auto& c = controller();

    struct Counter : public QLNotificationListener
    {
        void handleNotification (const juce::String& name, CFDictionaryRef) override  { if (name == "MetadataChange") ++count; }
        int count = 0;
    } changes;
    // The listener is a local object, so it has to be removed again before the test ends.
    QLNotificationCenter::getInstance()->addListener (&changes, "MetadataChange");

    // Row 3 lies past the results: its id is not above 0 and is skipped.
    content.table.selectRangeOfRows (1, 2);
    const int before = content.refreshes;
    c.clearArtworkOfSelection (nullptr);
    QLNotificationCenter::getInstance()->removeListener (&changes);

    EXPECT_TRUE (library->getMetadataForRecID (ids[0], false, false)->hasKey ("Picture"));
    EXPECT_FALSE (library->getMetadataForRecID (ids[1], false, false)->hasKey ("Picture"));
    EXPECT_FALSE (library->getMetadataForRecID (ids[2], false, false)->hasKey ("Picture"));
    EXPECT_GE (changes.count, 1);
    EXPECT_GT (content.refreshes, before);
    EXPECT_EQ (undo().getUndoDescription(), "Clear Artwork");
}

TEST_F (ControllerEdits, AScriptRunsOverTheSelectionAndKeepsTheSelection)
{
    // The function returns true and a table of the fields to change. The fallback to '' matters
    // because joining nil to a string is an error in Lua.
    support.child ("editscript.lua").replaceWithText (
        "processMetadata=function(m) return true, { Description = 'Scripted ' .. (m.Filename or '') } end\n");
    openLibrary (4);
    content.table.selectRangeOfRows (1, 2);

    controller().runScriptOnSelection ("editscript");

    EXPECT_EQ (field (0, "Description"), "Old");
    EXPECT_EQ (field (1, "Description"), "Scripted s1.wav");
    EXPECT_EQ (field (2, "Description"), "Scripted s2.wav");
    // The writes list the results again and would drop the selection, so the controller has to
    // restore rows 1 and 2 itself.
    EXPECT_EQ (content.table.getSelectedRows().size(), 2);
    EXPECT_TRUE (content.table.isRowSelected (1));
    EXPECT_TRUE (content.table.isRowSelected (2));
}

TEST_F (ControllerEdits, WorkflowFieldsLeaveOutPathsAndEndWithTheTemporaryFields)
{
    openLibrary (1);
    auto& c = controller();
    c.updateWorkflowFields();   // no window yet: nothing to do

    c.showWorkflowWindow();
    // Cast to a reference: a window of another type throws here instead of giving a null pointer
    // to call through.
    auto* panel = dynamic_cast<QLAutomatorWindow&> (*c.workflowWindow).getLane();
    ASSERT_NE (panel, nullptr);
    const auto fields = panel->getStringFields();

    EXPECT_FALSE (fields.contains ("FilePath"));
    EXPECT_FALSE (fields.contains ("Pathname"));
    EXPECT_TRUE (fields.contains ("Description"));
    EXPECT_TRUE (fields.contains ("Notes"));
    // Checked first, because the index size - 4 below would be negative for a shorter list.
    ASSERT_GE (fields.size(), 4);
    EXPECT_EQ (fields[fields.size() - 4], "Temporary1");
    EXPECT_EQ (fields[fields.size() - 1], "Temporary4");
}

TEST_F (ControllerEdits, LinksOpenAsWebOrMailAddresses)
{
    QLRecordingLauncher launcher;
    QLScopedLauncher scoped (launcher);

    controller().openLink ("a@b.c");
    controller().openLink ("https://example.com/x");
    // Three links go in and two come out: a file address is dropped without being passed to the
    // launcher.
    controller().openLink ("file:///etc/passwd");

    const auto opened = launcher.openedURLs();
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], "mailto:a@b.c");
    EXPECT_EQ (opened[1], "https://example.com/x");
}
}
