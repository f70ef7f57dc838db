/*
 * Drives the tagging panel's tree of fields and values at three levels: free functions working on
 * bare value trees, single rows and headers, and the whole panel. Value trees are shared handles,
 * so a node kept in a variable shows what a function, a row or the panel did to it, and setting a
 * property on it reaches the listeners in turn. Requests travel the same way: a "rename" property
 * set on a node is picked up by the panel. The panel tests share the application's stored
 * preferences, which their fixture clears before each test.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/pages/treeitems/QLTreeItemMoves.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseComponent.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseRows.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTree.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTreeItem.h"
#include "spotting/tagtodatabase/ToggleLookAndFeel.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"

namespace
{
namespace assign = QLSpotToDatabaseTree;

// Lists direct children only and in tree order, so comparing the result checks positions as well
// as membership. A child without a name gives an empty string.
juce::StringArray namesOf (const juce::ValueTree& node)
{
    juce::StringArray names;
    for (const auto& child : node)
        names.add (child["name"].toString());
    return names;
}

// The children become part of the new node without being copied, so the caller's handles still
// point into the tree. A child must not have a parent yet, as JUCE lets a node sit in one tree
// only.
juce::ValueTree item (const juce::String& name, std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree node ("item");
    node.setProperty ("name", name, nullptr);
    for (auto child : children)
        node.appendChild (child, nullptr);
    return node;
}

// A node that never had the property counts as unchecked.
bool checked (const juce::ValueTree& node)  { return (bool) node.getProperty ("checked", false); }

/** Description (a text entry holding "rain") and Category with DOORS (Wood, Metal) and WIND. */
struct AssignmentList
{
    // Runs after the member initialisers, so the fields already hold their values when they join
    // the root.
    AssignmentList()
    {
        description.setProperty ("textentry", 1, nullptr);
        root.appendChild (description, nullptr);
        root.appendChild (category, nullptr);
    }

    juce::ValueTree root { "choices" };
    // Members are initialised in the order they are declared, so values have to stand before the
    // field that takes them: wood and metal before doors, doors and wind before category.
    juce::ValueTree rain = item ("rain"), description = item ("Description", { rain });
    juce::ValueTree wood = item ("Wood"), metal = item ("Metal"), doors = item ("DOORS", { wood, metal }), wind = item ("WIND");
    juce::ValueTree category = item ("Category", { doors, wind });
};

// Each case checks two nodes in turn and lists what is left. With Wood and then WIND, Wood goes
// because it lies under DOORS, a sibling of WIND. "rain" survives each case because it belongs to
// another field.
TEST (AssignmentTree, ACheckUnchecksItsSiblingsTheirSubtreesAndItsAncestorsOnly)
{
    struct Case { const char* checkFirst; const char* thenCheck; std::vector<const char*> stillChecked; };
    const Case cases[] = {
        { "Wood", "WIND", { "WIND", "rain" } },    // a sibling's subtree is cleared
        { "DOORS", "Wood", { "Wood", "rain" } },   // a nested check clears its parent value
        { "Wood", "Metal", { "Metal", "rain" } },
        { "Wood", "DOORS", { "DOORS", "rain" } },  // the node's own children are cleared
    };

    for (const auto& c : cases)
    {
        // A new list for each case, so that no check is carried over from the one before.
        AssignmentList list;
        juce::UndoManager undo;
        const auto find = [&] (const juce::String& name)
        {
            // The loop copies handles, not nodes, so a property set on the result changes the list
            // itself. An unknown name gives an invalid tree.
            for (auto node : { list.rain, list.wood, list.metal, list.doors, list.wind })
                if (node["name"] == name)
                    return node;
            return juce::ValueTree();
        };

        list.rain.setProperty ("checked", true, nullptr);
        for (auto* name : { c.checkFirst, c.thenCheck })
        {
            // The property is set before the rule runs: the rule is handed a node that is already
            // on and only has to clear the others.
            find (name).setProperty ("checked", true, nullptr);
            assign::applyCheckRule (find (name), &undo);
        }

        juce::StringArray on;
        for (auto node : { list.rain, list.wood, list.metal, list.doors, list.wind })
            if (checked (node))
                on.add (node["name"].toString());
        juce::StringArray expected;
        for (auto* name : c.stillChecked)
            expected.add (name);
        // The nodes are walked with rain first while the cases name it last, so both sides are
        // sorted before they are compared.
        on.sort (true);
        expected.sort (true);
        EXPECT_EQ (on, expected) << c.checkFirst << " then " << c.thenCheck;
    }
}

