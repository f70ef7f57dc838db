/*
 * Drives the started program through its own window: simulated clicks, drags, keys and command ids
 * go in, and the results table, filter pills, panels, database and picture are checked afterwards.
 * A fixture builds a fresh library and sound folder for each test, starts the program on demand
 * and takes it down in a fixed order. Much of the program's work finishes later on the message
 * loop, so the tests poll with qltest::waitUntil instead of reading a result straight after an
 * action. Helpers that contain ASSERT macros are called through ASSERT_NO_FATAL_FAILURE, because a
 * fatal failure returns only from the function it occurs in. Small lookup functions find controls
 * by type, name or field, since the panels rebuild their children while the program runs.
 */
#include "preferences/QLApplicationTestSupport.h"
#include "TwoFieldTemplate.h"
#include "PeerInput.h"

#include "app/window/MainWindow.h"
#include "app/window/TopToolbarComponent.h"
#include "search/filters/SearchBox.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/advancedfind/AdvancedFindComponent.h"
#include "search/advancedfind/AdvancedFindContent.h"
#include "search/advancedfind/AdvancedFindInnerComponent.h"
#include "search/advancedfind/AdvancedFindInnerComponentRow.h"
#include "search/advancedfind/AdvancedFindWindow.h"
#include "widgets/buttons/QLRoundedTextButton.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "app/results/DBFieldComponent.h"
#include "app/results/QLListboxModel.h"
#include "app/startup/HQInitializer.h"
#include "app/startup/JUCETrellis.h"
#include "app/hooks/QLStartupHooks.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/hooks/TrellisContentServiceHooks.h"
#include "controller/delegates/QLPlaylistSpotting.h"
#include "network/QLHTTPCommandDelegate.h"
#include "scripting/workflow/QLAutomatorHooks.h"
#include "search/browser/QLPlaylistComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "spotting/views/QLSpottingContent.h"
#include "spotting/views/QLTreeView.h"
#include "tags/spellcheck/QLSpellCheckSuggestions.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/components/lyrics/QLJuceLyrics.h"
#include "widgets/prefs/QLPreferencesComponent.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "audition/player/QLAudioPlayer.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/mainstate/QLLua.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLMetadataView.h"
#include "search/documents/QLSavedSearches.h"
#include "search/metadata/QLMetadataContainer.h"
#include "search/saved/QLSavedSearchesComponent.h"
#include "widgets/buttons/QLMetadataButton.h"
#include "widgets/components/editors/EditLabel.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

namespace
{
using apptest::clickAt;
using apptest::findChild;
using apptest::mouseAt;

// The centre is in the component's own coordinates, so the component must already have its final
// size; with empty bounds the click would land on its top left corner.
void click (juce::Component& component)
{
    clickAt (component, component.getLocalBounds().getCentre());
}

/** Types the text into the editor key by key, then presses Return. */
void typeAndReturn (juce::Component& editor, const juce::String& text)
{
    // Key code 0 with the character as text makes each press count as typed text and not as a
    // shortcut. Focus plays no part, because keyPressed is called on the editor directly.
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    // Return is sent as a separate key after the text, as it is what commits the edit, runs the
    // search or accepts the prompt in the callers. Where typing must not commit, the characters
    // are sent without this helper, as in the Advanced Find test.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

/** The program as it starts (its hooks and services installed, then the initializer, which makes
    the controller and the main window) over
    the library "Lab" of two fields, with three sounds to scan. */
class WindowEditing : public ::testing::Test
{
public:
    // Prepares what start() relies on but does not start the program, so that a test can still
    // choose when to do so. Checks here are EXPECT and not ASSERT, since a constructor cannot
    // contain the return statement that ASSERT expands to.
    WindowEditing()
    {
        qltest::prepareXServer();
        // The override is in place before the application object starts, so code that looks for
        // program files during the start already sees the source tree's folder.
        QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
        auto& app = test.start();
        app.setLanguage ("en");
        app.setPreference ("testOutputDevice", "Null");
        // The template has to exist before createDatabase below can refer to it by the name "Music
        // and FX". A result of 0 means that the script ran without an error.
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        {
            // The block limits this controller's life: it is destroyed before the program starts
            // and opens the same library through a controller of its own.
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase ("Lab", "Music and FX", false).wasOk());
        }
        // start() passes no library name, so this preference is how the program learns that "Lab"
        // is the one to open. It must be written before the initializer is made.
        app.setPreference ("lastOpenedDB", "Lab");
        // Done before the controller is first made, and again after each deleteInstance() in this
        // fixture, so that a test which follows another in the same process can have a controller
        // of its own.
        QLAppController::permitNewInstance();
        // What the program's start installs before its initializer makes the window.
        QLAppController::installProgramHooks();
        JUCETrellis::installSubsystemServices();

        // The tests count on these names: "rain" and "wind" each occur in exactly one of them, so
        // a search for either lists one row of three. A further file with one of these words would
        // break the expected counts.
        for (auto* name : { "door slam.wav", "rain light.wav", "wind gust.wav" })
            EXPECT_TRUE (qltest::writeSineWav (sounds.child (name), 4800));
        // The answer is given in advance, so the scan command gets its folder without a dialog
        // that would wait for a user. A test can replace it before a second scan.
        chooser.setAnswer ({ sounds.get() });
    }

    // Takes the program down from the outside in: first the command target, then the initializer,
    // then the controller. It also runs after a test that stopped early or never called start(),
    // so each step has to cope with a start that was incomplete.
    ~WindowEditing() override
    {
        // The first command target is the window's content, a plain pointer inside the command
        // manager. It is cleared before the window goes, or a later command lookup would reach a
        // destroyed component.
        if (auto* commands = HQInitializer::getCommandManager())
            commands->setFirstCommandTarget (nullptr);
        // Dropping the reference comes before the controller is deleted, because the window's
        // content has callbacks and a command chain that lead to the controller.
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    /** Starts the program and scans the sounds (Scan Sounds with the chooser's answer). */
    void startAndScan()
    {
        // Without this wrapper a failed ASSERT inside start() would only end start(), and the next
        // line would use a null content pointer.
        ASSERT_NO_FATAL_FAILURE (start());
        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8208, false));
        // The scan runs on after the command returns. The label is polled until it reports all
        // three sounds, and its last text is printed if the time runs out.
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getRecordLabel()->getText() == "Found:3 in"; }))
            << content->getRecordLabel()->getText();
        // The label and the table are filled separately, so the row count is checked as well
        // before a test clicks on a row.
        ASSERT_EQ (content->getResultsTable()->getNumRows(), 3);
    }

    // Makes the initializer, then finds the window it opened and takes the controller and the
    // content from there. The three raw pointers are not owned by the fixture and hold only until
    // the initializer and the controller are released.
    void start()
    {
        initializer = new HQInitializer();
        ASSERT_TRUE (initializer->isComplete());
        // The window is found by its type among the desktop's top-level components. The loop runs
        // only while the pointer is null, so a second start() in one test needs window reset to
        // nullptr first, or it would keep the address of the old window.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
            window = dynamic_cast<MainWindow*> (juce::Desktop::getInstance().getComponent (i));
        ASSERT_NE (window, nullptr);
        // The getter that does not create is used on purpose: with a creating one, a start that
        // failed to make the controller would go unnoticed.
        controller = QLAppController::getInstanceWithoutCreating();
        ASSERT_NE (controller, nullptr);
        content = window->getContent();
        ASSERT_NE (content, nullptr);
        // The window is the active one, as on the user's desktop: commands start at its content.
        HQInitializer::getCommandManager()->setFirstCommandTarget (content);
        // Returns only once the first listing has reported its count. Otherwise that late result
        // could arrive during a test's own search and replace its rows.
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));
    }

    /** Types the terms into the toolbar's search box and presses Return. */
    void searchFor (const juce::String& terms)
    {
        // The box is a compound component, so the text editor that takes the keys is looked up
        // inside it.
        auto* box = content->getTopToolbar()->getSearchBox();
        ASSERT_NE (box, nullptr);
        auto* editor = findChild<juce::TextEditor> (*box);
        ASSERT_NE (editor, nullptr);
        // Selecting the old text first makes the typed terms replace it. Without this, a second
        // search for "rain" would type onto what is there and search for "rainrain".
        editor->selectAll();
        typeAndReturn (*editor, terms);
    }

    // Rows are positions in the current listing, not fixed records. After the Advanced Find for
    // "wind", row 0 is "wind gust.wav", while in the full listing row 0 can be another sound.
    int recIDOfRow (int row) { return controller->getDatabaseController()->recIDAtIndex (row); }
    juce::String storedField (int row, const juce::String& field)
    {
        // Reads from the database and not from a table cell, so a match shows that the value was
        // really stored and not merely displayed.
        return controller->getDatabaseController()->getFieldForRecID (recIDOfRow (row), field);
    }

    // Order matters in this block. Members are built from top to bottom and destroyed in reverse,
    // so the application outlives everything below it, and the chooser outlives the scope object
    // that holds a reference to it.
    TestApplication test;
    qltest::TempFolder sounds;
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    HQInitializer::Ptr initializer;
    // Not owned. These three stay null until start() has run and dangle once the program is taken
    // down, so a restart has to fetch them again.
    MainWindow* window = nullptr;
    QLAppController* controller = nullptr;
    TrellisContent* content = nullptr;
};

