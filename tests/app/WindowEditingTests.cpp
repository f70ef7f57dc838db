#include "preferences/QLApplicationTestSupport.h"
#include "TwoFieldTemplate.h"

#include "app/window/MainWindow.h"
#include "app/window/TopToolbarComponent.h"
#include "search/filters/SearchBox.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "app/results/DBFieldComponent.h"
#include "app/results/QLListboxModel.h"
#include "app/startup/HQInitializer.h"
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
#include "waveform/area/QLOverviewArea.h"
#include "widgets/components/lyrics/QLJuceLyrics.h"
#include "widgets/prefs/QLPreferencesComponent.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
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
/** Mouse events as the window's peer delivers them, at a point of a component. */
void mouseAt (juce::Component& component, juce::Point<int> local, bool down)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (&component, local);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                            down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

void clickAt (juce::Component& component, juce::Point<int> local)
{
    mouseAt (component, local, false);
    mouseAt (component, local, true);
    mouseAt (component, local, false);
    // Two clicks in one place soon after each other would count as a double-click.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 20);
}

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

void click (juce::Component& component)
{
    clickAt (component, component.getLocalBounds().getCentre());
}

/** Types the text into the editor key by key, then presses Return. */
void typeAndReturn (juce::Component& editor, const juce::String& text)
{
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

/** The program as it starts (the initializer makes the controller and the main window) over
    the library "Lab" of two fields, with three sounds to scan. */
class WindowEditing : public ::testing::Test
{
public:
    WindowEditing()
    {
        qltest::prepareXServer();
        QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
        auto& app = test.start();
        app.setLanguage ("en");
        app.setPreference ("testOutputDevice", "Null");
        QLMetadataChunkReaders::install();
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        {
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase ("Lab", "Music and FX", false).wasOk());
        }
        app.setPreference ("lastOpenedDB", "Lab");
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();

        for (auto* name : { "door slam.wav", "rain light.wav", "wind gust.wav" })
            EXPECT_TRUE (qltest::writeSineWav (sounds.child (name), 4800));
        chooser.setAnswer ({ sounds.get() });
    }

    ~WindowEditing() override
    {
        if (auto* commands = HQInitializer::getCommandManager())
            commands->setFirstCommandTarget (nullptr);
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    /** Starts the program and scans the sounds (Scan Sounds with the chooser's answer). */
    void startAndScan()
    {
        ASSERT_NO_FATAL_FAILURE (start());
        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8208, false));
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getRecordLabel()->getText() == "Found:3 in"; }))
            << content->getRecordLabel()->getText();
        ASSERT_EQ (content->getResultsTable()->getNumRows(), 3);
    }

    void start()
    {
        initializer = new HQInitializer();
        ASSERT_TRUE (initializer->isComplete());
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
            window = dynamic_cast<MainWindow*> (juce::Desktop::getInstance().getComponent (i));
        ASSERT_NE (window, nullptr);
        controller = QLAppController::getInstanceWithoutCreating();
        ASSERT_NE (controller, nullptr);
        content = window->getContent();
        ASSERT_NE (content, nullptr);
        // The window is the active one, as on the user's desktop: commands start at its content.
        HQInitializer::getCommandManager()->setFirstCommandTarget (content);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));
    }

    /** Types the terms into the toolbar's search box and presses Return. */
    void searchFor (const juce::String& terms)
    {
        auto* box = content->getTopToolbar()->getSearchBox();
        ASSERT_NE (box, nullptr);
        auto* editor = findChild<juce::TextEditor> (*box);
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        typeAndReturn (*editor, terms);
    }

    int recIDOfRow (int row) { return controller->getDatabaseController()->recIDAtIndex (row); }
    juce::String storedField (int row, const juce::String& field)
    {
        return controller->getDatabaseController()->getFieldForRecID (recIDOfRow (row), field);
    }

    TestApplication test;
    qltest::TempFolder sounds;
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    HQInitializer::Ptr initializer;
    MainWindow* window = nullptr;
    QLAppController* controller = nullptr;
    TrellisContent* content = nullptr;
};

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
    clickAt (*table, table->getRowPosition (1, true).getCentre());
    EXPECT_EQ (table->getSelectedRow(), 1);
    ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getPlayerAttributes().currentRecID == recIDOfRow (1); }))
        << controller->getPlayerAttributes().currentRecID << " " << recIDOfRow (1) << " " << recIDOfRow (0);

    auto& view = *content->getMetadataView();
    ASSERT_TRUE (view.getEditModeButton().isVisible());
    click (view.getEditModeButton());
    ASSERT_TRUE (view.getEditModeButton().getToggleState());
    QLMetadataButton* row = nullptr;
    ASSERT_TRUE (qltest::waitUntil ([&] { return (row = metadataRowNamed (view, "Description")) != nullptr && row->isShowing(); }));

    click (*row);
    auto& label = view.getContainer().getInlineEditor();
    ASSERT_TRUE (qltest::waitUntil ([&] { return label.getCurrentTextEditor() != nullptr; }));
    typeAndReturn (*label.getCurrentTextEditor(), "Door slam, wood");

    ASSERT_TRUE (qltest::waitUntil ([&] { return storedField (1, "Description") == "Door slam, wood"; })) << storedField (1, "Description");
    EXPECT_EQ (storedField (0, "Description"), "");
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
    for (int i = 0; i < header.getNumColumns (false) && columnId == 0; ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, false);
        if (header.getColumnName (id) == "SampleRate")
            columnId = id;
    }
    ASSERT_NE (columnId, 0);
    ASSERT_FALSE (header.isColumnVisible (columnId));
    ASSERT_EQ (storedField (0, "SampleRate"), "48000");

    // What the header's menu does with the column's item.
    header.reactToMenuItem (columnId, columnId);
    ASSERT_TRUE (header.isColumnVisible (columnId));

    auto cellText = [&] (int row)
    {
        auto* cell = dynamic_cast<DBFieldComponent*> (table->getCellComponent (columnId, row));
        if (cell == nullptr)
            return juce::String();
        auto record = controller->getResultsListModel()->getRecordCache().get (cell->getRecordId());
        return record != nullptr ? record->getString ("SampleRate") : juce::String();
    };
    EXPECT_TRUE (qltest::waitUntil ([&] { return cellText (0) == "48000" && cellText (2) == "48000"; })) << cellText (0);

    // The cell draws the value: its picture is not empty.
    auto* cell = table->getCellComponent (columnId, 0);
    ASSERT_NE (cell, nullptr);
    const auto picture = cell->createComponentSnapshot (cell->getLocalBounds());
    int inked = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            inked += picture.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (inked, 10);

    // Saving the search: the panel's "+" asks for a name; Return saves it.
    ASSERT_NO_FATAL_FAILURE (searchFor ("rain"));
    ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 1; })) << table->getNumRows() << " [" << content->getTopToolbar()->getSearchBox()->getText() << "] " << content->getRecordLabel()->getText();
    auto* panel = dynamic_cast<QLSavedSearchesComponent*> (content->getLeftTabs()->getTabContentComponent (1));
    ASSERT_NE (panel, nullptr);
    content->getLeftTabs()->setCurrentTabIndex (1);
    const int before = panel->getList().getModel()->getNumRows();
    juce::Button* plus = nullptr;
    for (auto* child : panel->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            plus = button;
    ASSERT_NE (plus, nullptr);
    click (*plus);

    // The prompt opens in a call-out box over the window.
    juce::TextEditor* nameEditor = nullptr;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        auto* box = findChild<juce::CallOutBox> (*window);
        nameEditor = box != nullptr ? findChild<juce::TextEditor> (*box) : nullptr;
        return nameEditor != nullptr;
    }));
    typeAndReturn (*nameEditor, "Rain only");

    EXPECT_TRUE (qltest::waitUntil ([&] { return panel->getList().getModel()->getNumRows() == before + 1; }));
    EXPECT_EQ (panel->getSearchesTree().getChild (0)["source"].toString(), "Rain only");
    const auto file = QLApplication::getInstance()->getSupportFolder().getChildFile (QLSavedSearches::fileName);
    EXPECT_TRUE (qltest::waitUntil ([&] { return file.loadFileAsString().contains ("Rain only"); }));
}
} // namespace

