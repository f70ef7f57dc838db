/*
 * Drives the main window over the real application controller and checks that the two stay in
 * step: a library picked in the selector, result rows dragged out as files, a focus change that
 * takes over a DAW's session folder. The fixture starts the application, loads a template script
 * and creates two libraries before a test builds its MainWindow, after which the controller is
 * fetched without creating one. Opening, scanning and switching libraries finish later, so the
 * tests wait with waitUntil before they judge them. The controller is shared by the whole process,
 * so the fixture deletes it after each test.
 */
#include "preferences/QLApplicationTestSupport.h"
#include "TwoFieldTemplate.h"

#include "app/window/MainWindow.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/mainstate/QLLua.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"

namespace
{
// Spelled as UTF-8 bytes in a CharPointer_UTF8, because a juce::String made from a plain char
// pointer expects ASCII.
const juce::String wiringOmega (juce::CharPointer_UTF8 ("\xce\xa9"));

/** A quarter second of a quiet tone, mono, 48 kHz. */
void writeWiringWav (const juce::File& file)
{
    // ASSERT_TRUE needs a void function and leaves only this helper: after a failed write the
    // calling test still goes on.
    ASSERT_TRUE (qltest::writeSineWav (file, 12000));
}

/** The REAPER connector as its extension would answer: the session's folder. */
struct WiringReaper : public QLDAWSpot
{
    // Static because the registered factory makes the connector itself, which leaves the test no
    // instance to set the path on.
    static inline juce::String sessionPath;
    juce::String getSessionPath() override  { return sessionPath; }
};

// Gives the id of the first item with that text, or 0, the id JUCE keeps for "nothing chosen".
// `ticked` is written only on a match, so a caller must give it a start value.
int wiringItemIdNamed (const juce::PopupMenu& menu, const juce::String& name, bool* ticked = nullptr)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == name)
        {
            if (ticked != nullptr)
                *ticked = items.getItem().isTicked;
            return items.getItem().itemID;
        }
    return 0;
}

class ContentWindowWiring : public ::testing::Test
{
public:
    ContentWindowWiring()
    {
        qltest::prepareXServer();
        auto& app = test.start();
        app.setLanguage ("en");
        app.setPreference ("testOutputDevice", "Null");
        QLMetadataChunkReaders::install();
        // Must run before createDatabase, which asks for this template by name; 0 is Lua's code
        // for success.
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        QLCustomization::getInstance()->setLibraryName ({});

        for (const auto& name : { juce::String ("Lab"), wiringOmega + "mega" })
        {
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase (name, "Music and FX", false).wasOk());
        }
        // Of the two libraries this one is to open with the window; the selector test waits for
        // its name.
        app.setPreference ("lastOpenedDB", "Lab");

        // Both calls come before any MainWindow exists, since the tests expect the window to have
        // brought the controller into being.
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
    }

    ~ContentWindowWiring() override
    {
        // A destructor's body runs before the members go, so the controller is deleted while
        // `test` still holds the application.
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    TestApplication test;
};

// The selector over the real controller: it names the open library, lists the libraries with
// the open one ticked, and a local library whose name begins with "Ω" opens as that library.
TEST_F (ContentWindowWiring, TheSelectorListsTheLibrariesAndOpensALocalOmegaNameAsItself)
{
    MainWindow window;
    auto* controller = QLAppController::getInstanceWithoutCreating();
    ASSERT_NE (controller, nullptr);
    auto* content = window.getContent();
    ASSERT_NE (content, nullptr);
    auto* selector = content->getDatabaseSelector();
    ASSERT_NE (selector, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return selector->getText() == "Lab"; })) << selector->getText();

    // Each flag starts as the opposite of what is expected, so a lookup that never wrote it would
    // fail the check.
    bool labTicked = false, omegaTicked = true;
    EXPECT_GT (wiringItemIdNamed (selector->getMenu(), "Lab", &labTicked), 0);
    const auto omegaId = wiringItemIdNamed (selector->getMenu(), wiringOmega + "mega", &omegaTicked);
    ASSERT_GT (omegaId, 0);
    EXPECT_TRUE (labTicked);
    EXPECT_FALSE (omegaTicked);

    selector->selectDatabase (omegaId);
    ASSERT_TRUE (qltest::waitUntil ([&] { return selector->getText() == wiringOmega + "mega"; })) << selector->getText();
    ASSERT_NE (controller->getDatabaseController(), nullptr);
    // The selector's text could change without a library being opened, so the controller is asked
    // for the name and type too.
    EXPECT_EQ (controller->getDatabaseController()->getDatabaseName(), wiringOmega + "mega");
    EXPECT_EQ (controller->getDatabaseType(), QLAppController::SQLiteDatabase);
    EXPECT_EQ (selector->getText(), wiringOmega + "mega");
    // The menu is asked for again to see the tick after the switch. The flag is still false from
    // the first lookup, so only a new tick can make it true.
    wiringItemIdNamed (selector->getMenu(), wiringOmega + "mega", &omegaTicked);
    EXPECT_TRUE (omegaTicked);

    // The window's own colour follows the colours tree.
    QLApplication::getInstance()->colours.setProperty ("mainWinBGColor", "FF102030", nullptr);
    // No wait here: the property change has to reach the window before setProperty returns.
    EXPECT_EQ (window.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff102030));
}