// Finds the panel's row by its field name, or returns nullptr when the panel has none at the
// moment. The result should not be kept across message handling, because a refresh can replace the
// rows; callers look it up again inside their polling.
QLMetadataButton* metadataRowNamed (QLMetadataView& view, const juce::String& field)
{
    for (auto* row : view.getContainer().getRows())
        if (row->getFieldName() == field)
            return row;
    return nullptr;
}

// A Description typed into the metadata panel in its edit mode and ended with Return is stored in
// the selected record as one undo step, and the panel shows it.
TEST_F (WindowEditing, ADescriptionTypedInTheMetadataPanelIsStoredAsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE (startAndScan());
    auto* table = content->getResultsTable();
    // Row 1 is used and not row 0, so that row 0 can serve as the untouched neighbour further
    // down. The position is relative to the table itself, which is what clickAt expects.
    clickAt (*table, table->getRowPosition (1, true).getCentre());
    EXPECT_EQ (table->getSelectedRow(), 1);
    // Selecting a row and loading its record are two steps. The test waits until the player holds
    // the record of row 1, since the metadata panel would otherwise still be about to change under
    // the clicks that follow.
    ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getPlayerAttributes().currentRecID == recIDOfRow (1); }))
        << controller->getPlayerAttributes().currentRecID << " " << recIDOfRow (1) << " " << recIDOfRow (0);

    auto& view = *content->getMetadataView();
    ASSERT_TRUE (view.getEditModeButton().isVisible());
    click (view.getEditModeButton());
    ASSERT_TRUE (view.getEditModeButton().getToggleState());
    QLMetadataButton* row = nullptr;
    // The predicate also assigns row, and it demands that the row is showing, because a row can
    // exist in the container before it is laid out and visible.
    ASSERT_TRUE (qltest::waitUntil ([&] { return (row = metadataRowNamed (view, "Description")) != nullptr && row->isShowing(); }));

    // Clicked again while no editor shows, as a user does when a refresh of the panel (the
    // record loading after the click on its row) closes the editor the first click opened.
    auto& label = view.getContainer().getInlineEditor();
    // The first lambda is the action, the second the condition that ends the repetition. The row
    // is looked up anew for each click, as the pointer found above may belong to a row that a
    // refresh has replaced.
    ASSERT_TRUE (qltest::repeatUntil ([&]
    {
        if (auto* shown = metadataRowNamed (view, "Description"); shown != nullptr && shown->isShowing())
            click (*shown);
    }, [&] { return label.getCurrentTextEditor() != nullptr; }));
    typeAndReturn (*label.getCurrentTextEditor(), "Door slam, wood");

    ASSERT_TRUE (qltest::waitUntil ([&] { return storedField (1, "Description") == "Door slam, wood"; })) << storedField (1, "Description");
    // The neighbouring record must stay empty, which rules out an edit applied to the whole
    // listing or to the wrong row.
    EXPECT_EQ (storedField (0, "Description"), "");
    // The panel is checked apart from the database, because it is refreshed after the value has
    // been stored. The row is fetched again on each poll for the same reason as before.
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        auto* shown = metadataRowNamed (view, "Description");
        return shown != nullptr && shown->getValueText() == "Door slam, wood";
    }));

    auto& undo = controller->getResultsListModel()->getUndoManager();
    ASSERT_TRUE (undo.canUndo());
    EXPECT_EQ (undo.getUndoDescription(), "Edit Field");
    EXPECT_TRUE (undo.undo());
    EXPECT_TRUE (qltest::waitUntil ([&] { return storedField (1, "Description").isEmpty(); })) << storedField (1, "Description");
    // Nothing is left after a single undo. Had each typed key or the Return made a transaction of
    // its own, or had the scan left one behind, canUndo() would still be true here.
    EXPECT_FALSE (undo.canUndo());
}

