#include "preferences/QLApplicationTestSupport.h"
#include "TwoFieldTemplate.h"

#include "app/window/MainWindow.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/reader/QLWaveformReader.h"
#include "audition/player/QLAudioPlayer.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/mainstate/QLLua.h"

namespace
{
/** Two seconds of a quiet sine, mono, 48 kHz. */
void writeScanAndPlayWav (const juce::File& file)
{
    ASSERT_TRUE (qltest::writeSineWav (file, 96000));
}

juce::Component* findChildNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findChildNamed (*child, name))
            return found;
    }
    return nullptr;
}

bool performControllerCommand (QLAppController& controller, int id)
{
    return controller.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}
}

// The whole path a user takes with a new library: the real main window over an empty library,
// Scan Sounds with the folder chooser's answer, the status line, the first row as the current
// sound, and playing and stopping it on the Null output.
TEST (ScanAndPlay, AScannedFolderShowsItsThreeSoundsAndTheFirstPlaysAndStops)
{
    qltest::prepareXServer();
    TestApplication test;
    auto& app = test.start();
    app.setLanguage ("en");
    app.setPreference ("testOutputDevice", "Null");
    QLMetadataChunkReaders::install();
    ASSERT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
    QLCustomization::Ptr customization = QLCustomization::getInstance();
    customization->setLibraryName ({});

    {
        QLSQLiteController library;
        ASSERT_TRUE (library.createDatabase ("Lab", "Music and FX", false).wasOk());
    }
    app.setPreference ("lastOpenedDB", "Lab");

    qltest::TempFolder sounds;
    for (auto* name : { "door.wav", "rain.wav", "wind.wav" })
        writeScanAndPlayWav (sounds.child (name));

    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    chooser.setAnswer ({ sounds.get() });

    QLAppController::permitNewInstance();
    QLAppController::installProgramHooks();

    {
        MainWindow window;
        auto* controller = QLAppController::getInstanceWithoutCreating();
        ASSERT_NE (controller, nullptr);
        auto database = controller->getDatabaseController();
        ASSERT_NE (database, nullptr);
        EXPECT_EQ (database->getDatabaseName(), "Lab");
        auto* content = window.getContent();
        ASSERT_NE (content, nullptr);
        // The opening's own first list has arrived.
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));

        EXPECT_TRUE (performControllerCommand (*controller, 8208));
        ASSERT_EQ (chooser.count(), 1);

        auto* status = content->getRecordLabel();
        ASSERT_NE (status, nullptr);
        EXPECT_TRUE (qltest::waitUntil ([&] { return status->getText() == "Found:3 in"; }))
            << status->getText();
        EXPECT_EQ (controller->getResultStatusText(), "Found:3 in");
        ASSERT_EQ (content->getResultsTable()->getNumRows(), 3);

        // Row 0 becomes the current sound.
        content->selectResultRow (0);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getPlayerAttributes().currentRecID > 0; }));
        EXPECT_EQ (controller->getPlayerAttributes().currentRecID, database->recIDAtIndex (0));
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->hasFileReadyToPlay(); }));

        // The overview area draws the sound's overview.
        auto* area = content->getOverviewArea();
        ASSERT_NE (area, nullptr);
        EXPECT_TRUE (qltest::waitUntil ([&] { return area->getChannelCount() == 1; }))
            << area->getChannelCount();

        // A build that outlasts a progress tick hands its growing block over again on each tick
        // (on a busy machine several times): it stays the one channel it was.
        const auto reader = controller->getWaveformReader();
        ASSERT_NE (reader, nullptr);
        ASSERT_TRUE (reader->channelHook);
        const auto block = area->getChannelOverview (0);
        ASSERT_NE (block, nullptr);
        for (int tick = 0; tick < 3; ++tick)
            reader->channelHook (block);
        qltest::runMessageLoopFor (200);
        EXPECT_EQ (area->getChannelCount(), 1);
        EXPECT_EQ (area->getChannelOverview (1), nullptr);

        auto* position = dynamic_cast<juce::Label*> (findChildNamed (*content, "playPosition"));
        ASSERT_NE (position, nullptr);
        const auto before = position->getText();

        EXPECT_TRUE (performControllerCommand (*controller, 8214));
        auto* player = controller->getPlayer();
        ASSERT_NE (player, nullptr);
        EXPECT_TRUE (qltest::waitUntil ([&] { return player->isPlaying(); }));
        EXPECT_TRUE (qltest::waitUntil ([&] { return position->getText() != before
                                                               && position->getText() != "00:00.00"; }))
            << position->getText().toStdString();

        // The play head follows the player.
        auto* head = area->getContainer() != nullptr ? area->getContainer()->getPlayHead() : nullptr;
        ASSERT_NE (head, nullptr);
        const int headBefore = head->getX();
        EXPECT_TRUE (qltest::waitUntil ([&] { return head->getX() > headBefore; }));

        // What the user sees while it plays, kept beside the test for a look.
        {
            const auto artefact = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/scan-and-play.png");
            artefact.getParentDirectory().createDirectory();
            artefact.deleteFile();
            juce::FileOutputStream out (artefact);
            juce::PNGImageFormat().writeImageToStream (content->createComponentSnapshot (content->getLocalBounds()), out);
        }

        EXPECT_TRUE (performControllerCommand (*controller, 8387));
        EXPECT_TRUE (qltest::waitUntil ([&] { return ! player->isPlaying(); }));

        // The region captures reach the overview area; a sound without wave regions converts
        // nothing and says so.
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter alertScope { alerts };
        EXPECT_TRUE (performControllerCommand (*controller, 12442));
        EXPECT_TRUE (app.temp.getChildWithName ("regions").isValid());
        const auto told = alerts.count();
        EXPECT_TRUE (performControllerCommand (*controller, 12448));
        ASSERT_EQ (alerts.count(), told + 1);
        EXPECT_EQ (alerts.alerts().back().text, "This sound holds no wav regions to convert.");
    }

    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
}
