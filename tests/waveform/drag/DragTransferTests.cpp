/*
 * Follows a drag button from press to drop: the press stops the player and fills in the sound's
 * record, a short delay passes, the bridge converts the sound into the transfer folder, and the
 * files wait until a drag hands them over. The delay, the conversion and the alerts depend on the
 * message loop, so tests wait for a condition or run the loop for a set time. Alerts, choosers and
 * external drags go to recording presenters and open nothing on screen. Preferences and the
 * spotter's lists are shared between tests, which is why the fixture sets them up and puts them
 * back.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"
#include "../support/QLWaveformTestAudio.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/dragdrop/QLExternalDragPresenter.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/conversion/QLFileConversion.h"
#include "waveform/drag/DelayTimer.h"
#include "waveform/drag/QLDragOverviewButton.h"
#include "waveform/drag/QLOverviewBridgeTransfer.h"

#include <boost/make_shared.hpp>

namespace
{
    /** The main window's callables as the drag button calls them, counting each call. */
    struct DragFunctions
    {
        // Each callable captures this, so the object must not be copied or moved and has to
        // outlive the button that calls it.
        DragFunctions()
        {
            tree.setProperty ("player_stop", juce::var::NativeFunction ([this] (const juce::var::NativeFunctionArgs&)
                                                                        { ++stops; return juce::var(); }), nullptr);
            // The matrix is read at the time of the call, so a test can change the member between
            // two presses and get the new answer.
            tree.setProperty ("player_getmatrix", juce::var::NativeFunction ([this] (const juce::var::NativeFunctionArgs&)
                                                                             { return juce::var (matrix); }), nullptr);
            tree.setProperty ("player_getpitch", juce::var::NativeFunction ([this] (const juce::var::NativeFunctionArgs&)
                                                                            { return juce::var (pitch); }), nullptr);
            // Notes what it was asked before answering. A call without arguments is recorded as an
            // empty string, which keeps the read of the first argument in range.
            tree.setProperty ("transfer_url", juce::var::NativeFunction ([this] (const juce::var::NativeFunctionArgs& a)
                                                                         { askedUrls.add (a.numArguments > 0 ? a.arguments[0].toString() : juce::String());
                                                                           return juce::var (url); }), nullptr);
        }

        juce::ValueTree tree { "functions" };
        int stops = 0;
        juce::String matrix { "1 0 0 1" };
        double pitch = 1.5;
        juce::String url;
        juce::StringArray askedUrls;
    };

    /** A drag button over a WAV fixture, with the transfer preferences in a test folder and the
        presenters in their recording forms. */
    struct DragFixture
    {
        // The length in seconds sets how long a conversion takes. One second is soon done, while a
        // test that has to interrupt the work asks for far more.
        explicit DragFixture (double seconds = 1.0)
        {
            source = folder.child ("in/Rain.wav");
            source.getParentDirectory().createDirectory();
            target = folder.child ("out");
            target.createDirectory();
            // Writes one channel at 48000 frames a second, so the default of 1.0 gives 48000
            // frames of a sine at half level.
            qlwavetest::writeAudioFile (source, 1, 48000.0, (juce::int64) (seconds * 48000.0),
                                        [] (int, juce::int64 i) { return (float) std::sin ((double) i * 0.01) * 0.5f; });

            auto& prefs = app->valuePrefs;
            // A deep copy taken before the first change; a plain assignment would share the tree
            // and would change along with it.
            saved = prefs.createCopy();
            prefs.setProperty ("xferPath", target.getFullPathName(), nullptr);
            prefs.setProperty ("xferOption", 0, nullptr);
            prefs.setProperty ("referenceOriginal", false, nullptr);
            // This and the handle size are set to the opposite of what a drag uses, so the drag's
            // overrides can be told apart from the stored settings.
            prefs.setProperty ("spotAsRegion", true, nullptr);
            prefs.setProperty ("handleSize", 4, nullptr);
            prefs.setProperty ("daw", "", nullptr);

            sound.sourcePath = source.getFullPathName();
            sound.metadata = boost::make_shared<QLCFDictionary>();
            // Gives the record a stale matrix, so a test can see that the press replaces or
            // removes it. The value comes first and the key second.
            sound.metadata->setString ("old", "_monitormatrix");
            // The slot returns a copy of the sound, but the copy shares the metadata pointer, so
            // what the press writes can be read from the fixture's own sound.
            button.soundRequested.connect ([this] { return sound; });
            button.progressChanged.connect ([this] (float p) { progress.add (p); });
            QLDAWSpot::clearActivations();
            QLDAWSpot::setRunningDAWs ({});
        }

        ~DragFixture()
        {
            // Ends a conversion that may still be running before the preferences are restored and
            // the folder it writes to is removed.
            button.getBridge().cancel();
            // Properties missing from the saved copy are removed as well, so a key added by a test
            // does not stay behind.
            app->valuePrefs.copyPropertiesFrom (saved, nullptr);
            QLDAWSpot::setRunningDAWs ({});
            QLDAWSpot::clearActivations();
        }

        // Press and release happen at the same point. The drag is 50 pixels to the right of it
        // with the button still down.
        void press()    { button.mouseDown (qlmousetest::at (button, 10.0f, 10.0f, true, 10.0f, 10.0f, false)); }
        void release()  { button.mouseUp (qlmousetest::at (button, 10.0f, 10.0f, false, 10.0f, 10.0f, false)); }
        void drag()     { button.mouseDrag (qlmousetest::at (button, 60.0f, 10.0f, true, 10.0f, 10.0f, true)); }

        /** Presses and waits for the deferred start and the end of the conversion. */
        bool pressAndConvert()
        {
            press();
            // False means that the wait ran out without any files. The button is still held when
            // this returns, so the caller has to drag or release.
            return qltest::waitUntil ([this] { return ! button.getBridge().getFiles().isEmpty(); });
        }

        // Title and text are joined by a bar, so one string comparison covers both and the list's
        // length covers the number of alerts.
        juce::StringArray alertTexts() const
        {
            juce::StringArray texts;
            for (const auto& a : alerts.alerts())
                texts.add (a.title + "|" + a.text);
            return texts;
        }

        // The order of the members matters. The button is built from the functions tree, and each
        // scoped presenter follows the recorder it installs, so it is taken out again before that
        // recorder is destroyed.
        QLApplication::Ptr app { QLApplication::getInstance() };
        qltest::TempFolder folder;
        juce::File source, target;
        juce::ValueTree saved;
        DragFunctions functions;
        QLDragOverviewButton button { functions.tree };
        playerAttributes sound;
        juce::Array<float> progress;
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter scopedAlerts { alerts };
        QLRecordingChooserPresenter chooser;
        QLScopedChooserPresenter scopedChooser { chooser };
        QLRecordingExternalDragPresenter drags;
        QLScopedExternalDragPresenter scopedDrags { drags };
    };
}