// A column shown from the header's menu is filled at once, and a search saved from the panel's
// "+" is listed at once.
TEST_F (WindowEditing, AColumnShownFromTheHeaderAndANewSavedSearchShowAtOnce)
{
    ASSERT_NO_FATAL_FAILURE (startAndScan());
    auto* table = content->getResultsTable();
    auto& header = table->getHeader();

    // A column the library fills on the scan but the list hides at first.
    int columnId = 0;
    // Passing false counts hidden columns too, which is needed as the wanted one is hidden. JUCE
    // does not allow 0 as a column id, so 0 can stand for "not found" and also ends the loop.
    for (int i = 0; i < header.getNumColumns (false) && columnId == 0; ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, false);
        if (header.getColumnName (id) == "SampleRate")
            columnId = id;
    }
    ASSERT_NE (columnId, 0);
    // The menu reaction used below toggles the column, so it has to be hidden beforehand; on a
    // visible column the same call would hide it.
    ASSERT_FALSE (header.isColumnVisible (columnId));
    // Shows that the value is in the database before the column appears. If the cell stays empty
    // later, the cause is then the display and not the scan.
    ASSERT_EQ (storedField (0, "SampleRate"), "48000");

    // What the header's menu does with the column's item.
    header.reactToMenuItem (columnId, columnId);
    ASSERT_TRUE (header.isColumnVisible (columnId));

    // Follows the path a cell uses: the cell component gives a record id, and the results model's
    // cache gives the record. While either is absent the text is empty, so the poll below simply
    // tries again.
    auto cellText = [&] (int row)
    {
        auto* cell = dynamic_cast<DBFieldComponent*> (table->getCellComponent (columnId, row));
        if (cell == nullptr)
            return juce::String();
        auto record = controller->getResultsListModel()->getRecordCache().get (cell->getRecordId());
        return record != nullptr ? record->getString ("SampleRate") : juce::String();
    };
    // The first and the last of the three rows are both checked, so a refresh that fills only the
    // first row does not pass.
    EXPECT_TRUE (qltest::waitUntil ([&] { return cellText (0) == "48000" && cellText (2) == "48000"; })) << cellText (0);

    // The cell draws the value: its picture is not empty.
    auto* cell = table->getCellComponent (columnId, 0);
    ASSERT_NE (cell, nullptr);
    // A snapshot of a component that is not opaque starts out transparent, so a pixel with an
    // alpha above 0 was painted by the cell. At least eleven such pixels are needed to pass.
    const auto picture = cell->createComponentSnapshot (cell->getLocalBounds());
    int inked = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            inked += picture.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (inked, 10);

    // Saving the search: the panel's "+" asks for a name; Return saves it.
    ASSERT_NO_FATAL_FAILURE (searchFor ("rain"));
    // The list has to be narrowed to the one match before the search is saved, so that the saved
    // search is the one for "rain" and not the earlier full listing.
    ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 1; })) << table->getNumRows() << " [" << content->getTopToolbar()->getSearchBox()->getText() << "] " << content->getRecordLabel()->getText();
    auto* panel = dynamic_cast<QLSavedSearchesComponent*> (content->getLeftTabs()->getTabContentComponent (1));
    ASSERT_NE (panel, nullptr);
    content->getLeftTabs()->setCurrentTabIndex (1);
    // The count is taken before saving and compared as before + 1, so the check does not depend on
    // how many searches the list holds at the start.
    const int before = panel->getList().getModel()->getNumRows();
    juce::Button* plus = nullptr;
    // Only direct children are looked at, and the last button among them is kept. A further button
    // added after it in the panel would be picked instead.
    for (auto* child : panel->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            plus = button;
    ASSERT_NE (plus, nullptr);
    click (*plus);

    // The prompt opens in a call-out box over the window.
    juce::TextEditor* nameEditor = nullptr;
    // The call-out box is searched for inside the window, and the editor inside the box, on each
    // poll. Going through the box keeps the search from returning another text editor of the
    // window, such as the toolbar's.
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        auto* box = findChild<juce::CallOutBox> (*window);
        nameEditor = box != nullptr ? findChild<juce::TextEditor> (*box) : nullptr;
        return nameEditor != nullptr;
    }));
    typeAndReturn (*nameEditor, "Rain only");

    EXPECT_TRUE (qltest::waitUntil ([&] { return panel->getList().getModel()->getNumRows() == before + 1; }));
    // The new search is expected as the first child of the tree, so this also fixes where it is
    // inserted.
    EXPECT_EQ (panel->getSearchesTree().getChild (0)["source"].toString(), "Rain only");
    // Beyond the list on screen, the search must reach the file in the support folder, or it would
    // be lost at the next start. The file is polled because it may be written after the list has
    // changed.
    const auto file = QLApplication::getInstance()->getSupportFolder().getChildFile (QLSavedSearches::fileName);
    EXPECT_TRUE (qltest::waitUntil ([&] { return file.loadFileAsString().contains ("Rain only"); }));
}
} // namespace

namespace
{
/** The window as it is drawn, kept beside the test for a look. */
juce::Image windowPicture (juce::Component& window, const juce::String& name)
{
    // Scale 1.0 gives one picture pixel for each window coordinate. samePixels depends on this, as
    // it is handed rectangles in window coordinates.
    auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto file = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/" + name);
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream on an existing file appends to it. Without the deletion a second
    // run would add its picture behind the old one, and viewers would go on showing the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return picture;
}

// Compares only inside the area, whose right and bottom edges are exclusive as usual for
// juce::Rectangle. It stops at the first difference, and an empty area counts as equal, so the
// caller has to pass the bounds of a part that is really laid out.
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Presses on the component's centre, drags sideways by each distance in turn and lets go. */
void dragSideways (juce::Component& component, std::initializer_list<int> distances)
{
    // Each distance is an offset from this point and not from the previous distance: 40, 90 and
    // 150 visit centre + 40, centre + 90 and centre + 150.
    const auto from = component.getLocalBounds().getCentre();
    // The pointer first arrives with the button up, so that the press that follows is a new press
    // on this component.
    mouseAt (component, from, false);
    mouseAt (component, from, true);
    for (auto d : distances)
        mouseAt (component, from.translated (d, 0), true);
    // The button is released at the last distance, so that letting go adds no movement of its own.
    // The list must hold at least one distance, since its last element is read here.
    mouseAt (component, from.translated (*(distances.end() - 1), 0), false);
}
}

