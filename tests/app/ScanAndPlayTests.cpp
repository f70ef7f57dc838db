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
#include "transfer/relink/QLFileLinker.h"

#include <functional>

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

namespace
{
/** Answers the relink question with "No" and keeps what the window shows while it is asked. */
class ScanAndPlayRelinkAnswer final : public QLAlertPresenter
{
public:
    std::function<void()> whileAsked;
    int asked = 0;

    void show (const QLAlert&) override {}
    int ask (const QLAlert& alert) override  { return answer (alert); }
    int askForm (QLAlert& alert) override    { return answer (alert); }

private:
    int answer (const QLAlert& alert)
    {
        if (alert.title != "File not found error")
            return 0;
        ++asked;
        if (whileAsked)
            whileAsked();
        return 1;   // "No"
    }
};
}

// A row whose file was deleted after the scan, chosen while another sound plays: while the
// program asks where the file went, and after the answer, the overview shows nothing of the
// sound before (no channel, the chosen record's own length) and that sound no longer plays.
TEST (ScanAndPlay, ARowWhoseFileIsGoneShowsNothingOfTheSoundBefore)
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
    ASSERT_TRUE (qltest::writeSineWav (sounds.child ("door.wav"), 96000));
    ASSERT_TRUE (qltest::writeSineWav (sounds.child ("wind.wav"), 48000));
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    chooser.setAnswer ({ sounds.get() });

    QLAppController::permitNewInstance();
    QLAppController::installProgramHooks();
    QLFileLinker::setPromptsAllowed (true);
    ScanAndPlayRelinkAnswer answers;
    QLScopedAlertPresenter alertScope { answers };

    {
        MainWindow window;
        auto* controller = QLAppController::getInstanceWithoutCreating();
        ASSERT_NE (controller, nullptr);
        auto* content = window.getContent();
        ASSERT_NE (content, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));
        EXPECT_TRUE (performControllerCommand (*controller, 8208));
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getRecordLabel()->getText() == "Found:2 in"; }));
        ASSERT_EQ (content->getResultsTable()->getNumRows(), 2);

        // door.wav, two seconds, plays with its overview drawn.
        auto* area = content->getOverviewArea();
        auto* duration = content->getDurationLabel();
        ASSERT_TRUE (area != nullptr && duration != nullptr);
        content->selectResultRow (0);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getPlayerAttributes().currentRecID > 0; }));
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->hasFileReadyToPlay(); })) << controller->getPlayerAttributes().sourcePath;
        ASSERT_TRUE (qltest::waitUntil ([&] { return area->getChannelCount() == 1; })) << area->getChannelCount();
        const auto doorLength = duration->getText();
        EXPECT_TRUE (performControllerCommand (*controller, 8214));
        auto* player = controller->getPlayer();
        ASSERT_TRUE (qltest::waitUntil ([&] { return player->isPlaying(); }));

        // wind.wav is gone when its row is chosen.
        ASSERT_TRUE (sounds.child ("wind.wav").deleteFile());
        int channelsWhileAsked = -1;
        bool playingWhileAsked = true;
        juce::String lengthWhileAsked;
        answers.whileAsked = [&]
        {
            channelsWhileAsked = area->getChannelCount();
            playingWhileAsked = player->isPlaying();
            lengthWhileAsked = duration->getText();
        };
        content->selectResultRow (1);
        ASSERT_TRUE (qltest::waitUntil ([&] { return answers.asked == 1 && controller->getPlayerAttributes().currentRecID > 0
                                                     && controller->getPlayerAttributes().sourcePath.endsWith ("wind.wav"); }));
        qltest::runMessageLoopFor (300);

        EXPECT_EQ (channelsWhileAsked, 0);
        EXPECT_FALSE (playingWhileAsked);
        EXPECT_NE (lengthWhileAsked, doorLength);
        EXPECT_EQ (area->getChannelCount(), 0);
        EXPECT_FALSE (player->isPlaying());
        EXPECT_EQ (duration->getText(), lengthWhileAsked) << "the length shown is the chosen record's own";
    }

    QLFileLinker::setPromptsAllowed (false);
    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
}