// An entry maps the field's name to the names below it joined by slashes, so Wood under DOORS in
// Category gives "DOORS/Wood", without the field itself.
TEST (AssignmentTree, CheckedNodesGiveFieldAndPathAndALaterNodeOfAFieldWins)
{
    AssignmentList list;
    // With nothing checked the result is null, not an empty set, so callers have to test the
    // pointer before they use it.
    EXPECT_EQ (assign::collectEntries (list.root), nullptr);

    list.rain.setProperty ("checked", true, nullptr);
    list.wood.setProperty ("checked", true, nullptr);
    auto entries = assign::collectEntries (list.root);
    ASSERT_NE (entries, nullptr);
    EXPECT_EQ (entries->size(), 2);
    EXPECT_EQ ((*entries)["Description"], "rain");
    // The key is found whatever its letter case, which is also why CATEGORY below lands on the
    // entry of Category.
    EXPECT_EQ ((*entries)["category"], "DOORS/Wood");

    // A second row of the same field, spelt otherwise, replaces the first's value.
    auto again = item ("CATEGORY", { item ("Metal") });
    again.getChild (0).setProperty ("checked", true, nullptr);
    list.root.appendChild (again, nullptr);
    entries = assign::collectEntries (list.root);
    // Still two entries: the added field comes later in the tree, so its "Metal" takes the place
    // of "DOORS/Wood".
    EXPECT_EQ (entries->size(), 2);
    EXPECT_EQ ((*entries)["Category"], "Metal");

    assign::clearChecked (list.root);
    EXPECT_EQ (assign::collectEntries (list.root), nullptr);
}

// Covers splitting the clipboard text and inserting the pieces, which are separate steps: the
// pieces go in as they are, empty ones included.
TEST (AssignmentTree, PastedLinesGoBeforeTheLastValueInOneUndoableStep)
{
    juce::UndoManager undo;
    auto field = item ("Category");
    const auto pieces = assign::splitPastedText ("a\r\nb\r\nc\r\n");
    // The carriage return and the line feed each end a piece, so every "\r\n" leaves an empty
    // piece between its two characters. The last pair also leaves the empty rest after it, which
    // makes seven pieces from three lines.
    EXPECT_EQ (pieces, juce::StringArray ({ "a", "", "b", "", "c", "", "" }));

    undo.beginNewTransaction ("before");
    assign::pasteIntoField (field, pieces, &undo);
    // The first piece, "a", finds no value and is simply added. Each later one goes in front of
    // the last value, which stays "a", so "a" ends up behind all the others.
    EXPECT_EQ (namesOf (field), juce::StringArray ({ "", "b", "", "c", "", "", "a" }));
    // The paste opens a transaction of its own, so the single undo below takes back all seven
    // values at once.
    EXPECT_EQ (undo.getUndoDescription(), "Paste Entries from Clipboard");
    undo.undo();
    EXPECT_EQ (field.getNumChildren(), 0);

    auto withLast = item ("Mood", { item ("X") });
    assign::pasteIntoField (withLast, assign::splitPastedText ("p\nq"), nullptr);
    // Here X is the last value from the start, so "p" and "q" keep their order in front of it.
    EXPECT_EQ (namesOf (withLast), juce::StringArray ({ "p", "q", "X" }));
    // A line break inside double quotes does not split the text. It is kept as a carriage return,
    // and the quotes stay in the piece.
    EXPECT_EQ (assign::splitPastedText ("\"q\nr\"\ns"), juce::StringArray ({ "\"q\rr\"", "s" }));
    // Empty text gives no pieces at all, not one empty piece.
    EXPECT_TRUE (assign::splitPastedText ("").isEmpty());
}

// In the list format a node without children is a plain string, and a node with children is an
// object whose one key holds the array of them. Library, a field without values, is therefore
// written like a value.
TEST (AssignmentTree, TheListFormatRoundTripsUncheckedWithTheKnownTextEntries)
{
    AssignmentList list;
    list.root.appendChild (item ("Library"), nullptr);
    list.wood.setProperty ("checked", true, nullptr);

    const auto text = juce::JSON::toString (assign::toList (list.root), true);
    EXPECT_EQ (text, "[{\"Description\": [\"rain\"]}, {\"Category\": [{\"DOORS\": [\"Wood\", \"Metal\"]}, \"WIND\"]}, \"Library\"]");

    juce::ValueTree back ("choices");
    assign::fromList (juce::JSON::parse (text), back);
    EXPECT_EQ (namesOf (back), juce::StringArray ({ "Description", "Category", "Library" }));
    // The text says nothing of text entries, so the mark has to come back from the field's name:
    // Description gets it and Category does not.
    EXPECT_EQ ((int) back.getChild (0)["textentry"], 1);
    EXPECT_FALSE (back.getChild (1).hasProperty ("textentry"));
    EXPECT_EQ (namesOf (back.getChild (1).getChild (0)), juce::StringArray ({ "Wood", "Metal" }));
    // Wood was checked when the list was written; checks are not part of the format, so nothing is
    // on after reading it back.
    EXPECT_EQ (assign::collectEntries (back), nullptr);
}