// Dragging the left panel's divider widens or narrows the left panel and the results beside it;
// the right panel keeps its place and size, the row ends at the window's edge, and a restart
// shows the same layout.
TEST_F (WindowEditing, TheLeftDividerMovesOnlyThePanelsItBordersAndARestartKeepsThem)
{
    ASSERT_NO_FATAL_FAILURE (start());
    // A fixed size makes the bounds comparable. The same size is set again after the restart, as
    // the panel widths depend on the width of the window.
    window->setSize (1200, 760);
    qltest::runMessageLoopFor (300);
    auto* left = content->getLeftTabs();
    auto* results = content->getResultsTable();
    auto* right = content->getBrowserTabs();
    ASSERT_TRUE (left->isShowing() && right->isShowing());
    // The divider is found by position: 4 pixels to the right of the left panel and 100 below its
    // top. The cast gives nullptr if something else lies there, which the next line reports.
    auto* divider = dynamic_cast<QLYogaResizableLayoutBar*> (content->getComponentAt (left->getRight() + 4, left->getY() + 100));
    ASSERT_NE (divider, nullptr) << "the left divider beside the left panel";

    // Panel bounds are relative to their parent, while the pictures are of the whole window. This
    // converts a part's area into picture coordinates.
    auto inWindow = [&] (juce::Component& part) { return window->getLocalArea (&part, part.getLocalBounds()); };
    const auto before = windowPicture (*window, "left-divider-0-start.png");
    // Copies, not references, so they keep the layout from before the first drag. Both steps below
    // are compared with this one state.
    const auto leftBefore = left->getBounds(), rightBefore = right->getBounds(), resultsBefore = results->getBounds();
    // Its left edge and width are each cut to whole pixels: the row may end a pixel short.
    EXPECT_GE (rightBefore.getRight(), content->getWidth() - 1) << "no blank strip beside the right panel";

    struct Step { std::initializer_list<int> distances; const char* picture; bool wider; };
    // The second drag starts from where the first one ended. Its -400 asks for far more than the
    // panel can give, so it ends at the minimum width.
    const Step steps[] = { { { 40, 90, 150 }, "left-divider-1-wider.png", true },
                           { { -200, -400 }, "left-divider-2-narrowest.png", false } };
    juce::Image after;
    for (const auto& step : steps)
    {
        dragSideways (*divider, step.distances);
        // The relayout and the repaint come after the mouse events, so the message loop runs for a
        // while before the bounds and the picture are taken.
        qltest::runMessageLoopFor (200);
        after = windowPicture (*window, step.picture);
        SCOPED_TRACE (step.picture);

        // The gain must exceed 50 pixels and not match the 150 of the drag, so the check does not
        // depend on exactly how the layout distributes the movement.
        if (step.wider)
            EXPECT_GT (left->getWidth(), leftBefore.getWidth() + 50);
        else
            EXPECT_EQ (left->getWidth(), 185) << "held at its minimum";
        EXPECT_EQ (right->getBounds(), rightBefore);
        // What the left panel gains, the results lose: if the left one grows by 100, the results
        // must shrink by 100. A different sum would mean that the divider had pushed on the right
        // panel or left a gap.
        EXPECT_EQ (left->getWidth() + results->getWidth(), leftBefore.getWidth() + resultsBefore.getWidth());
        EXPECT_GE (right->getRight(), content->getWidth() - 1);
        // Equal bounds alone would not reveal a panel that is painted wrongly after the drag, so
        // its pixels are compared with the first picture too.
        EXPECT_TRUE (samePixels (before, after, inWindow (*right))) << "the right panel is drawn where it was";
    }

    // Once more wider, then the next start.
    dragSideways (*divider, { 60, 120 });
    qltest::runMessageLoopFor (200);
    const auto leftDragged = left->getBounds(), rightDragged = right->getBounds();
    // The layout to be remembered must differ from the minimum, where the last step left it.
    // Otherwise a restart that merely fell back to the minimum width would pass as well.
    EXPECT_GT (leftDragged.getWidth(), 185);

    // The same order as in the destructor: command target, initializer, controller. From here on
    // left, results, right and divider point into a destroyed window and must not be used.
    HQInitializer::getCommandManager()->setFirstCommandTarget (nullptr);
    initializer = nullptr;
    // Needed by start(), which looks for a window only while this pointer is null. It replaces
    // controller and content by itself.
    window = nullptr;
    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
    ASSERT_NO_FATAL_FAILURE (start());
    window->setSize (1200, 760);
    qltest::runMessageLoopFor (300);
    windowPicture (*window, "left-divider-3-restarted.png");
    // The panels are fetched again from the new content and compared with the bounds copied before
    // the restart.
    EXPECT_EQ (content->getLeftTabs()->getBounds(), leftDragged);
    EXPECT_EQ (content->getBrowserTabs()->getBounds(), rightDragged);
}