// Rows of a scanned library drag out as their files: a split pair as both files, a file gone
// from the disk left out with the controller's one notice.
TEST_F (ContentWindowWiring, ScannedRowsDragOutAsFilesWithTheSplitPairAndOneNoticeForTheMissingFile)
{
    qltest::TempFolder sounds;
    for (auto* name : { "x.L.wav", "x.R.wav", "rain.wav", "gone.wav" })
        writeWiringWav (sounds.child (name));

    // Declared before the scope and the window, so the presenter outlives both of them.
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    chooser.setAnswer ({ sounds.get() });

    MainWindow window;
    auto* controller = QLAppController::getInstanceWithoutCreating();
    ASSERT_NE (controller, nullptr);
    auto* content = window.getContent();
    // The opening's own first list has arrived.
    ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));

    // The scan command asks for a folder and gets the one set on the presenter above, so no dialog
    // has to be answered.
    EXPECT_TRUE (controller->perform (juce::ApplicationCommandTarget::InvocationInfo (8208)));
    auto* table = content->getResultsTable();
    // Three is the least four files can give: the pair x.L and x.R as one row, then rain and gone.
    // A pair listed as two rows passes as well.
    ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() >= 3; })) << table->getNumRows();
    // Deleted only after the scan, so that its row is still in the table when the drag looks for
    // the file.
    ASSERT_TRUE (sounds.child ("gone.wav").deleteFile());

    table->selectRangeOfRows (0, table->getNumRows() - 1);
    juce::StringArray files;
    // Starts as true, so the check below proves that the call itself forbids moving the files; a
    // drop may only copy the user's sounds.
    bool canMove = true;
    EXPECT_TRUE (content->shouldDropFilesWhenDraggedExternally ({ "ListboxDrag", table, {} }, files, canMove));
    EXPECT_FALSE (canMove);
    for (auto* name : { "x.L.wav", "x.R.wav", "rain.wav" })
        EXPECT_TRUE (files.contains (sounds.child (name).getFullPathName())) << name << " in " << files.joinIntoString (", ");
    EXPECT_FALSE (files.contains (sounds.child ("gone.wav").getFullPathName()));
    EXPECT_EQ (controller->getBubbleText(), "Some files weren't found on disk");
}

// With the program in front, a focus change has the controller read the DAW's session folder.
TEST_F (ContentWindowWiring, AFocusChangeInFrontAdoptsTheDAWSessionAsTheTransferPath)
{
    qltest::TempFolder session;
    WiringReaper::sessionPath = session.get().getFullPathName();
    // The name has to equal the "daw" preference set below, which is how the connector is chosen.
    QLDAWSpot::registerSpotter ("Quillon Reaper Extension", [] { return static_cast<QLDAWSpot*> (new WiringReaper()); });

    MainWindow window;
    auto* controller = QLAppController::getInstanceWithoutCreating();
    ASSERT_NE (controller, nullptr);
    auto* content = window.getContent();
    auto& app = *QLApplication::getInstance();
    app.v5Prefs.setProperty ("autodetect", true, nullptr);
    app.valuePrefs.setProperty ("daw", "Quillon Reaper Extension", nullptr);
    app.valuePrefs.setProperty ("xferPath", "", nullptr);

    // The query captures this flag by reference, so changing it changes the next answer. The first
    // focus change is the counter-check: everything else is already set up, yet the path must stay
    // empty.
    bool inFront = false;
    controller->inFrontQuery = [&] { return inFront; };
    content->globalFocusChanged (content->getResultsTable());
    EXPECT_EQ (app.valuePrefs["xferPath"].toString(), "");

    inFront = true;
    content->globalFocusChanged (content->getResultsTable());
    EXPECT_EQ (app.valuePrefs["xferPath"].toString(), session.get().getFullPathName());

    // The controller lives until the fixture's destructor, but the lambda refers to a local of
    // this test, so it is taken out before that local goes.
    controller->inFrontQuery = {};
    // The registration is static and would outlast the test, so an empty factory takes its place.
    QLDAWSpot::registerSpotter ("Quillon Reaper Extension", {});
}

} // namespace