TEST (DelayTimer, CallsItsFunctionOnceAfter150MillisecondsAndWithoutOneOnlyLogs)
{
    int calls = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    double firedAfter = 0;
    // The timer runs from construction, with no separate start call.
    DelayTimer timer ([&] { ++calls; firedAfter = juce::Time::getMillisecondCounterHiRes() - started; });
    EXPECT_TRUE (timer.isPending());
    ASSERT_TRUE (qltest::waitUntil ([&] { return calls > 0; }));
    qltest::runMessageLoopFor (200);   // shows that it fires once
    EXPECT_EQ (calls, 1);
    // The bound lies 10 ms below the nominal 150 to allow for clock differences. There is no upper
    // bound, since a busy machine may fire late.
    EXPECT_GE (firedAfter, 140.0);
    EXPECT_FALSE (timer.isPending());

    qltest::LogCapture log;
    DelayTimer empty ({});
    // An empty function must not be called when the time is up. The timer still runs out and only
    // leaves a line in the log.
    qltest::waitUntil ([&] { return ! empty.isPending(); });
    EXPECT_TRUE (log.contains ("DelayTimer fired without a function"));
}

TEST (DragOverviewButton, APressPreparesTheRecordAndAQuickReleaseStartsNoConversion)
{
    DragFixture f;
    int starts = 0;
    f.button.transferStarting.connect ([&] { ++starts; });

    f.press();
    // Everything up to the pending start happens inside the press itself, before the message loop
    // runs, so it can be checked at once.
    EXPECT_EQ (f.functions.stops, 1);
    EXPECT_EQ (f.sound.metadata->getString ("_monitormatrix"), "1 0 0 1");
    EXPECT_DOUBLE_EQ (f.sound.metadata->getDouble ("Pitch"), 1.5);
    EXPECT_TRUE (f.button.isStartPending());
    f.release();
    qltest::runMessageLoopFor (300);   // past the delay: shows that nothing starts
    EXPECT_EQ (starts, 0);
    // The release falls within the delay and so cancels the start itself; no conversion is ever
    // created that would need cleaning up.
    EXPECT_EQ (f.button.getBridge().getConversion(), nullptr);
    EXPECT_TRUE (f.target.findChildFiles (juce::File::findFiles, false).isEmpty());

    // An empty matrix removes the key; a sound with a URL asks for the URL of its path.
    f.functions.matrix = {};
    f.sound.url = "http://example.com/old";
    f.functions.url = "http://example.com/new";
    f.press();
    f.release();
    EXPECT_FALSE (f.sound.metadata->hasKey ("_monitormatrix"));
    // The function is asked with the sound's path, not with the old URL. The list has one entry,
    // so the first press, made without a URL, did not ask.
    EXPECT_EQ (f.functions.askedUrls, juce::StringArray ({ f.source.getFullPathName() }));

    // Without an answer to soundRequested nothing happens at all.
    f.button.soundRequested.disconnect_all_slots();
    f.press();
    EXPECT_FALSE (f.button.isStartPending());
    // Still 2, from the two presses that had a sound. The player is left alone when nobody
    // supplies one.
    EXPECT_EQ (f.functions.stops, 2);
}