// Every hook and callback that a control of the started program calls is filled in: what the
// main content asks of the controller, the start-up's, the services', the HTTP server's, the
// workflow window's and the spot lists' hooks, and the callbacks of the content's panels. One
// that is empty on purpose serves a control that is not offered.
TEST_F (WindowEditing, EveryHookAndCallbackAUserCanReachIsSetAtStart)
{
    ASSERT_NO_FATAL_FAILURE (start());
    juce::StringArray unset;
    // Takes a plain bool, so that callables compared with nullptr, those asked with empty() and
    // ordinary conditions can all be recorded alike. Names are collected instead of failing at
    // once, so one run reports all the gaps together.
    auto set = [&unset] (const char* name, bool isSet) { if (! isSet) unset.add (name); };

    // This local name hides the fixture's member content for the rest of the test, which is why
    // the window's content is written this->content further down. A new hook should be added to
    // the matching block with its prefix, as the prefix is all that tells the groups apart in the
    // failure text.
    const auto& content = TrellisContentHooks::get();
    set ("content.prepareController", content.prepareController != nullptr);
    set ("content.attachContent", content.attachContent != nullptr);
    set ("content.savedSearchesTree", content.savedSearchesTree != nullptr);
    set ("content.runSearch", content.runSearch != nullptr);
    set ("content.connectToDaemon", content.connectToDaemon != nullptr);
    set ("content.setAuditionVolume", content.setAuditionVolume != nullptr);
    set ("content.connectDatabaseChanged", content.connectDatabaseChanged != nullptr);
    set ("content.auditionSource", content.auditionSource != nullptr);
    set ("content.nextCommandTarget", content.nextCommandTarget != nullptr);
    // The content's player is the audition singleton unless a stand-in is given: the one the
    // controller plays through.
    set ("content.player (the controller's)", content.player != nullptr || QLAudioPlayer::getInstance() == controller->getPlayer());
    set ("content.currentSourceType", content.currentSourceType != nullptr);
    set ("content.refreshSidePanel", content.refreshSidePanel != nullptr);
    set ("content.replaceFilter", content.replaceFilter != nullptr);
    set ("content.setSideFilter", content.setSideFilter != nullptr);
    set ("content.showFilterBrowserResults", content.showFilterBrowserResults != nullptr);
    set ("content.setFilterBrowserFields", content.setFilterBrowserFields != nullptr);
    set ("content.userPermissions", content.userPermissions != nullptr);
    set ("content.hasDatabase", content.hasDatabase != nullptr);
    set ("content.currentSound", content.currentSound != nullptr);
    set ("content.searchForTerms", content.searchForTerms != nullptr);
    set ("content.getPlayPosition", content.getPlayPosition != nullptr);
    set ("content.playerHasFile", content.playerHasFile != nullptr);
    set ("content.getInPoint", content.getInPoint != nullptr);
    set ("content.getOutPoint", content.getOutPoint != nullptr);
    set ("content.setPlayLimits", content.setPlayLimits != nullptr);
    set ("content.locateToInPoint", content.locateToInPoint != nullptr);
    set ("content.setPitch", content.setPitch != nullptr);
    set ("content.setRegionSelection", content.setRegionSelection != nullptr);
    set ("content.clearSelectionLink", content.clearSelectionLink != nullptr);
    set ("content.showPreferences", content.showPreferences != nullptr);
    set ("content.showMirrorWindow", content.showMirrorWindow != nullptr);
    set ("content.spotPlayerSound", content.spotPlayerSound != nullptr);
    set ("content.spotRows", content.spotRows != nullptr);
    set ("content.revealRowFile", content.revealRowFile != nullptr);
    set ("content.runScriptOnSelection", content.runScriptOnSelection != nullptr);
    set ("content.assignMetadataToSelection", content.assignMetadataToSelection != nullptr);
    set ("content.clearArtworkFromSelected", content.clearArtworkFromSelected != nullptr);
    set ("content.saveSearch", content.saveSearch != nullptr);
    set ("content.controllerState", content.controllerState != nullptr);
    set ("content.orderedColumnNames", content.orderedColumnNames != nullptr);
    set ("content.isSpotDatabaseCurrent", content.isSpotDatabaseCurrent != nullptr);
    set ("content.clearPlayer", content.clearPlayer != nullptr);
    set ("content.markFilesDraggedOut", content.markFilesDraggedOut != nullptr);
    set ("content.showBubbleMessage", content.showBubbleMessage != nullptr);
    set ("content.dismissBubbleMessage", content.dismissBubbleMessage != nullptr);
    set ("content.databaseList", content.databaseList != nullptr);
    set ("content.openDatabase", content.openDatabase != nullptr);
    set ("content.connectDatabaseListChanged", content.connectDatabaseListChanged != nullptr);
    set ("content.isInFront", content.isInFront != nullptr);
    set ("content.sessionPathChanged", content.sessionPathChanged != nullptr);
    set ("content.refreshAssignedFacets", content.refreshAssignedFacets != nullptr);
    set ("content.renameScreenset", content.renameScreenset != nullptr);
    set ("content.hasMetadataVendor", content.hasMetadataVendor != nullptr);
    const auto& services = TrellisContentServiceHooks::get();
    set ("services.selectedRecIDs", services.selectedRecIDs != nullptr);
    set ("services.connectDatabaseReplaced", services.connectDatabaseReplaced != nullptr);
    set ("services.refreshSummary", services.refreshSummary != nullptr);
    set ("services.recordForSpotItem", services.recordForSpotItem != nullptr);
    set ("services.sourcePathForSpotItem", services.sourcePathForSpotItem != nullptr);
    set ("services.reloadDatabase", services.reloadDatabase != nullptr);
    set ("services.toggleSpotDatabase", services.toggleSpotDatabase != nullptr);
    set ("services.stopPlayback", services.stopPlayback != nullptr);
    set ("services.playChosenItem", services.playChosenItem != nullptr);
    set ("services.monitorMatrix", services.monitorMatrix != nullptr);
    set ("services.pitchRatio", services.pitchRatio != nullptr);
    set ("services.writeMarkers", services.writeMarkers != nullptr);
    set ("services.loadSamplerProps", services.loadSamplerProps != nullptr);
    set ("services.loadSamplerPreset", services.loadSamplerPreset != nullptr);
    set ("services.recallRack", services.recallRack != nullptr);
    set ("services.recorderSettings", services.recorderSettings != nullptr);
    set ("services.pathListener", services.pathListener != nullptr);
    const auto& startup = QLStartupHooks::get();
    set ("startup.controllerExists", startup.controllerExists != nullptr);
    set ("startup.recallSourceFile", startup.recallSourceFile != nullptr);
    set ("startup.deleteController", startup.deleteController != nullptr);
    set ("startup.openLocalDatabase", startup.openLocalDatabase != nullptr);
    set ("startup.runStartupScript", startup.runStartupScript != nullptr);
    set ("startup.mainCommandTarget", startup.mainCommandTarget != nullptr);
    const auto& http = QLHTTPCommandDelegate::hooks();
    set ("http.commandTarget", http.commandTarget != nullptr);
    set ("http.collectSelectedRecords", http.collectSelectedRecords != nullptr);
    set ("http.applyMetadataToSelection", http.applyMetadataToSelection != nullptr);
    set ("http.categoryTree", http.categoryTree != nullptr);
    set ("http.assignmentForChoice", http.assignmentForChoice != nullptr);
    const auto& automator = QLAutomatorHooks::get();
    set ("automator.userPermissions", automator.userPermissions != nullptr);
    set ("automator.undoManager", automator.undoManager != nullptr);
    set ("automator.selectedRows", automator.selectedRows != nullptr);
    set ("automator.database", automator.database != nullptr);
    set ("automator.clearPlayer", automator.clearPlayer != nullptr);
    set ("automator.refreshAfterEdit", automator.refreshAfterEdit != nullptr);
    const auto& spot = QLSpotViewServices::get();
    set ("spot.resolveFile", spot.resolveFile != nullptr);
    set ("spot.lookUpFile", spot.lookUpFile != nullptr);
    set ("spot.locateSource", spot.locateSource != nullptr);
    set ("spot.currentSourceType", spot.currentSourceType != nullptr);
    set ("spot.currentRecordId", spot.currentRecordId != nullptr);
    set ("spot.currentSoundRecord", spot.currentSoundRecord != nullptr);
    set ("spot.monitorMatrix", spot.monitorMatrix != nullptr);
    set ("spot.pitchRatio", spot.pitchRatio != nullptr);
    set ("spot.resultsSource", spot.resultsSource != nullptr);
    set ("spot.transferToken", spot.transferToken != nullptr);
    set ("spot.conversionOptions", spot.conversionOptions != nullptr);
    set ("spot.makeSpotTransfer", spot.makeSpotTransfer != nullptr);
    set ("spot.showTransferLog", spot.showTransferLog != nullptr);
    // Here it is the installed object itself that must exist, not a member function of it.
    set ("playlistSpotting", QLPlaylistSpotting::installed() != nullptr);
    set ("lyricsSearch", QLJuceLyrics::searchLyricsHook() != nullptr);
    set ("preferences.copyHttpServerToken", QLPreferencesComponent::copyHttpServerToken != nullptr);

    // From here on the callbacks belong to the panels of this window and not to program-wide hook
    // structures, so they are read from the live components.
    auto& view = *this->content->getMetadataView();
    const auto& panel = view.getCallbacks();
    set ("metadata.artworkClicked", panel.artworkClicked != nullptr);
    set ("metadata.artworkExcludeClicked", panel.artworkExcludeClicked != nullptr);
    set ("metadata.searchInField", panel.searchInField != nullptr);
    set ("metadata.editField", panel.editField != nullptr);
    set ("metadata.fieldClicked", panel.fieldClicked != nullptr);
    set ("metadata.openURL", panel.openURL != nullptr);
    set ("metadata.popOut", panel.popOut != nullptr);

    auto& tabs = *this->content->getBrowserTabs();
    set ("browserTabs.summaryTabShown", tabs.summaryTabShown != nullptr);
    set ("browserTabs.artworkTabShown", tabs.artworkTabShown != nullptr);

    auto& facets = *this->content->getRDBFilterHolder();
    set ("facets.currentFilters", ! facets.currentFilters.empty());
    set ("facets.currentRequest", ! facets.currentRequest.empty());
    set ("facets.searchText", ! facets.searchText.empty());
    set ("facets.facetValues", ! facets.facetValues.empty());
    set ("facets.applyFilterList", ! facets.applyFilterList.empty());
    set ("facets.timeSearchDone", ! facets.timeSearchDone.empty());
    set ("filterRow.onFiltersChanged", ! this->content->getFilterHolder()->onFiltersChanged.empty());

    auto* overview = this->content->getOverviewArea();
    set ("overview.selectionHook", overview->selectionHook != nullptr);
    set ("overview.focusHook", overview->focusHook != nullptr);

    // The tab is searched for by its type and not by a fixed index, so reordering the tabs does
    // not disturb the test. A missing page ends the test, because its members are read next.
    QLPlaylistComponent* playlists = nullptr;
    for (int i = 0; i < this->content->getLeftTabs()->getNumTabs(); ++i)
        if (auto* page = dynamic_cast<QLPlaylistComponent*> (this->content->getLeftTabs()->getTabContentComponent (i)))
            playlists = page;
    ASSERT_NE (playlists, nullptr);
    set ("playlists.playlistSelected", playlists->playlistSelected != nullptr);
    set ("playlists.playlistDropped", playlists->playlistDropped != nullptr);

    QLSpottingContent* spotting = nullptr;
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (auto* page = dynamic_cast<QLSpottingContent*> (tabs.getTabContentComponent (i)))
            spotting = page;
    ASSERT_NE (spotting, nullptr);
    set ("spotting.draggedRecordsProvider", spotting->draggedRecordsProvider != nullptr);
    set ("spotting.transferOptionsProvider", spotting->transferOptionsProvider != nullptr);
    set ("spotting.recordLookup", spotting->recordLookup != nullptr);
    set ("spotting.sourcePathLookup", spotting->sourcePathLookup != nullptr);

    // The command chain goes from the content on to the controller.
    set ("content.nextCommandTarget()", this->content->getNextCommandTarget() == controller);

    // Comparing the joined names with an empty string makes a failure print exactly which entries
    // are unset, for example "http.categoryTree, spot.pitchRatio".
    EXPECT_EQ (unset.joinIntoString (", "), juce::String());
}