// Digits compare as numbers and letter case is ignored: A2 comes before a10 because 2 is less than
// 10, where a character by character comparison without case would put a10 first. The children of
// A2 are sorted too.
TEST (AssignmentTree, NamesSortNaturallyAtEveryLevel)
{
    auto field = item ("Take", { item ("a10"), item ("b"), item ("A2", { item ("z"), item ("y") }) });
    assign::sortByName (field, nullptr);
    EXPECT_EQ (namesOf (field), juce::StringArray ({ "A2", "a10", "b" }));
    EXPECT_EQ (namesOf (field.getChild (0)), juce::StringArray ({ "y", "z" }));
}

//==============================================================================
TEST (AssignmentRows, HeightsSelectionAndTheComponentOfEachKindOfRow)
{
    qltest::prepareXServer();
    AssignmentList list;
    juce::TreeView view;
    // The view does not own its root item, and this one is destroyed before the view because it is
    // declared after it. That is why the root is taken out of the view at the end of the test.
    QLSpotToDatabaseTreeItem root (list.root, nullptr);
    view.setRootItem (&root);
    root.setOpen (true);

    // These rows stand outside the view. Their kind follows from the node alone: a child of the
    // root is a field, a child of a text-entry field is a text row, and other values are
    // checkboxes.
    QLSpotToDatabaseTreeItem field (list.category, nullptr), value (list.wind, nullptr), text (list.rain, nullptr);
    EXPECT_EQ (text.getItemHeight(), 30);
    EXPECT_EQ (value.getItemHeight(), 20);
    EXPECT_EQ (field.getItemHeight(), 20);
    EXPECT_FALSE (field.canBeSelected());
    EXPECT_TRUE (value.canBeSelected());

    // Each component lives only until the end of its own statement, as just its type matters here.
    EXPECT_NE (dynamic_cast<QLHeaderComponent*> (field.createItemComponent().get()), nullptr);
    EXPECT_NE (dynamic_cast<QLSpotToDatabaseEntryItem*> (text.createItemComponent().get()), nullptr);
    EXPECT_NE (dynamic_cast<QLSpotToDatabaseCheckbox*> (value.createItemComponent().get()), nullptr);

    // Text-entry rows have no buttons; choice rows have menu, add and trash.
    QLHeaderComponent textHeader (list.description, nullptr), choiceHeader (list.category, nullptr);
    EXPECT_EQ (textHeader.getNumChildComponents(), 0);
    ASSERT_NE (choiceHeader.getTrashButton(), nullptr);
    EXPECT_EQ (choiceHeader.getAddButton()->getTooltip(), "Add an Item");

    // A value dropped on another field becomes one of its values.
    auto mood = item ("Mood", { item ("Calm") });
    // The root row is already open, so the new field must get its row from the change to the tree;
    // it is looked up below as sub-item 2, after Description and Category.
    list.root.appendChild (mood, nullptr);
    root.getSubItem (1)->setOpen (true);
    // The second argument clears any other selection, so WIND is the only row that the drop can
    // move.
    root.getSubItem (1)->getSubItem (1)->setSelected (true, true);   // WIND
    auto* moodRow = dynamic_cast<QLSpotToDatabaseTreeItem*> (root.getSubItem (2));
    ASSERT_NE (moodRow, nullptr);
    // The drag details carry no source component, only the description "spottodb", so what is
    // moved comes from the tree's selection. Index 0 puts WIND before Calm.
    moodRow->itemDropped ({ "spottodb", nullptr, {} }, 0);
    EXPECT_EQ (namesOf (mood), juce::StringArray ({ "WIND", "Calm" }));
    EXPECT_TRUE (moodRow->isInterestedInDragSource ({ "spottodb", nullptr, {} }));
    // The description decides: a drag from elsewhere is refused by the same row that takes
    // "spottodb".
    EXPECT_FALSE (moodRow->isInterestedInDragSource ({ "other", nullptr, {} }));
    view.setRootItem (nullptr);
}

