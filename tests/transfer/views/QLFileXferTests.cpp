/*
 * Exercises the transfer window through whole transfers, its error boxes and its cancel handling.
 * The fixture provides an output folder, the options tree and recorded alerts; the transfer tests
 * create a window from those options and call transferFile, which blocks until the file is done.
 * Its return value tells the outcome: the frame count on success, 0 when set-up fails and -1 after
 * a cancel. Further tests cover holding the window modal between the files of a batch and the
 * texts of the settings panel.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/conversion/QLConversionHooks.h"
#include "transfer/views/QLFileXfer.h"

#include <boost/make_shared.hpp>

namespace
{
struct RecordingSpotter : public QLDAWSpot
{
    int spot (const juce::String& name, int, int, int stream, int track, int time) override
    {
        // Name, stream, track and time, in that order.
        calls.add (name + ":" + juce::String (stream) + ":" + juce::String (track) + ":" + juce::String (time));
        return 0;
    }
    juce::StringArray calls;
};

struct TransferWindowTest : public ::testing::Test
{
    qltest::TempFolder folder;
    QLRecordingAlertPresenter alerts;
    // Routes alert boxes to the recorder while the fixture lives, so a test can read their title
    // and text afterwards.
    QLScopedAlertPresenter scoped { alerts };
    juce::ValueTree options { "valuePrefs" };

    TransferWindowTest()
    {
        folder.child ("out").createDirectory();
        options.setProperty ("spotOntoTrack", false, nullptr);
        options.setProperty ("fileType", "wav", nullptr);
        options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
        options.setProperty ("filenameLimit", 31, nullptr);
        options.setProperty ("sampleRate", 48000, nullptr);
        options.setProperty ("bitDepth", 24, nullptr);
        options.setProperty ("daw", "Pro Tools", nullptr);
        options.setProperty ("xferPath", folder.child ("out").getFullPathName(), nullptr);
    }

    juce::String out() const  { return folder.child ("out").getFullPathName(); }
};

TEST_F (TransferWindowTest, ATransferRunsInTheWindowAndItsFilesAreSpotted)
{
    const auto source = folder.child ("boom.wav");
    ASSERT_TRUE (qltest::writeSineWav (source, 4800));

    auto window = QLFileXfer::create (true, options);
    EXPECT_EQ (window->getName(), "Transfer");
    EXPECT_EQ (window->getWidth(), 850);
    EXPECT_EQ (window->getDesktopWindowStyleFlags(), 265);
    EXPECT_GT (QLFileConversion::getNumRunning(), 0);

    // Item 3 of 2 lies past the end: the text repeats the numbers as given, while the batch
    // progress is 1.0 and not above.
    window->setProgress (3, 2);
    EXPECT_EQ (window->getProgressText(), "Transferring 3 of 2");
    EXPECT_EQ (window->getBatchProgress(), 1.0);

    const auto frames = window->transferFile (source.getFullPathName(), QLAudioScanner (source).getMetadata(), out(), 0);
    EXPECT_EQ (frames, 4800);
    ASSERT_EQ (window->getWrittenFiles().size(), 1);
    EXPECT_TRUE (folder.child ("out/boom.wav").existsAsFile());

    RecordingSpotter spotter;
    window->spotTransferredFiles (7, spotter);
    // The 7 passed above arrives as the time; stream and track are -1 and 0 here, where the
    // fixture has spotOntoTrack off.
    EXPECT_EQ (spotter.calls.joinIntoString (","), "boom:-1:0:7");
}

TEST_F (TransferWindowTest, TheSourceLineShowsTheEndOfALongPathAndASetUpErrorIsABox)
{
    // 1 + 243 + 6 characters make 250, which is too long for the source line: it shows three dots
    // and the last 200 characters, here 194 times the letter d and then /x.wav.
    const auto padded = "/" + juce::String::repeatedString ("d", 243) + "/x.wav";
    ASSERT_EQ (padded.length(), 250);

    auto window = QLFileXfer::create (true, options);
    // The path does not exist and no metadata is given, so the transfer gives up with 0 and one
    // box.
    EXPECT_EQ (window->transferFile (padded, nullptr, out(), 0), 0);
    EXPECT_EQ (window->getSourceText(), "SourceFile:..." + padded.getLastCharacters (200));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Error");
    EXPECT_EQ (alerts.alerts()[0].icon, QLAlert::Icon::none);
    EXPECT_TRUE (window->getWrittenFiles().isEmpty());
}

TEST_F (TransferWindowTest, AnExceptionDuringSetUpIsABoxOfItsOwnAndNothingIsWritten)
{
    // A naming script's set-up is the one place of set-up that runs code from outside; the hook
    // that gives the script its user preferences stands in for anything that throws there.
    const auto source = folder.child ("boom.wav");
    ASSERT_TRUE (qltest::writeSineWav (source, 4800));
    options.setProperty ("filenameScheme", "throwing.lua", nullptr);

    // The text flag selects what the hook throws: a juce::String, whose words go into the box, or
    // an int, which carries no message and so leads to the box that names the file.
    struct Case { bool text; const char* title; juce::String message; juce::String logged; };
    const Case cases[] = {
        { true, "Exception Error", "no preferences", "QLFileXfer Exception Error:no preferences" },
        { false, "Unable to Open File", "The file " + source.getFullPathName() + " could not be opened.",
          "Unable to Open File Exception:" + source.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        alerts.clear();
        qltest::LogCapture log;
        // Copied so that the hook holds its own value and does not refer to the loop variable.
        const bool text = c.text;
        QLConversionHooks::setUserPrefsRegistrar ([text] (lua_State*, const juce::ValueTree&) -> int
        {
            if (text)
                throw juce::String ("no preferences");
            throw 7;
        });

        auto window = QLFileXfer::create (true, options);
        EXPECT_EQ (window->transferFile (source.getFullPathName(), QLAudioScanner (source).getMetadata(), out(), 0), 0);
        ASSERT_EQ (alerts.count(), 1) << c.title;
        EXPECT_EQ (alerts.alerts()[0].title, juce::String (c.title));
        EXPECT_EQ (alerts.alerts()[0].text, c.message);
        EXPECT_TRUE (log.contains (c.logged)) << c.logged;
        EXPECT_TRUE (window->getWrittenFiles().isEmpty());
        EXPECT_EQ (juce::File (out()).getNumberOfChildFiles (juce::File::findFiles), 0);
    }
    // The hook is set through a static function and would otherwise stay in place for later tests.
    QLConversionHooks::setUserPrefsRegistrar (nullptr);
}

TEST_F (TransferWindowTest, EscapeCancelsTheRunningTransfer)
{
    const auto source = folder.child ("long.wav");
    // 28.8 million frames, to keep the transfer busy until the posted key press arrives.
    ASSERT_TRUE (qltest::writeSineWav (source, 48000 * 600));

    auto window = QLFileXfer::create (true, options);
    // Becomes null if the window is deleted before the message is delivered.
    juce::Component::SafePointer<QLFileXfer> target (window.get());
    // Has to be posted first, because transferFile does not return until the transfer ends; the
    // message is delivered while it runs.
    juce::MessageManager::callAsync ([target]
    {
        if (target != nullptr)
            target->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    });
    EXPECT_EQ (window->transferFile (source.getFullPathName(), QLAudioScanner (source).getMetadata(), out(), 0), -1);
}

TEST_F (TransferWindowTest, AHeldWindowStaysModalBetweenFilesAndACancelThereEndsTheNextFile)
{
    const auto source = folder.child ("boom.wav");
    ASSERT_TRUE (qltest::writeSineWav (source, 4800));
    auto window = QLFileXfer::create (true, options);
    auto transfer = [&] { return window->transferFile (source.getFullPathName(), QLAudioScanner (source).getMetadata(), out(), 0); };

    EXPECT_EQ (transfer(), 4800);
    EXPECT_FALSE (window->isCurrentlyModal());

    window->holdModalState (true);
    EXPECT_EQ (transfer(), 4800);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (transfer(), 4800);

    // A Cancel while no file runs is not lost: the next file of the batch does not start.
    window->cancel();
    // The modal state may end only once messages have been handled, so this waits for it before
    // the next transfer.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! window->isCurrentlyModal(); }));
    // Counted here because the earlier transfers have already written into the folder; the
    // cancelled one must leave the number as it is.
    const auto written = juce::File (out()).getNumberOfChildFiles (juce::File::findFiles);
    EXPECT_EQ (transfer(), -1);
    EXPECT_EQ (juce::File (out()).getNumberOfChildFiles (juce::File::findFiles), written);

    // Released, the window forgets that Cancel and leaves its modal state after each file again.
    window->holdModalState (false);
    EXPECT_EQ (transfer(), 4800);
    EXPECT_FALSE (window->isCurrentlyModal());
}

TEST_F (TransferWindowTest, TheSettingsPanelNamesRateAndDepthOrSameAsSource)
{
    struct Case { int rate; bool same; const char* rateText; const char* depthText; };
    // The last case has the same rate as the first, yet both of its rows read "Same as source", so
    // useSourceRateDepth takes precedence over the stored numbers. The depth of 24 comes from the
    // fixture.
    for (const auto& c : { Case { 48000, false, "48 kHz", "24 bit" }, Case { 44100, false, "44.1 kHz", "24 bit" },
                           Case { 88200, false, "88.2 kHz", "24 bit" }, Case { 48000, true, "Same as source", "Same as source" } })
    {
        options.setProperty ("sampleRate", c.rate, nullptr);
        options.setProperty ("useSourceRateDepth", c.same, nullptr);
        TransferReminder reminder (options);
        EXPECT_EQ (reminder.getRowValue ("Sample Rate"), juce::String (c.rateText)) << c.rate;
        EXPECT_EQ (reminder.getRowValue ("Bit Depth"), juce::String (c.depthText));
        EXPECT_EQ (reminder.getRowValue ("DAW"), "Pro Tools");
        EXPECT_EQ (reminder.getRowValue ("File Type"), "wav");
    }
}
}
