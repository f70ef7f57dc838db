#pragma once

#include "OutputRecording.h"
#include "PeerInput.h"
#include "TwoFieldTemplate.h"
#include "preferences/QLApplicationTestSupport.h"

#include <gtest/gtest.h>

#include "app/content/TrellisContent.h"
#include "app/startup/HQInitializer.h"
#include "app/startup/JUCETrellis.h"
#include "app/window/MainWindow.h"
#include "audition/player/QLAudioPlayer.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/midi/QLMidiDevices.h"
#include "scripting/mainstate/QLLua.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"

namespace apptest
{
using namespace apptest::output;

/** The program as it starts in the test process, over a library "Lab" that a Scan Sounds fills
    with the stepped sound, its output the Null device (recording what it plays, unless it is
    another test device: "Null Manual" never calls back), and a MIDI keyboard "USB Keys" attached. */
class AuditionProgram
{
public:
    explicit AuditionProgram (const juce::String& device = "Null")
    {
        qltest::prepareXServer();
        QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
        auto& app = test.start();
        app.setLanguage ("en");
        app.setPreference ("testOutputDevice", device);
        app.setPreference ("testOutputRecording", recording.file.getFullPathName());
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        {
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase ("Lab", "Music and FX", false).wasOk());
        }
        app.setPreference ("lastOpenedDB", "Lab");
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
        JUCETrellis::installSubsystemServices();

        EXPECT_TRUE (writeSteppedSound (sounds.child ("steps.wav")));
        chooser.setAnswer ({ sounds.get() });
    }

    virtual ~AuditionProgram()
    {
        if (auto* commands = HQInitializer::getCommandManager())
            commands->setFirstCommandTarget (nullptr);
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    /** Starts the program, scans the sound and clicks its row, until the player holds it and
        the overview shows it. */
    void startWithTheSoundChosen()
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
        HQInitializer::getCommandManager()->setFirstCommandTarget (content);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));

        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8208, false));
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getResultsTable()->getNumRows() == 1; }));

        // The scan's progress window has gone and the main window is the active one again, as
        // on a desktop, before a click gives the keys to the results (the window that becomes
        // active again later would take them back for itself).
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            if (window->getPeer() != nullptr && ! window->getPeer()->isFocused())
                window->toFront (true);
            return juce::Desktop::getInstance().getNumComponents() >= 1 && window->getPeer() != nullptr
                && window->getPeer()->isFocused();
        }));
        qltest::runMessageLoopFor (300);

        auto* table = content->getResultsTable();
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            if (! controller->hasFileReadyToPlay() || ! table->hasKeyboardFocus (true))
                apptest::clickAt (*table, table->getRowPosition (0, true).getCentre());
            return controller->hasFileReadyToPlay() && table->hasKeyboardFocus (true);
        }));
        auto* container = content->getOverviewArea()->getContainer();
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getOverviewArea()->getChannelCount() == 1
                                                       && std::abs (container->getDurationSeconds() - 12.0f) < 0.01f; }));
    }

    /** Presses the key until `took` holds, as a user tries again: a key that landed on the bare
        window (which keeps none, as after the window became active again late) is pressed again
        once a click on the chosen row has given the keys back to the results. */
    void pressUntil (const juce::KeyPress& key, const std::function<bool()>& took)
    {
        auto* table = content->getResultsTable();
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (focused == nullptr || focused == window)
                apptest::clickAt (*table, table->getRowPosition (0, true).getCentre());
            apptest::pressKey (*window, key);
            return qltest::waitUntil (took, 2.0);
        }));
    }

    void pressSpaceUntilPlaying (bool playing)
    {
        pressUntil (juce::KeyPress (juce::KeyPress::spaceKey), [&] { return controller->getPlayer()->isPlaying() == playing; });
    }

    /** Waits until the output sounds after `from` and then holds `seconds` more; the frame
        where it began to sound, -1 when it never did. */
    juce::int64 waitForSound (juce::int64 from, double seconds)
    {
        juce::int64 start = -1;
        qltest::waitUntil ([&]
        {
            if (start < 0)
                start = recording.firstSounding (from);
            return start >= 0 && recording.numFrames() >= start + (juce::int64) (seconds * outputRate);
        });
        return start;
    }

    TestApplication test;
    qltest::TempFolder sounds, output;
    Recording recording { output.child ("played.f32") };
    QLRecordingMidiDevices midi { { "USB Keys" } };
    QLScopedMidiDevices midiScope { midi };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    HQInitializer::Ptr initializer;
    MainWindow* window = nullptr;
    QLAppController* controller = nullptr;
    TrellisContent* content = nullptr;
};
}