TEST (DragOverviewButton, AHeldPressConvertsWithDragOptionsThenBlinksAndDragsTheFiles)
{
    DragFixture f;
    int starts = 0;
    f.button.transferStarting.connect ([&] { ++starts; });
    f.press();
    // Catches the conversion while it exists, because its options are read from it next.
    ASSERT_TRUE (qltest::waitUntil ([&] { return f.button.getBridge().getConversion() != nullptr; }));

    // The conversion works on a copy of the transfer settings with the drag's overrides.
    const auto options = f.button.getBridge().getConversion()->getOptions();
    EXPECT_FALSE ((bool) options.getProperty ("spotAsRegion"));
    EXPECT_EQ ((int) options.getProperty ("handleSize"), 0);
    // The stored preference still says true, so a later ordinary transfer is not affected by the
    // drag.
    EXPECT_TRUE ((bool) f.app->valuePrefs.getProperty ("spotAsRegion"));

    ASSERT_TRUE (qltest::waitUntil ([&] { return ! f.button.getBridge().getFiles().isEmpty(); }));
    EXPECT_EQ (starts, 1);
    // Kept as a copy for the comparison further down, since the drag empties the bridge's own
    // list.
    const auto files = f.button.getBridge().getFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (juce::File (files[0]).existsAsFile());
    EXPECT_EQ (juce::File (files[0]).getParentDirectory(), f.target);

    // Ready: the highlight toggles while the files wait, at most every 200 ms (a busy machine
    // only makes the toggles later).
    juce::Array<float> highlights { f.button.getHighlight() };
    juce::Array<double> changes;
    // Polls the highlight and notes the time of each change. Three changes give two full intervals
    // to measure.
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        if (f.button.getHighlight() != highlights.getLast())
        {
            highlights.add (f.button.getHighlight());
            changes.add (juce::Time::getMillisecondCounterHiRes());
        }
        return changes.size() >= 3;
    }));
    for (int i = 1; i < changes.size(); ++i)
        EXPECT_GE (changes[i] - changes[i - 1], 150.0) << i;
    // The progress goes back to 0 at the end and does not stay at its last value.
    EXPECT_EQ (f.progress.getLast(), 0.0f);

    // The drag hands the files over, no DAW is activated for an empty choice, and the files go.
    f.drag();
    ASSERT_EQ (f.drags.count(), 1);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a DAW would be brought forward from the message loop
    EXPECT_EQ (f.drags.drags()[0], files);
    // Handing over empties the list, so dragging again could not offer the same files twice.
    EXPECT_TRUE (f.button.getBridge().getFiles().isEmpty());
    EXPECT_TRUE (QLDAWSpot::getActivations().isEmpty());
    f.release();
}