namespace
{
// Searches depth first: a child is compared before its own descendants, and these before the next
// sibling. The parent itself is not compared, and nullptr means that no descendant has the name.
juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = childNamed (*child, name))
            return found;
    }
    return nullptr;
}

/** The kinds of the filter row's pills, newest first: each one's first key ("term", "vector",
    "advanced", ...). */
juce::StringArray pillKinds (TrellisContent& content)
{
    juce::StringArray kinds;
    // The var is kept in a local because the array pointer below points into it. A value that is
    // not an array leaves the list of kinds empty, the same answer as having no pills.
    const auto filters = content.getFilterHolder()->getFilters();
    if (const auto* list = filters.getArray())
        for (const auto& filter : *list)
            if (auto* object = filter.getDynamicObject())
                if (object->getProperties().size() > 0)
                    kinds.add (object->getProperties().getName (0).toString());
    return kinds;
}
}

// The search box and the pills describe the rows listed: Show Dirty lists its records under a
// pill of its own, a scan lists the whole library with the pills and the box emptied, and
// clearing the Linked Filter lists the whole library.
TEST_F (WindowEditing, TheSearchBoxAndThePillsDescribeTheRowsListed)
{
    ASSERT_NO_FATAL_FAILURE (startAndScan());
    auto* table = content->getResultsTable();
    auto* box = content->getTopToolbar()->getSearchBox();
    auto& commands = *HQInitializer::getCommandManager();
    // Puts the window into the same starting state before each part: one row, with "rain" in the
    // box. The lambda returns nothing, as the ASSERT macros require, and a failure inside it ends
    // only the lambda.
    auto searchRain = [&]
    {
        ASSERT_NO_FATAL_FAILURE (searchFor ("rain"));
        ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 1; })) << table->getNumRows();
        ASSERT_EQ (box->getText(), "rain");
    };

    // Clearing the Linked Filter over the whole library: it stays listed.
    ASSERT_TRUE (commands.invokeDirectly (8195, false));
    // All three rows must be listed first, so that the click below is made over the whole library.
    ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 3; }));
    auto* clearAll = dynamic_cast<juce::Button*> (childNamed (*content->getRDBFilterHolder(), "clearall"));
    ASSERT_NE (clearAll, nullptr);
    click (*clearAll);
    // The state expected after the click is the state from before it, so the wait below could
    // succeed before the click had any effect. Delivering the posted messages first gives a wrong
    // result the chance to show itself.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_TRUE (qltest::waitUntil ([&] { return content->getRecordLabel()->getText() == "Found:3 in" && table->getNumRows() == 3; }))
        << content->getRecordLabel()->getText();

    // Show Dirty: the record edited is listed under a pill that says so, and the term is gone.
    ASSERT_NO_FATAL_FAILURE (searchRain());
    // With "rain" searched, row 0 is the only row, so the edit below touches one record and leaves
    // the other two unchanged.
    content->selectResultRow (0);
    controller->assignMetadataToSelection ("Description", "Heavy rain");
    ASSERT_TRUE (commands.invokeDirectly (8196, false));
    // The row count is 1 both before and after the command, so it cannot tell when the list has
    // changed. The pills can: the comparison demands exactly one, so a remaining "term" pill would
    // fail it.
    EXPECT_TRUE (qltest::waitUntil ([&] { return pillKinds (*content) == juce::StringArray ("vector"); }))
        << pillKinds (*content).joinIntoString (",");
    EXPECT_EQ (table->getNumRows(), 1);
    EXPECT_EQ (box->getText(), "");

    // A scan of one more sound: the whole library, no pill, no term.
    ASSERT_NO_FATAL_FAILURE (searchRain());
    // A separate folder, so the second scan meets only the new sound and the total goes from 3 to
    // 4. It is a local of the test, so it outlives the scan.
    qltest::TempFolder more;
    ASSERT_TRUE (qltest::writeSineWav (more.child ("thunder clap.wav"), 4800));
    chooser.setAnswer ({ more.get() });
    ASSERT_TRUE (commands.invokeDirectly (8208, false));
    // The database count is awaited first, as it shows that the scan has stored its record; the
    // table follows with its own refresh. With the old search still in force the table could not
    // reach 4 rows.
    ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getDatabaseController()->getTotalRecordCount() == 4; }));
    EXPECT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 4; })) << table->getNumRows();
    EXPECT_EQ (pillKinds (*content), juce::StringArray());
    EXPECT_EQ (box->getText(), "");
}

