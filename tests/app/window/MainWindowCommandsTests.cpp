#include "../preferences/QLApplicationTestSupport.h"
#include "../TwoFieldTemplate.h"

#include "app/startup/HQInitializer.h"
#include "app/window/MainWindow.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "scripting/mainstate/QLLua.h"
#include "spotting/views/QLTreeView.h"

namespace
{
/** The main window and controller as the program makes them, over the library "Lab" with
    the sounds of `sounds` scanned in through Scan For Files; alerts, choosers and the web
    launcher record what they are given. */
class MainWindowCommands : public ::testing::Test
{
public:
    MainWindowCommands()
    {
        qltest::prepareXServer();
        ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
        auto& app = test.start();
        app.setLanguage ("en");
        app.setPreference ("testOutputDevice", "Null");
        QLMetadataChunkReaders::install();
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        QLCustomization::getInstance()->setLibraryName ({});
        {
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase ("Lab", "Music and FX", false).wasOk());
        }
        app.setPreference ("lastOpenedDB", "Lab");
        for (auto* name : { "door.wav", "rain.wav" })
            EXPECT_TRUE (qltest::writeSineWav (sounds.child (name), 12000));

        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
    }

    ~MainWindowCommands() override
    {
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    /** The window the start-up makes, its library open and its two sounds listed. */
    TrellisContent& open()
    {
        initializer = new HQInitializer();
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* main = dynamic_cast<MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                window = main;
        controller = QLAppController::getInstanceWithoutCreating();
        auto* content = window != nullptr ? window->getContent() : nullptr;
        if (controller == nullptr || content == nullptr)
        {
            ADD_FAILURE() << "no controller or content";
            std::abort();
        }
        EXPECT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }, 60.0));
        chooser.setAnswer ({ sounds.get() });
        EXPECT_TRUE (controller->perform (juce::ApplicationCommandTarget::InvocationInfo (8208)));
        EXPECT_TRUE (qltest::waitUntil ([&] { return content->getResultsTable()->getNumRows() == 2; }, 60.0));
        return *content;
    }

    /** A key pressed with the results list focused, as the window hands it on. */
    bool pressKey (TrellisContent& content, const juce::KeyPress& key)
    {
        auto* table = content.getResultsTable();
        table->grabKeyboardFocus();
        return HQInitializer::getCommandManager()->getKeyMappings()->keyPressed (key, table);
    }

    TestApplication test;
    juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    qltest::TempFolder home, sounds;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope { launcher };
    HQInitializer::Ptr initializer;
    MainWindow* window = nullptr;
    QLAppController* controller = nullptr;
};

// Ctrl+T puts the selected rows into the spot lists of the window's own Spotting tab, which
// comes to the front, and the bubble names the folder they went into.
TEST_F (MainWindowCommands, TagSelectedPutsTheRowsIntoTheSpottingTreeAndNamesItsFolder)
{
    auto& content = open();
    auto* tree = content.showSpotTree();
    ASSERT_NE (tree, nullptr);
    const auto folder = tree->getTargetFolder (true);
    ASSERT_TRUE (folder.isValid());
    const int before = folder.getNumChildren();

    content.getResultsTable()->selectRangeOfRows (0, 1);
    EXPECT_TRUE (pressKey (content, juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier, 0)));

    EXPECT_EQ (folder.getNumChildren(), before + 2);
    EXPECT_EQ (controller->getBubbleText(), "Tagging Into:" + folder["title"].toString());
    EXPECT_TRUE (folder["title"].toString().isNotEmpty());
    EXPECT_TRUE (tree->isShowing());
}

// The Help and first-menu items whose web address this installation lacks say so, once per
// use, instead of only writing to the log.
TEST_F (MainWindowCommands, WebItemsWithoutAnAddressTellTheUserOnce)
{
    open();
    auto& prefs = QLApplication::getInstance()->v5Prefs;
    for (auto* key : { "webAPIURL", "updateCheckURL", "companyWebsiteAddress", "licenceAgreementAddress" })
        prefs.removeProperty (key, nullptr);
    auto* commands = HQInitializer::getCommandManager();

    struct Case { int id; const char* title; const char* setting; };
    for (auto& k : { Case { 8339, "No Web Address", "webAPIURL" }, Case { 8264, "Update Check", "updateCheckURL" },
                     Case { 8253, "No Web Address", "companyWebsiteAddress" },
                     Case { 8382, "No Web Address", "licenceAgreementAddress" } })
    {
        alerts.clear();
        window->getContent()->getResultsTable()->grabKeyboardFocus();
        EXPECT_TRUE (commands->invokeDirectly (k.id, false)) << k.id;
        ASSERT_EQ (alerts.count(), 1) << k.id;
        EXPECT_EQ (alerts.alerts()[0].title, k.title) << k.id;
        EXPECT_TRUE (alerts.alerts()[0].text.contains (k.setting)) << alerts.alerts()[0].text;
    }
    EXPECT_TRUE (launcher.openedURLs().isEmpty());
}
}