// Deleting a field is possible in two ways. The trash button asks first and acts on answer 0 only,
// while the menu command deletes at once. Both are given the undo manager.
TEST (AssignmentRows, TheTrashButtonAsksAndTheFieldMenuDoesNot)
{
    qltest::prepareXServer();
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    juce::UndoManager undo;
    juce::ValueTree list ("choices");
    auto field = item ("Category"), other = item ("Mood");
    list.appendChild (field, nullptr);
    list.appendChild (other, nullptr);

    QLHeaderComponent header (field, &undo);
    alerts.setAnswer (1);   // Cancel
    header.trashField();
    // The test must stop here if no alert came, because the next line reads the first one.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Delete this Field");
    EXPECT_EQ (list.getNumChildren(), 2);
    alerts.setAnswer (0);
    header.trashField();
    EXPECT_EQ (namesOf (list), juce::StringArray ("Mood"));
    // Brings Category back, so the list again has both fields for the menu part.
    undo.undo();
    EXPECT_EQ (list.getNumChildren(), 2);

    QLHeaderComponent otherHeader (other, &undo);
    otherHeader.handleFieldMenuResult (QLHeaderComponent::addItemToField);
    EXPECT_EQ (namesOf (other), juce::StringArray ("Untitled Item"));
    // The new item carries a rename request, which a panel would answer by opening its editor; no
    // panel listens here, so the property stays.
    EXPECT_EQ ((int) other.getChild (0)["rename"], 1);
    otherHeader.handleFieldMenuResult (QLHeaderComponent::deleteField);
    // Both alerts come from the two trashField calls above; the menu's delete adds none.
    EXPECT_EQ (alerts.count(), 2);
    EXPECT_FALSE (list.getChildWithProperty ("name", "Mood").isValid());
}

// The checkbox row and its node stay in step in both directions: a click writes the "checked"
// property, and a property set from outside moves the toggle.
TEST (AssignmentRows, AClickChecksAChoiceAndADoubleClickLeavesItUnchecked)
{
    qltest::prepareXServer();
    juce::UndoManager undo;
    auto value = item ("Wood");
    QLSpotToDatabaseCheckbox box (value, &undo);
    box.setSize (200, 20);
    // Building the row gives the node its "checked" property, even before any click.
    EXPECT_TRUE (value.hasProperty ("checked"));

    // The events differ only in their click count. The point 50, 10 lies inside the box of 200 by
    // 20.
    const auto event = [&box] (int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 10.0f },
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0, &box, &box, now,
                                 { 50.0f, 10.0f }, now, clicks, false);
    };

    box.mouseDown (event (1));
    EXPECT_TRUE (checked (value));
    // A double click arrives as a second press with a count of 2 followed by the double-click
    // call. Both are sent, as the unchecked result is that of the whole sequence.
    box.mouseDown (event (2));
    box.mouseDoubleClick (event (2));
    EXPECT_FALSE (checked (value));

    value.setProperty ("checked", true, nullptr);
    EXPECT_TRUE (box.getToggle().getToggleState());

    // The value gets its parent only now, and the row sees it because it holds a handle to the
    // same node. The new item is a sibling placed just before the row's value, so a parent is
    // needed.
    auto field = item ("Category", { value });
    box.handleRowMenuResult (QLSpotToDatabaseCheckbox::newItem);
    EXPECT_EQ (namesOf (field), juce::StringArray ({ "Untitled", "Wood" }));
    EXPECT_EQ ((int) field.getChild (0)["rename"], 1);
}

// Draws a toggle that is on into a cleared image and reads one pixel where the mark would be. At
// height 20 that is the point 6, 10.
TEST (AssignmentRows, TheToggleLookDrawsNothingUnderNinePixels)
{
    qltest::prepareXServer();
    ToggleLookAndFeel look;
    juce::ToggleButton button ("T");
    button.setLookAndFeel (&look);
    button.setToggleState (true, juce::dontSendNotification);

    for (int height : { 8, 20 })
    {
        button.setSize (40, height);
        // The last argument clears the image, so a pixel that nothing was drawn on has an alpha of
        // 0.
        juce::Image image (juce::Image::ARGB, 40, height, true);
        {
            juce::Graphics g (image);
            look.drawToggleButton (g, button, false, false);
        }
        const auto centre = image.getPixelAt (6, height / 2);
        if (height == 8)
            EXPECT_EQ (centre.getAlpha(), 0);
        else
            EXPECT_EQ (centre.getARGB(), 0xffd99634u);
    }
    // Lets go of the look before the two objects are destroyed: JUCE asserts when a look goes
    // while a component still uses it.
    button.setLookAndFeel (nullptr);
}