// Advanced Find, through its own window: the criterion typed there selects exactly its rows, the
// search box gives up an old term that no pill holds any more, and closing the criterion's pill
// lists the whole library again.
TEST_F (WindowEditing, AdvancedFindListsItsRowsUnderItsPillAndEmptiesAStaleSearchBox)
{
    ASSERT_NO_FATAL_FAILURE (startAndScan());
    auto* table = content->getResultsTable();
    auto* box = content->getTopToolbar()->getSearchBox();
    // This search provides the old term. Without it the box would be empty from the start, and the
    // check for an emptied box would prove nothing.
    ASSERT_NO_FATAL_FAILURE (searchFor ("rain"));
    ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 1; })) << table->getNumRows();
    ASSERT_EQ (box->getText(), "rain");

    // The menu's "Advanced Find".
    juce::ApplicationCommandTarget::InvocationInfo fromMenu (8197);
    // The invocation is marked as coming from a menu, so the command's handler gets the same
    // information as when the user picks the item.
    fromMenu.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (HQInitializer::getCommandManager()->invoke (fromMenu, false));
    AdvancedFindWindow* finder = nullptr;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        finder = controller->getAdvancedFindWindow();
        return finder != nullptr && finder->isShowing();
    }));

    // One row: Filename, "contains", "wind"; then OK.
    auto& rows = finder->getContent().getCriteriaComponent().getCriteriaHolder();
    // The window opens with one criterion row, which is the one filled in below.
    ASSERT_EQ (rows.getNumRows(), 1);
    auto& row = *rows.getRow (0);
    // Menu ids differ from menu positions, so the id is looked up by its text. In a juce::ComboBox
    // 0 means that nothing is selected, which makes it fit for "not found".
    int filename = 0;
    for (int i = 0; i < row.getFieldMenu().getNumItems(); ++i)
        if (row.getFieldMenu().getItemText (i) == "Filename")
            filename = row.getFieldMenu().getItemId (i);
    ASSERT_NE (filename, 0);
    row.getFieldMenu().setSelectedId (filename, juce::sendNotificationSync);
    // Lets the work posted by the change of field finish before the operator is chosen, so that it
    // cannot disturb that choice.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // The operator is chosen by id, and the next line checks its text, so a renumbered menu fails
    // there and not later with a puzzling search result.
    row.getOperatorMenu().setSelectedId (9, juce::sendNotificationSync);
    ASSERT_EQ (row.getOperatorMenu().getText(), "contains");
    // The characters go in without a Return, so that the click on OK is what submits the
    // criterion.
    click (row.getValueEditor());
    for (auto c : juce::String ("wind"))
        row.getValueEditor().keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    click (finder->getContent().getOkButton());

    ASSERT_TRUE (qltest::waitUntil ([&] { return pillKinds (*content) == juce::StringArray ("advanced"); }))
        << pillKinds (*content).joinIntoString (",");
    // The earlier search also listed a single row, so the count alone would not show that the list
    // had changed. The file name does: it must be the "wind" sound and no longer the "rain" one.
    EXPECT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 1 && storedField (0, "Filename") == "wind gust.wav"; }))
        << table->getNumRows() << " " << storedField (0, "Filename");
    EXPECT_EQ (box->getText(), "") << "no pill searches for the old term";
    EXPECT_EQ (content->getRecordLabel()->getText(), "Found:1 in");
    EXPECT_FALSE (finder->isShowing());

    // The pill's "x", which the pointer over the pill shows: no pill, the whole library.
    auto pills = content->getFilterHolder()->getPills();
    ASSERT_EQ (pills.size(), 1);
    // Moves the pointer without pressing, which makes the close button appear. It has to be
    // showing before the click, hence the wait in between.
    mouseAt (*pills[0], pills[0]->getLocalBounds().getCentre(), false);
    ASSERT_TRUE (qltest::waitUntil ([&] { return pills[0]->getCloseButton().isShowing(); }));
    click (pills[0]->getCloseButton());
    EXPECT_TRUE (qltest::waitUntil ([&] { return content->getRecordLabel()->getText() == "Found:3 in" && table->getNumRows() == 3; }))
        << content->getRecordLabel()->getText() << " " << table->getNumRows();
    EXPECT_EQ (pillKinds (*content), juce::StringArray());
}

