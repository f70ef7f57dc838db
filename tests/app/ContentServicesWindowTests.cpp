#include "preferences/QLApplicationTestSupport.h"
#include "TwoFieldTemplate.h"

#include "app/window/MainWindow.h"
#include "app/window/MainWindowPlacement.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/mainstate/QLLua.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "spotting/views/QLSpottingContent.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/components/controls/FilepathComponent.h"
#include "widgets/components/controls/QLRecButton.h"

#include <boost/make_shared.hpp>

namespace
{
const QLDisplayArea csTestDisplay { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } };

/** The program's window over the real controller and a library "Effects" of two records. */
struct ContentServicesWindow : public ::testing::Test
{
    TestApplication test;
    QLScopedDisplays displays { { csTestDisplay } };
    QLApplication* app = nullptr;
    QLCustomization::Ptr customization = QLCustomization::getInstance();

    ContentServicesWindow()
    {
        qltest::prepareXServer();
        app = &test.start();
        app->setLanguage ("en");
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();

        QLSQLiteController library;
        EXPECT_TRUE (library.createDatabase ("Effects", "Music and FX", false).wasOk());
        for (int i = 0; i < 2; ++i)
            addRecord (library, i);
    }

    ~ContentServicesWindow() override
    {
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    static void addRecord (QLSQLiteController& library, int i)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("/sounds/Effects/take" + juce::String (i) + ".wav", "FilePath");
        record->setString ("take" + juce::String (i) + ".wav", "Filename");
        EXPECT_GT (library.addRecord (record, true, 0, false), 0);
    }
};

TEST_F (ContentServicesWindow, TheRecButtonPathDisplayAndSpottingSwapWorkThroughTheController)
{
    MainWindow window;
    auto* content = window.getContent();
    ASSERT_NE (content, nullptr);
    auto* controller = QLAppController::getInstanceWithoutCreating();
    ASSERT_NE (controller, nullptr);
    auto database = boost::dynamic_pointer_cast<QLSQLiteController> (controller->getDatabaseController());
    ASSERT_NE (database, nullptr);
    EXPECT_TRUE (qltest::waitUntil ([&] { return (int) app->temp["dbrecordcount"] == 2; }));

    // The REC button drives the controller's recorder settings: a click says who asked.
    content->getRecButton()->triggerClick();
    EXPECT_TRUE (qltest::waitUntil ([&] { return controller->getRecSettings()["source"].toString() == "main"; }));

    // A click on a folder of the path display searches that folder (this library has no
    // Pathname column, so the search finds nothing and the controller drops the pill again).
    test.log.clear();
    auto& path = *content->getFilepathComponent();
    path.setPath ("/sounds/Effects/take0.wav");
    path.setReferencePath ("/sounds/Effects/take0.wav");
    path.resolveAndReport ("/sounds/Effects");
    EXPECT_TRUE (test.log.contains ("/sounds/Effects/*")) << test.log.lines().joinIntoString ("\n");

    // The spotting panel's swap toggle swaps the spot list into the browser and back.
    auto* spotting = dynamic_cast<QLSpottingContent*> (content->getBrowserTabs()->getTabContentComponent (3));
    ASSERT_NE (spotting, nullptr);
    spotting->swapFolderToggled (true);
    EXPECT_TRUE (controller->isSpotDatabaseActive());
    spotting->swapFolderToggled (false);
    EXPECT_FALSE (controller->isSpotDatabaseActive());
    EXPECT_EQ (controller->getDatabaseController(), database);

    // transfer_url reaches the controller's source lookup: a local file is its own source.
    const auto file = app->getSupportFolder().getChildFile ("local.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_EQ (content->getOverviewArea()->callCallback ("transfer_url", { file.getFullPathName() }).toString(),
               file.getFullPathName());
    EXPECT_EQ (content->getOverviewArea()->callCallback ("transfer_url", { "/nowhere/gone.wav" }).toString(), "");
}
}