TEST (DragOverviewButton, ASecondPressWithin150MillisecondsReplacesTheFirstsPendingStart)
{
    DragFixture f;
    int starts = 0;
    double startedAfterSecondPress = 0;
    double secondPress = 0;
    // Measures from the second press. A start left over from the first press would come too early
    // and fail the lower bound at the end.
    f.button.transferStarting.connect ([&]
    {
        ++starts;
        startedAfterSecondPress = juce::Time::getMillisecondCounterHiRes() - secondPress;
    });
    f.press();
    const auto firstPress = juce::Time::getMillisecondCounterHiRes();
    // 60 ms is well inside the 150 ms delay, so the first start should still be waiting when the
    // second press comes.
    qltest::runMessageLoopFor (60);
    secondPress = juce::Time::getMillisecondCounterHiRes();
    // A busy machine may run the loop past the delay, and the first start may then be due.
    const bool within = secondPress - firstPress < 140.0;
    // Remembering the count lets the test hold on a slow machine too, where the first start may
    // already have run. What counts is that exactly one more follows.
    const int startsBefore = starts;
    f.press();
    EXPECT_TRUE (f.button.isStartPending());
    ASSERT_TRUE (qltest::waitUntil ([&] { return starts > startsBefore; }));
    qltest::runMessageLoopFor (200);   // past the delay: shows that no other start follows
    // One start, a full delay after the second press: the first press's never ran.
    EXPECT_EQ (starts, startsBefore + 1);
    // Only when the second press really came in time must the first start not have run.
    if (within)
        EXPECT_EQ (startsBefore, 0);
    EXPECT_GE (startedAfterSecondPress, 140.0);
    EXPECT_EQ (f.functions.stops, 2);
    f.release();
}

TEST (DragOverviewButton, TheChosenDAWIsBroughtForwardOnlyWhileItRuns)
{
    struct Case { const char* daw; juce::StringArray running; juce::StringArray activated; };
    // The first name in each row is the preference, then come the applications taken to be running
    // and those expected to be brought forward.
    const Case cases[] = {
        { "Reaper", { "Reaper" }, { "Reaper" } },
        { "Nuendo", { "Reaper" }, {} },            // not running: the choice falls back to no DAW
        { "Unknown DAW", { "Unknown DAW" }, {} },  // a do-nothing spotter
    };
    for (const auto& c : cases)
    {
        DragFixture f;
        // Set after the fixture is built, because its constructor clears the choice.
        f.app->valuePrefs.setProperty ("daw", c.daw, nullptr);
        QLDAWSpot::setRunningDAWs (c.running);
        ASSERT_TRUE (f.pressAndConvert());
        f.drag();
        // The files are handed over in each case; the choice of DAW affects only what comes to the
        // front.
        EXPECT_EQ (f.drags.count(), 1) << c.daw;
        EXPECT_TRUE (qltest::deliverPostedMessages());   // the DAW is brought forward from the message loop
        EXPECT_EQ (QLDAWSpot::getActivations(), c.activated) << c.daw;
        f.release();
    }
}

TEST (DragOverviewButton, ANewPressEmptiesTheWaitingFilesAndConvertsAgain)
{
    DragFixture f;
    int starts = 0;
    f.button.transferStarting.connect ([&] { ++starts; });   // heard by the first start only
    ASSERT_TRUE (f.pressAndConvert());
    f.release();
    // Releasing after the conversion has finished keeps the files, whereas a release during the
    // work deletes them.
    ASSERT_EQ (f.button.getBridge().getFiles().size(), 1);

    f.press();
    // Accepts either sign of the new start, a conversion or an emptied list, because a short
    // conversion may come and go between two polls.
    ASSERT_TRUE (qltest::waitUntil ([&] { return f.button.getBridge().getConversion() != nullptr
                                                            || f.button.getBridge().getFiles().isEmpty(); }));
    EXPECT_TRUE (f.button.getBridge().getFiles().isEmpty() || f.button.getBridge().getConversion() != nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! f.button.getBridge().getFiles().isEmpty(); }));
    f.release();
    EXPECT_EQ (starts, 1);

    // No drag while nothing waits.
    f.button.getBridge().clearFiles();
    f.drag();
    EXPECT_EQ (f.drags.count(), 0);
}