TEST (AssignmentRows, MovingRowsUnderTheirOwnDescendantMovesNothing)
{
    qltest::prepareXServer();
    juce::TreeView view;
    juce::ValueTree list ("choices"), field ("item"), choice ("item"), other ("item");
    list.appendChild (field, nullptr);
    field.appendChild (choice, nullptr);
    list.appendChild (other, nullptr);

    // Putting the field under its own child would cut both off from the list in a loop, so the
    // call leaves the tree as it was.
    moveSelectedTreeItems (view, { field }, choice, 0, nullptr);
    EXPECT_EQ (list.indexOf (field), 0);
    EXPECT_EQ (choice.getParent(), field);

    // An ordinary move to another parent does go through: index 1 is the place after the choice.
    moveSelectedTreeItems (view, { other }, field, 1, nullptr);
    EXPECT_EQ (field.indexOf (other), 1);
}

//==============================================================================
struct SpotToDatabasePanel : public ::testing::Test
{
    // Held for the whole test, so that what one panel stores in the preferences is there for the
    // next panel made in the same test.
    QLApplication::Ptr application = QLApplication::getInstance();

    // Removes what a panel reads when it is made, so each test begins as a first use whatever ran
    // before. Removing a child that is not there does nothing.
    SpotToDatabasePanel()
    {
        qltest::prepareXServer();
        auto prefs = application->extraPrefs;
        for (auto* key : { "spotdbrecents", "spotToDBSnapshot", "tagFields" })
            prefs.removeChild (prefs.getChildWithName (key), nullptr);
        prefs.removeProperty ("spotToDBdb", nullptr);
        prefs.removeProperty ("spotToDBChoice", nullptr);
    }

    std::unique_ptr<QLSpotToDatabaseComponent> makePanel()
    {
        auto made = std::make_unique<QLSpotToDatabaseComponent> (&undo);
        made->setSize (800, 400);
        return made;
    }

    static std::shared_ptr<juce::StringArray> names (const juce::StringArray& list)
    {
        return std::make_shared<juce::StringArray> (list);
    }

    // The condition is never true, so the wait runs to its limit. It serves where there is no
    // state to poll for.
    void settle()  { qltest::waitUntil ([] { return false; }, 0.05); }

    // Declared in the fixture so that a test can pass it on to its own edits as well as to the
    // panel.
    juce::UndoManager undo;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    qltest::TempFolder folder;
};

// Uses two panels in turn: the first, on empty preferences, stores its rows, and the second builds
// its own from that snapshot, limited to the names in "tagFields".
TEST_F (SpotToDatabasePanel, FirstUseGivesTheFourTextEntriesAndTagFieldsDecideWhichStay)
{
    {
        auto panel = makePanel();
        const auto rows = panel->getRows();
        EXPECT_EQ (namesOf (rows), juce::StringArray ({ "Description", "Notes", "ShowDescription", "ShowNotes" }));
        for (const auto& row : rows)
        {
            EXPECT_EQ ((int) row["textentry"], 1);
            ASSERT_EQ (row.getNumChildren(), 1);
            EXPECT_EQ (row.getChild (0)["name"].toString(), "");
        }
        EXPECT_EQ (panel->getSelectedLabelText(), "Selected: 0");
        EXPECT_EQ (panel->getBehaviourBox().getSelectedId(), 1);

        // The rows are stored as they change.
        panel->getRows().getChild (0).getChild (0).setProperty ("name", "rain", nullptr);
        // Storing does not happen within the change itself, so the snapshot is polled for. It
        // holds the rows as one child tree.
        ASSERT_TRUE (qltest::waitUntil ([&] { return application->extraPrefs.getChildWithName ("spotToDBSnapshot").getNumChildren() == 1; }));
        settle();
    }

    // Notes is left out of these names, so it is the row that the second panel drops.
    auto tagFields = application->extraPrefs.getOrCreateChildWithName ("tagFields", nullptr);
    for (auto* name : { "Description", "ShowDescription", "ShowNotes" })
    {
        juce::ValueTree field ("field");
        field.setProperty ("name", name, nullptr);
        tagFields.appendChild (field, nullptr);
    }

    auto panel = makePanel();
    EXPECT_EQ (namesOf (panel->getRows()), juce::StringArray ({ "Description", "ShowDescription", "ShowNotes" }));
    // The text typed in the first panel comes back through the snapshot.
    EXPECT_EQ (panel->getRows().getChild (0).getChild (0)["name"].toString(), "rain");
}

