/*
 * Drives the dialog that combines selected sounds into one file, from its checks through a run to
 * its callback. The fixture supplies what the dialog gets from outside: an options tree shared
 * with it, a selection callback, a done callback that records its arguments, and an alert
 * presenter that records boxes. Tests change the options or the selection, call startCompositing,
 * and then read the alerts, the buttons and the recorded results. A run finishes after
 * startCompositing has returned, so a test that needs its result waits for the done list to fill.
 */
#include "../conversion/ConversionTestFixtures.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/views/QLCompositeComponent.h"

namespace
{
using namespace conversiontest;

struct CompositeDialogFixture : public ::testing::Test
{
    qltest::TempFolder temp;
    juce::File xfer = temp.child ("xfer");
    juce::ValueTree options { "composite" };
    QLRecordingAlertPresenter alerts;
    // Installs the recorder for the fixture's lifetime; declared after alerts, it is destroyed
    // first and so does not outlast what it refers to.
    QLScopedAlertPresenter scopedAlerts { alerts };
    juce::Array<playerAttributes> selection;
    std::vector<std::pair<bool, juce::File>> done;

    CompositeDialogFixture()
    {
        qltest::prepareXServer();
        xfer.createDirectory();
        options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
        options.setProperty ("fileType", "wav", nullptr);
        options.setProperty ("xferPath", xfer.getFullPathName(), nullptr);
        options.setProperty ("filenameLimit", 62, nullptr);
        options.setProperty ("spacing", 0.2, nullptr);
        // The policy the tests start from; with it, files that differ in depth or rate are
        // refused, which the mismatch cases rely on.
        options.setProperty ("active", "m", nullptr);
    }

    std::unique_ptr<QLCompositeComponent> dialog()
    {
        auto made = std::make_unique<QLCompositeComponent> (options);
        made->setSize (600, 405);
        // Returns the selection as it is at the time of the call, so a test may change it after
        // the dialog is made.
        made->soundsFunction = [this] { return selection; };
        made->doneFunction = [this] (bool ok, const juce::File& file) { done.emplace_back (ok, file); };
        return made;
    }

    /** A sound as the selection gives it; a real file when `frames` is above 0. */
    playerAttributes item (const juce::String& name, int channels, int depth = 16, int rate = 48000, int frames = 0)
    {
        playerAttributes sound;
        sound.sourceFile = temp.child ("sources/" + name);
        if (frames > 0)
            EXPECT_TRUE (writeWav (sound.sourceFile, channels, frames, rate));
        // Sounds without a file get an empty record, which is enough for the checks on channels,
        // depth and rate. The values set below replace what recordOf gave, so for a real file they
        // should agree with its content.
        sound.metadata = frames > 0 ? recordOf (sound.sourceFile) : boost::make_shared<QLCFDictionary>();
        sound.metadata->setInt (channels, "Channels");
        sound.metadata->setInt (depth, "BitDepth");
        sound.metadata->setInt (rate, "SampleRate");
        sound.metadata->setString (name, "Filename");
        return sound;
    }

    std::pair<juce::String, juce::String> onlyAlert()
    {
        EXPECT_EQ (alerts.count(), 1);
        // EXPECT_EQ does not leave the function, so this return keeps back() from being called on
        // an empty list.
        if (alerts.count() == 0)
            return {};
        return { alerts.alerts().back().title, alerts.alerts().back().text };
    }
};

TEST_F (CompositeDialogFixture, CreateChecksTellTheFirstProblemAndStartNothing)
{
    // Each case changes the fixture after the shared reset and names the one box expected. The
    // fourth differs in both depth and rate and expects the depth box, which fixes the order of
    // those two checks.
    struct Case { const char* name; std::function<void (CompositeDialogFixture&)> arrange; const char* title; const char* text; };
    const std::vector<Case> cases {
        { "missing folder", [] (CompositeDialogFixture& f) { f.options.setProperty ("xferPath", f.temp.child ("none").getFullPathName(), nullptr);
                                                             f.selection = { f.item ("a.wav", 1) }; },
          "Invalid Transfer Path", "The transfer path does not exist, please check the path and try again" },
        { "no selection", [] (CompositeDialogFixture&) {},
          "No files selected", "Select some files in the main results that you want to combine and try again." },
        { "4 channels first", [] (CompositeDialogFixture& f) { f.selection = { f.item ("a.wav", 4), f.item ("b.wav", 1) }; },
          "Channel Count Too High", "Higher Channel Counts need for testing, this process is aborted." },
        { "depth and rate differ", [] (CompositeDialogFixture& f) { f.selection = { f.item ("a.wav", 1, 16, 48000), f.item ("b.wav", 1, 24, 44100) }; },
          "BitDepth Mismatch", "The bit depths of the files don't match.  Choose whether you want to up or downsample." },
        { "rate differs", [] (CompositeDialogFixture& f) { f.selection = { f.item ("a.wav", 1, 16, 48000), f.item ("b.wav", 1, 16, 44100) }; },
          "SampleRate Mismatch", "The sample rates of the files don't match.  Choose whether you want to up or downsample." },
    };

    for (const auto& c : cases)
    {
        alerts.clear();
        selection.clear();
        // The first case points this at a missing folder, so it is restored before the next one.
        options.setProperty ("xferPath", xfer.getFullPathName(), nullptr);
        c.arrange (*this);
        auto panel = dialog();
        EXPECT_FALSE (panel->startCompositing()) << c.name;
        EXPECT_EQ (onlyAlert(), std::make_pair (juce::String (c.title), juce::String (c.text))) << c.name;
        EXPECT_EQ (alerts.alerts().back().icon, QLAlert::Icon::none) << c.name;
        EXPECT_FALSE (panel->isRunning()) << c.name;
        EXPECT_TRUE (panel->getCreateButton().isEnabled()) << c.name;
    }
    EXPECT_TRUE (done.empty());
}

TEST_F (CompositeDialogFixture, ARunEndsWithTheNewFileOrWithNoSuccess)
{
    // The lowest rate and depth policy needs no matching; the run writes the file.
    options.setProperty ("active", "l", nullptr);
    // One second of sound each, at different rates. Under policy m a rate difference stops at the
    // mismatch box; under l the run starts.
    selection = { item ("Low.wav", 1, 16, 44100, 44100), item ("High.wav", 1, 16, 48000, 48000) };
    auto panel = dialog();
    ASSERT_TRUE (panel->startCompositing());
    EXPECT_TRUE (panel->getCancelButton().isVisible());
    EXPECT_FALSE (panel->getCreateButton().isEnabled());
    EXPECT_EQ ((int) options.getProperty ("maxchannels"), 1);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! done.empty(); }, 60.0));
    // No check of Create stopped it (the conversion may still tell that no transfer embed
    // script is installed in the test home).
    for (const auto& alert : alerts.alerts())
        EXPECT_TRUE (alert.text.startsWith ("[ ERROR ]")) << alert.title;
    EXPECT_TRUE (done[0].first);
    EXPECT_TRUE (done[0].second.existsAsFile());
    EXPECT_EQ (done[0].second.getParentDirectory(), xfer);
    EXPECT_FALSE (panel->getCancelButton().isVisible());
    EXPECT_TRUE (panel->getCreateButton().isEnabled());

    // A run that wrote nothing is no success.
    done.clear();
    const auto broken = temp.child ("sources/Broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    auto notAudio = item ("Broken.wav", 1);
    // The record claims a mono 48 kHz sound, so the checks pass and the text file fails later,
    // during the run.
    notAudio.sourceFile = broken;
    selection = { notAudio };
    ASSERT_TRUE (panel->startCompositing());
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! done.empty(); }, 60.0));
    EXPECT_FALSE (done[0].first);
    EXPECT_EQ (done[0].second, juce::File());
}