// Spellcheck Selection (Ctrl+E, the SpellCheck button) works on the field of the column the
// user last clicked: grey before any click, enabled once a Description cell is clicked, and
// then it checks that cell's text with the installed dictionary, where a correct word ("stones")
// is not marked and a misspelt one is, with its corrections.
TEST_F (WindowEditing, ClickingADescriptionCellEnablesSpellcheckSelectionWhichChecksThatField)
{
    ASSERT_NO_FATAL_FAILURE (startAndScan());
    auto& commands = *HQInitializer::getCommandManager();
    auto* table = content->getResultsTable();
    // The record is selected and edited by calls and not by a click in the table, so no column has
    // been clicked when the command's state is first checked.
    content->selectResultRow (0);
    controller->assignMetadataToSelection ("Description", "Heavy stones fallng");
    ASSERT_TRUE (qltest::waitUntil ([&] { return storedField (0, "Description") == "Heavy stones fallng"; }));

    // getTargetForCommand fills info with the current state of the command. Both conditions are
    // needed: without a target, info is not brought up to date, and a target may still report the
    // command as disabled.
    auto enabled = [&]
    {
        juce::ApplicationCommandInfo info (8388);
        return commands.getTargetForCommand (8388, info) != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };
    EXPECT_FALSE (enabled()) << "no field chosen yet";

    auto& header = table->getHeader();
    int description = 0;
    // Only visible columns are counted this time, since the test has to click into the column; a
    // hidden one leaves the id at 0 and stops the test.
    for (int i = 0; i < header.getNumColumns (true); ++i)
        if (header.getColumnName (header.getColumnIdOfIndex (i, true)) == "Description")
            description = header.getColumnIdOfIndex (i, true);
    ASSERT_NE (description, 0);
    // Scrolling comes before the cell's position is asked for, as the position depends on the
    // scroll offset and a cell outside the view could not be clicked.
    table->scrollToEnsureRowIsOnscreen (0);
    const auto cell = table->getCellPosition (description, 0, true);
    clickAt (*table, cell.getCentre());
    ASSERT_TRUE (qltest::waitUntil ([&] { return enabled(); }));

    // Ctrl+E as the main window's key mappings take it.
    auto* mappings = commands.getKeyMappings();
    ASSERT_NE (mappings, nullptr);
    // The key assignment is checked by looking it up, and the command is then invoked by its id.
    // This covers Ctrl+E without depending on which window has the keyboard focus.
    EXPECT_TRUE (mappings->getKeyPressesAssignedToCommand (8388).contains (juce::KeyPress ('e', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (8388), false));

    QLSpellCheckWorker* worker = nullptr;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        // The window is found by its title among the desktop's components, and only while no
        // worker is known yet. Later polls keep the worker and wait for its panel, which may not
        // exist at first, to show the cell's text.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && worker == nullptr; ++i)
            if (auto* w = juce::Desktop::getInstance().getComponent (i); w->getName() == "Quillon Spellcheck" && w->isVisible())
                worker = findChild<QLSpellCheckWorker> (*w);
        return worker != nullptr && worker->getPanel() != nullptr && worker->getPanel()->getText() == "Heavy stones fallng";
    }));
    EXPECT_EQ (worker->getField(), "Description");
    juce::StringArray misspelt;
    // Each marked word is paired with its first suggestion. One entry, "fallng>falling", is
    // therefore expected from the three words; a marked "Heavy" or "stones" would add an entry and
    // fail the comparison.
    for (const auto& token : worker->getPanel()->getTokens())
        if (token.misspelt)
            misspelt.add (token.getText() + ">" + token.suggestions[0]);
    EXPECT_EQ (misspelt, juce::StringArray ("fallng>falling"));
}

// Tag Selected with no spot-list folder chosen: the selection goes into the unsorted folder,
// the Spotting tab comes to the front to show it, and a bubble says where the items went.
TEST_F (WindowEditing, TagSelectedWithNoFolderChosenTagsIntoTheUnsortedFolderAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE (startAndScan());
    auto& commands = *HQInitializer::getCommandManager();
    // Both ends are included, so rows 0 and 1 are selected, which gives the two items expected in
    // the folder below.
    content->getResultsTable()->selectRangeOfRows (0, 1);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_TRUE (commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (8235), false));
    ASSERT_TRUE (qltest::deliverPostedMessages());

    // Asks for the page in front, so the cast succeeds only if the command has brought the
    // Spotting tab forward; the page merely existing among the tabs is not enough.
    auto* spotting = dynamic_cast<QLSpottingContent*> (content->getBrowserTabs()->getCurrentContentComponent());
    ASSERT_NE (spotting, nullptr) << "the Spotting tab shows";
    auto* tree = dynamic_cast<QLTreeView*> (&spotting->getTreeView());
    ASSERT_NE (tree, nullptr);
    // The call also creates the folder when there is none, so getting a folder back proves
    // nothing. The two children are the evidence that the selection went there.
    const auto unsorted = tree->getOrCreateUnsortedFolder();
    EXPECT_EQ (unsorted.getNumChildren(), 2);
    EXPECT_TRUE (controller->getBubbleText().startsWith ("Tagging Into:")) << controller->getBubbleText();
    // The title is read from the folder itself, so the check holds whatever the folder is called,
    // and it ties the message to the place where the items really are.
    EXPECT_TRUE (controller->getBubbleText().endsWith (unsorted["title"].toString())) << controller->getBubbleText();
}