TEST_F (SpotToDatabasePanel, ASnapshotThatIsNotAChoicesTreeIsAssertedAndUsed)
{
    auto snapshot = application->extraPrefs.getOrCreateChildWithName ("spotToDBSnapshot", nullptr);
    juce::ValueTree other ("other");
    other.appendChild (item ("Mood"), nullptr);
    snapshot.appendChild (other, nullptr);

    // Capturing must begin before the panel is made, because the assertion is raised while it
    // reads the snapshot.
    qltest::LogCapture log;
    auto panel = makePanel();
    EXPECT_TRUE (log.contains ("QLSpotToDatabaseComponent.cpp"));
    EXPECT_EQ (panel->getRows().getType().toString(), "other");
    EXPECT_EQ (panel->getRows().getChild (0)["name"].toString(), "Mood");
}

TEST_F (SpotToDatabasePanel, AnExportedListImportsBackAndInvalidTextChangesNothing)
{
    auto panel = makePanel();
    // This is the panel's live tree: the edits below reach the panel, and the import later has to
    // fill this same root for the checks on it to hold.
    auto rows = panel->getRows();
    rows.getChild (0).getChild (0).setProperty ("name", "rain", nullptr);
    rows.getChild (0).getChild (0).setProperty ("checked", true, nullptr);
    rows.appendChild (item ("Category", { item ("DOORS", { item ("Wood") }), item ("WIND") }), nullptr);
    // A real copy, which keeps the names when the rows are emptied below.
    const auto before = rows.createCopy();

    const auto file = folder.child ("list.txt");
    // Gives the file earlier content, which the export has to replace.
    file.replaceWithText ("old");
    chooser.setAnswer ({ file });
    panel->handleOptionsResult (QLSpotToDatabaseComponent::exportToText);
    EXPECT_EQ (chooser.requests().back().title, "Choose save location");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\"WIND\""));
    EXPECT_TRUE (text.containsChar ('\n'));
    EXPECT_EQ (panel->getRecentFiles(), juce::StringArray (file.getFullPathName()));

    rows.removeAllChildren (nullptr);
    chooser.setAnswer ({ file });
    panel->handleOptionsResult (QLSpotToDatabaseComponent::importList);
    ASSERT_EQ (rows.getNumChildren(), before.getNumChildren());
    for (int i = 0; i < rows.getNumChildren(); ++i)
        EXPECT_EQ (rows.getChild (i)["name"], before.getChild (i)["name"]);
    // Row 3 is ShowNotes, which is again recognised as a text entry by its name.
    EXPECT_EQ ((int) rows.getChild (3)["textentry"], 1);
    EXPECT_EQ (panel->collectEntries(), nullptr);   // everything imported is unchecked

    const auto bad = folder.child ("bad.txt");
    bad.replaceWithText ("this is { not json");
    const auto kept = rows.createCopy();
    EXPECT_FALSE (panel->loadList (bad));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Load Error");
    EXPECT_EQ (alerts.alerts()[0].text, "The text is not in the proper format");
    EXPECT_TRUE (rows.isEquivalentTo (kept));
    // A file that is not there also fails, but without an alert, so the count stays at 1.
    EXPECT_FALSE (panel->loadList (folder.child ("gone.txt")));
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (SpotToDatabasePanel, AFailedExportKeepsWhatWasThereAndSaysSo)
{
    auto panel = makePanel();
    const auto target = folder.child ("list.txt");
    // A directory with the target's name makes the write fail, and the file inside it shows
    // whether the directory was replaced on the way.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("keep").replaceWithText ("kept"));

    EXPECT_FALSE (panel->exportList (target));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (target.getFullPathName()));
    EXPECT_EQ (target.getChildFile ("keep").loadFileAsString(), "kept");
    EXPECT_TRUE (panel->getRecentFiles().isEmpty());
    // The one entry is that directory, so the failed export leaves no visible file next to it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 1);
}