TEST_F (CompositeDialogFixture, OneWideFileRunsWithItsOwnChannelCountAndCancelTellsNoFile)
{
    // Six channels are accepted here for a single file, whereas four channels in a selection of
    // two are refused by the checks above.
    selection = { item ("Six.wav", 6, 16, 48000, 48000) };
    auto panel = dialog();
    ASSERT_TRUE (panel->startCompositing());
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ ((int) options.getProperty ("maxchannels"), 6);

    panel->cancelCompositing();
    // The callback has already run when cancelCompositing returns, so there is nothing to wait
    // for.
    ASSERT_EQ (done.size(), 1u);
    EXPECT_EQ (done[0], std::make_pair (false, juce::File()));
    EXPECT_FALSE (panel->isRunning());
    EXPECT_FALSE (panel->getCancelButton().isVisible());
    EXPECT_EQ (panel->getProgress(), 0.0);
    qltest::runMessageLoopFor (50);
    EXPECT_EQ (done.size(), 1u);   // the cancelled run calls nothing back later
}

TEST_F (CompositeDialogFixture, EveryControlSitsInTheOptionsBoxBelowTheHeader)
{
    // The column keeps 10 pixels from every side and 40 from the top, where the rounded box
    // behind it is drawn: no control lies over the header or its title.
    auto panel = dialog();
    // Spans x from 10 to 590 and y from 40 to 395 in a dialog of 600 by 405.
    const juce::Rectangle<int> box (10, 40, 600 - 20, 405 - 50);
    // Hides the fixture's options tree within this test. Child bounds are relative to this parent,
    // so the box is compared in its coordinates.
    auto* options = panel->getPolicyToggle (0).getParentComponent();
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (panel->getPolicyToggle (0).getPosition(), box.getPosition());
    EXPECT_EQ (panel->getPolicyToggle (1).getY(), 40 + 23);
    for (auto* child : options->getChildren())
        EXPECT_TRUE (box.contains (child->getBounds())) << child->getName() << " " << child->getBounds().toString();
}

TEST_F (CompositeDialogFixture, ControlsShowAndWriteTheOptions)
{
    options.setProperty ("fileType", "aif", nullptr);
    options.setProperty ("active", "u", nullptr);
    auto panel = dialog();
    EXPECT_EQ (panel->getFileTypeBox().getText(), "AIFF");
    EXPECT_TRUE (panel->getPolicyToggle (2).getToggleState());
    EXPECT_FALSE (panel->getPolicyToggle (0).getToggleState());

    // The synchronous notification runs the change handler before this call returns, so the option
    // can be read at once.
    panel->getFileTypeBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (options.getProperty ("fileType").toString(), "flac");
    // triggerClick posts its click, so the message loop has to run before the option changes.
    panel->getPolicyToggle (1).triggerClick();
    qltest::runMessageLoopFor (20);
    EXPECT_EQ (options.getProperty ("active").toString(), "l");

    options.setProperty ("fileType", "mp3", nullptr);
    auto other = dialog();
    EXPECT_EQ (other->getFileTypeBox().getText(), "Broadcast Wave");   // the first when none matches
}
}