TEST (DragOverviewButton, ReleasingWhileConvertingDeletesEveryFileWritten)
{
    // 240 seconds are 11,520,000 frames, long enough for the release to arrive while the
    // conversion is still at work.
    DragFixture f (240.0);
    f.press();
    ASSERT_TRUE (qltest::waitUntil ([&] { return f.button.getBridge().isRunning(); }));
    // Held here because the bridge lets go of its conversion on release, and its final state is
    // checked afterwards.
    const auto conversion = f.button.getBridge().getConversion();
    f.release();

    // Checked straight after the release without running the message loop, so the release has to
    // stop the conversion before it returns.
    EXPECT_FALSE (f.button.getBridge().isRunning());
    EXPECT_EQ (f.button.getBridge().getConversion(), nullptr);
    EXPECT_TRUE (conversion->cancelled);
    EXPECT_EQ (conversion->result, -1);
    // Makes sure that there was something to delete; with an empty list the loop below would pass
    // without checking anything.
    EXPECT_FALSE (conversion->getTransferredFiles().isEmpty());
    for (const auto& path : conversion->getTransferredFiles())
        EXPECT_FALSE (juce::File (path).exists()) << path;
    EXPECT_TRUE (f.target.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (f.button.getBridge().getFiles().isEmpty());
    EXPECT_EQ (f.progress.getLast(), 0.0f);
}

TEST (OverviewBridgeTransfer, RefusedTransfersShowTheirErrorAndConvertNothing)
{
    // Each case changes one thing in a fixture that would otherwise convert, so the alert can be
    // put down to that change.
    struct Case { const char* name; std::function<void (DragFixture&)> setUp; const char* alert; };
    // The http row gets the same message as the deleted file. In the last row the only matrix
    // element has volume 0, which leaves no channel to write.
    const Case cases[] = {
        { "reference original", [] (DragFixture& f) { f.app->valuePrefs.setProperty ("referenceOriginal", true, nullptr); },
          "ERROR|Program Error\rThis function isn't designed to be used with Reference Original turned on." },
        { "http path without url", [] (DragFixture& f) { f.sound.sourcePath = "http://example.com/rain.wav"; },
          "ERROR|File not found error\rThe file you have tried to transfer does not exist." },
        { "missing source", [] (DragFixture& f) { f.source.deleteFile(); },
          "ERROR|File not found error\rThe file you have tried to transfer does not exist." },
        { "set-up failure", [] (DragFixture& f) { f.sound.metadata->setString ("<monitormatrix><element leg=\"0\" volume=\"0\"/>"
                                                                              "</monitormatrix>", "_monitormatrix"); },
          "ERROR|Monitor Matrix returned Zero channels to transfer." },
    };
    for (const auto& c : cases)
    {
        DragFixture f;
        c.setUp (f);
        // Goes to the bridge directly. A press would first overwrite the monitor matrix with the
        // player's answer and so undo the last case.
        f.button.getBridge().startTransfer (f.sound);
        EXPECT_EQ (f.button.getBridge().getConversion(), nullptr) << c.name;
        // The alert may come through the message loop, so it is waited for. The result can be
        // ignored because the next comparison fails if nothing came.
        qltest::waitUntil ([&] { return f.alerts.count() > 0; });
        EXPECT_EQ (f.alertTexts(), juce::StringArray ({ c.alert })) << c.name;
        // Guards the index: the comparison above does not stop the test when the list is empty.
        if (f.alerts.count() > 0)
            EXPECT_EQ (f.alerts.alerts()[0].icon, QLAlert::Icon::none);
        EXPECT_TRUE (f.target.findChildFiles (juce::File::findFiles, false).isEmpty()) << c.name;
    }
}

TEST (OverviewBridgeTransfer, AMissingTransferFolderAsksForOneAndConvertsNothing)
{
    DragFixture f;
    // The folder is only named and not created, so the preference points to a path that does not
    // exist.
    const auto missing = f.folder.child ("gone").getFullPathName();
    f.app->valuePrefs.setProperty ("xferPath", missing, nullptr);

    // The recording chooser has no answer yet and therefore acts like a user who cancels.
    f.button.getBridge().startTransfer (f.sound);   // cancelled chooser: the setting stays
    ASSERT_EQ (f.chooser.count(), 1);
    EXPECT_EQ (f.chooser.requests()[0].title, "Invalid Transfer Path.  Please choose your new transfer path and then try again.");
    EXPECT_EQ (f.chooser.requests()[0].mode, QLChooserRequest::Mode::openFolders);
    EXPECT_EQ (f.app->valuePrefs.getProperty ("xferPath").toString(), missing);

    // With an answer the new folder is stored, but the transfer does not carry on by itself: there
    // is still no conversion, and the user has to start again as the chooser's title says.
    f.chooser.setAnswer ({ f.target });
    f.button.getBridge().startTransfer (f.sound);
    EXPECT_EQ (f.app->valuePrefs.getProperty ("xferPath").toString(), f.target.getFullPathName());
    EXPECT_EQ (f.button.getBridge().getConversion(), nullptr);
    // The chooser takes the place of an error message, so neither attempt may show an alert as
    // well.
    EXPECT_EQ (f.alerts.count(), 0);
}