TEST_F (SpotToDatabasePanel, RecentsKeepTheNewestFiveWithDuplicatesAndOfferOnlyFilesThatExist)
{
    auto panel = makePanel();
    const auto file = [&] (int i) { return folder.child ("list" + juce::String (i) + ".txt"); };
    ASSERT_TRUE (panel->exportList (file (0)));
    ASSERT_TRUE (panel->exportList (file (0)));
    EXPECT_EQ (panel->getRecentFiles().size(), 2);   // the same list twice

    // With the two exports of list0 this makes six for five places. Newest first that is 4, 3, 2,
    // 1, 0, and the older of the two list0 entries drops out.
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE (panel->exportList (file (i)));

    const auto recents = panel->getRecentFiles();
    ASSERT_EQ (recents.size(), 5);
    EXPECT_EQ (recents[0], file (4).getFullPathName());
    EXPECT_EQ (recents[4], file (0).getFullPathName());

    // The file stays in the recents at position 1, but the menu must not offer it.
    file (3).deleteFile();
    const auto menu = panel->buildOptionsMenu();
    juce::StringArray offered;
    // The iterator does not enter submenus by itself, so the one under "Open Recent" gets an
    // iterator of its own.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Open Recent")
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                offered.add (juce::String (sub.getItem().itemID) + " " + sub.getItem().text);

    juce::StringArray expected;
    // The id is 10 plus the position in the recents, not in the menu. The missing list3 leaves a
    // gap at 11, and list2 keeps 12.
    for (auto [id, index] : { std::pair<int, int> { 10, 4 }, { 12, 2 }, { 13, 1 }, { 14, 0 } })
        expected.add (juce::String (id) + " " + file (index).getFullPathName());
    EXPECT_EQ (offered, expected);
}

TEST_F (SpotToDatabasePanel, TheTargetsFieldsHideRowsAndTheTemplateBringsThemBack)
{
    auto panel = makePanel();
    juce::StringArray told;
    panel->targetDatabaseChanged = [&] (const juce::String& name) { told.add (name); };

    // The remembered name is not among the databases offered next, so the first of them is taken,
    // stored and reported.
    application->extraPrefs.setProperty ("spotToDBdb", "Gone", nullptr);
    panel->setTargetDatabase (names ({ "Effects", "Music" }));
    EXPECT_EQ (application->extraPrefs["spotToDBdb"].toString(), "Effects");
    EXPECT_EQ (panel->getDatabaseSelector().getText(), "Effects");
    EXPECT_EQ (told, juce::StringArray ("Effects"));
    panel->setTargetDatabase (names ({ "Music", "Effects" }));
    EXPECT_EQ (told[1], "Effects");   // the remembered one, not the first

    // "New Field to Assign": tag fields that are not rows yet, id 100 + their sorted index.
    panel->setFacetFieldNames (names ({ "Mood", "Category", "Description" }));
    const auto menu = panel->buildOptionsMenu();
    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next());
    EXPECT_EQ (first.getItem().text, "New Field to Assign");
    juce::StringArray offered;
    for (juce::PopupMenu::MenuItemIterator it (*first.getItem().subMenu); it.next();)
        offered.add (it.getItem().text + ":" + juce::String (it.getItem().itemID));
    // Sorted, the names are Category, Description and Mood. Description is already a row and is
    // left out, but still uses up its number, so Mood is 102 and not 101.
    EXPECT_EQ (offered, juce::StringArray ({ "Category:100", "Mood:102" }));

    panel->handleOptionsResult (102);
    panel->handleOptionsResult (100);
    // The new rows are in name order among the others, though Mood was added before Category.
    EXPECT_EQ (namesOf (panel->getRows()), juce::StringArray ({ "Category", "Description", "Mood", "Notes", "ShowDescription", "ShowNotes" }));
    settle();

    // A target without Notes and ShowNotes: both go; back to one with them: both return, in
    // the reverse of their template order.
    const juce::StringArray all { "Description", "Notes", "ShowDescription", "ShowNotes" };
    panel->setFieldList (names ({ "Description", "ShowDescription" }));
    // Category and Mood stay although the target's list lacks them too; the rows that go are Notes
    // and ShowNotes from the template.
    EXPECT_EQ (namesOf (panel->getRows()), juce::StringArray ({ "Category", "Description", "Mood", "ShowDescription" }));
    panel->setFieldList (names (all));
    // The returning rows are added at the end and not sorted in.
    EXPECT_EQ (namesOf (panel->getRows()), juce::StringArray ({ "Category", "Description", "Mood", "ShowDescription", "ShowNotes", "Notes" }));

    // A row the user deletes stays gone.
    panel->getRows().removeChild (panel->getRows().getChildWithProperty ("name", "Notes"), &undo);
    panel->setFieldList (names (all));
    EXPECT_FALSE (panel->getRows().getChildWithProperty ("name", "Notes").isValid());
}