namespace
{
/** The window as it is drawn, kept beside the test for a look. */
juce::Image windowPicture (juce::Component& window, const juce::String& name)
{
    auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto file = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/" + name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return picture;
}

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
    const auto from = component.getLocalBounds().getCentre();
    mouseAt (component, from, false);
    mouseAt (component, from, true);
    for (auto d : distances)
        mouseAt (component, from.translated (d, 0), true);
    mouseAt (component, from.translated (*(distances.end() - 1), 0), false);
}
}

// Dragging the left panel's divider widens or narrows the left panel and the results beside it;
// the right panel keeps its place and size, the row ends at the window's edge, and a restart
// shows the same layout.
TEST_F (WindowEditing, TheLeftDividerMovesOnlyThePanelsItBordersAndARestartKeepsThem)
{
    ASSERT_NO_FATAL_FAILURE (start());
    window->setSize (1200, 760);
    qltest::runMessageLoopFor (300);
    auto* left = content->getLeftTabs();
    auto* results = content->getResultsTable();
    auto* right = content->getBrowserTabs();
    ASSERT_TRUE (left->isShowing() && right->isShowing());
    auto* divider = dynamic_cast<QLYogaResizableLayoutBar*> (content->getComponentAt (left->getRight() + 4, left->getY() + 100));
    ASSERT_NE (divider, nullptr) << "the left divider beside the left panel";

    auto inWindow = [&] (juce::Component& part) { return window->getLocalArea (&part, part.getLocalBounds()); };
    const auto before = windowPicture (*window, "left-divider-0-start.png");
    const auto leftBefore = left->getBounds(), rightBefore = right->getBounds(), resultsBefore = results->getBounds();
    // Its left edge and width are each cut to whole pixels: the row may end a pixel short.
    EXPECT_GE (rightBefore.getRight(), content->getWidth() - 1) << "no blank strip beside the right panel";

    struct Step { std::initializer_list<int> distances; const char* picture; bool wider; };
    const Step steps[] = { { { 40, 90, 150 }, "left-divider-1-wider.png", true },
                           { { -200, -400 }, "left-divider-2-narrowest.png", false } };
    juce::Image after;
    for (const auto& step : steps)
    {
        dragSideways (*divider, step.distances);
        qltest::runMessageLoopFor (200);
        after = windowPicture (*window, step.picture);
        SCOPED_TRACE (step.picture);

        if (step.wider)
            EXPECT_GT (left->getWidth(), leftBefore.getWidth() + 50);
        else
            EXPECT_EQ (left->getWidth(), 185) << "held at its minimum";
        EXPECT_EQ (right->getBounds(), rightBefore);
        EXPECT_EQ (left->getWidth() + results->getWidth(), leftBefore.getWidth() + resultsBefore.getWidth());
        EXPECT_GE (right->getRight(), content->getWidth() - 1);
        EXPECT_TRUE (samePixels (before, after, inWindow (*right))) << "the right panel is drawn where it was";
    }

    // Once more wider, then the next start.
    dragSideways (*divider, { 60, 120 });
    qltest::runMessageLoopFor (200);
    const auto leftDragged = left->getBounds(), rightDragged = right->getBounds();
    EXPECT_GT (leftDragged.getWidth(), 185);

    HQInitializer::getCommandManager()->setFirstCommandTarget (nullptr);
    initializer = nullptr;
    window = nullptr;
    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
    ASSERT_NO_FATAL_FAILURE (start());
    window->setSize (1200, 760);
    qltest::runMessageLoopFor (300);
    windowPicture (*window, "left-divider-3-restarted.png");
    EXPECT_EQ (content->getLeftTabs()->getBounds(), leftDragged);
    EXPECT_EQ (content->getBrowserTabs()->getBounds(), rightDragged);
}