// The action's answer is the number written. Zero or more gives a notice, a negative answer means
// failure and leaves the earlier notice standing.
TEST_F (SpotToDatabasePanel, AddShowsWhatTheActionWroteAndNothingWhenItFailed)
{
    auto panel = makePanel();
    panel->runTagAction();   // no action set: skipped
    EXPECT_TRUE (panel->getLastNotice().isEmpty());

    int answer = 0;
    panel->tagAction = [&answer] { return answer; };
    // JUCE delivers a triggered click later, through the message loop, so the notice has to be
    // waited for. The direct calls below need no wait.
    panel->getAddButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getLastNotice() == "Tagged:0"; }));

    answer = 12;
    panel->runTagAction();
    EXPECT_EQ (panel->getLastNotice(), "Tagged:12");

    answer = -1;
    panel->runTagAction();
    EXPECT_EQ (panel->getLastNotice(), "Tagged:12");

    panel->getBehaviourBox().setSelectedId (2);
    // The box reports its change later as well, hence the wait for the stored choice.
    EXPECT_TRUE (qltest::waitUntil ([&] { return (int) application->extraPrefs["spotToDBChoice"] == 2; }));
}

TEST_F (SpotToDatabasePanel, RenamesKeepTheOldNameOnEscapeOrAnEmptyText)
{
    auto panel = makePanel();
    auto field = item ("Category", { item ("Wood") });
    panel->getRows().appendChild (field, nullptr);
    // The editor belongs to a row, so the field has to be open for its value to be renamed.
    panel->openTopLevelItems();
    auto value = field.getChild (0);

    struct Case { const char* typed; bool escape; const char* expected; };
    // The order matters: the first three cases leave "Wood" in place, so only the last one, which
    // really renames, may change the starting point.
    const Case cases[] = { { "", false, "Wood" }, { "Oak", true, "Wood" }, { "Wood", false, "Wood" }, { "Oak", false, "Oak" } };

    for (const auto& c : cases)
    {
        value.setProperty ("rename", 1, nullptr);
        ASSERT_TRUE (panel->isRenaming()) << c.typed;
        // The request is used up at once. Were the property left at 1, setting it to 1 again would
        // be no change and the listeners would hear nothing.
        EXPECT_FALSE (value.hasProperty ("rename"));
        auto* editor = panel->getRenameEditor();
        EXPECT_EQ (editor->getText(), value["name"].toString());
        editor->setText (c.typed, false);
        if (c.escape)
            editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The editor closes some time after the key press, and the name is read only once it has
        // gone.
        ASSERT_TRUE (qltest::waitUntil ([&] { return ! panel->isRenaming(); }));
        EXPECT_EQ (value["name"].toString(), c.expected) << c.typed;
        settle();
    }

    // A node no row shows: an assertion, and the request is dropped all the same.
    qltest::LogCapture log;
    // With the field closed its value has no row, so there is no place to put an editor.
    panel->findItem (field)->setOpen (false);
    auto hidden = field.getChild (0);
    hidden.setProperty ("rename", 1, nullptr);
    EXPECT_FALSE (hidden.hasProperty ("rename"));
    EXPECT_FALSE (panel->isRenaming());
    EXPECT_TRUE (log.contains ("a row shows the node to rename"));
}

TEST_F (SpotToDatabasePanel, ThePanelAsAUserSeesIt)
{
    auto panel = makePanel();
    panel->setSelectedCount (3);
    panel->setTargetDatabase (names ({ "Effects" }));
    panel->getRows().appendChild (item ("Category", { item ("DOORS", { item ("Wood") }), item ("WIND") }), nullptr);
    // Row 4 is the Category just added after the four text entries, and its child 1 is WIND.
    panel->getRows().getChild (4).getChild (1).setProperty ("checked", true, nullptr);
    panel->openTopLevelItems();

    juce::Component window;
    window.setSize (800, 400);
    window.addAndMakeVisible (*panel);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    settle();

    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    // The picture is written only when the variable names a folder; an ordinary run does no more
    // than the checks below.
    if (const auto shots = juce::SystemStats::getEnvironmentVariable ("QL_SCREENSHOTS", {}); shots.isNotEmpty())
    {
        juce::PNGImageFormat png;
        juce::FileOutputStream out (juce::File (shots).getChildFile ("tag-to-database.png"));
        // JUCE opens an existing file for appending, so without the rewind and the cut a new
        // picture would end up behind the old one.
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (image, out);
    }

    // At x 2 the point lies in the margin of 15 left of the tree, where only the background shows.
    EXPECT_EQ (image.getPixelAt (2, 200).getARGB(), 0xff323030u);   // the panel's ground
    EXPECT_EQ (panel->getAddButton().getRight(), 800 - 15);
    EXPECT_EQ (panel->getTreeView().getX(), 15);
    // The window only borrows the panel, which belongs to the pointer above.
    window.removeChildComponent (panel.get());
}
}
