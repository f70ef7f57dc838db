/*
 * Runs the sampler page's record, pause and stems commands against a plain juce::ValueTree that
 * takes the controller's place. The page writes its settings into that tree and reacts to changes
 * made from outside, so the tests check the values, the order of the writes, and the buttons and
 * label that follow. Preferences are set before a start, because the start copies them into the
 * tree.
 */
#include "SamplerPageCommandTestSupport.h"

#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "sampler/pages/record/QLSamplerRecButton.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
/** Stands in for the controller: the names of the recorder tree's changes, in order. */
struct WriteOrder : public QLValueTreePropertyChangeListener
{
    // ValueTree calls its listeners during the write, and only for a real change: setting an equal
    // value adds no name, while removing a present property does.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override  { names.add (property.toString()); }
    juce::StringArray names;
};

struct PageRecorderFixture : public ::testing::Test, public qlsamplertest::PageCommandSupport
{
    PageRecorderFixture()
    {
        // An existing folder lets a start go ahead without the chooser. With the next two
        // preferences removed, the defaults apply: no stems, and loadrec on.
        app->ferritePrefs.setProperty ("xferPath", recordings.get().getFullPathName(), nullptr);
        app->ferritePrefs.removeProperty ("writeStems", nullptr);
        app->ferritePrefs.removeProperty ("loadrec", nullptr);
        recorder.setProperty ("enforceSR", 48000, nullptr);
        // The listener is added last, so these preparations do not show up in the recorded names.
        page->setRecorderState (recorder);
        recorder.setProperty ("pauseState", true, nullptr);
        recorder.addListener (&order);
    }
    // The listener must go before the members do: order is declared after recorder and so is
    // destroyed first.
    ~PageRecorderFixture() override  { recorder.removeListener (&order); }

    juce::String stateLabel() const  { return page->getRecordStateLabel().getText(); }

    juce::ValueTree recorder { "recorder" };
    WriteOrder order;
};

TEST_F (PageRecorderFixture, StartWritesTheSettingsBeforeRecStateAndStopClearsPause)
{
    engine->setPresetName (library.child ("kit.ferrite").getFullPathName());
    EXPECT_FALSE (page->getPauseButton().isEnabled()) << "idle";

    EXPECT_TRUE (invoke (16402));
    // The change of recState comes last, so whoever reacts to it finds the settings already in
    // place. The entry for enforceSR is its removal.
    EXPECT_EQ (order.names, juce::StringArray ({ "enforceSR", "source", "pauseState", "writeStems", "stemCount", "loadrec", "recState" }));
    EXPECT_FALSE (recorder.hasProperty ("enforceSR"));
    EXPECT_EQ (recorder["source"].toString(), "sampler");
    EXPECT_FALSE ((bool) recorder["pauseState"]) << "even though the last recording left it on";
    EXPECT_FALSE ((bool) recorder["writeStems"]);
    EXPECT_EQ ((int) recorder["stemCount"], engine->getNumSlots());
    EXPECT_TRUE ((bool) recorder["loadrec"]) << "default on";
    EXPECT_TRUE ((bool) recorder["recState"]);
    EXPECT_EQ (app->ferritePrefs["presetPath"].toString(), library.child ("kit.ferrite").getFullPathName());

    EXPECT_TRUE (page->getRecButton().getToggleState());
    EXPECT_TRUE (page->getPauseButton().isEnabled());
    EXPECT_EQ (stateLabel(), "RECORDING");

    EXPECT_TRUE (invoke (16408));
    // The label and button are read once the posted messages have run.
    qltest::deliverPostedMessages();
    EXPECT_EQ (stateLabel(), "PAUSED");
    EXPECT_TRUE (page->getPauseButton().getToggleState());

    // Without this change the stop would rewrite an equal value, and "source" would be missing
    // from the names below.
    recorder.setProperty ("source", "player", nullptr);
    order.names.clear();
    EXPECT_TRUE (page->toggleRecording()) << "a second start request stops";
    EXPECT_EQ (recorder["source"].toString(), "sampler");
    // A stop ends recState first and clears pauseState after it, the reverse of the start.
    EXPECT_EQ (order.names, juce::StringArray ({ "source", "recState", "pauseState" })) << order.names.joinIntoString (",");
    EXPECT_FALSE ((bool) recorder["recState"]);
    EXPECT_FALSE ((bool) recorder["pauseState"]);
    EXPECT_FALSE (page->getRecButton().getToggleState());
    EXPECT_FALSE (page->getPauseButton().isEnabled());
    EXPECT_FALSE (page->getPauseButton().getToggleState());
    EXPECT_TRUE (stateLabel().isEmpty());
}

TEST_F (PageRecorderFixture, AMissingFolderIsAskedForAndCancellingStartsNothing)
{
    qltest::TempFolder gone;
    const auto deleted = gone.child ("was here");
    app->ferritePrefs.setProperty ("xferPath", deleted.getFullPathName(), nullptr);
    order.names.clear();

    page->getRecButton().triggerClick();
    // triggerClick only posts the click, so the chooser is not asked until the messages run.
    qltest::deliverPostedMessages();
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Please choose a path to save the recorded files");
    EXPECT_EQ (chooser.requests()[0].mode, QLChooserRequest::Mode::openFolders);
    EXPECT_EQ (chooser.requests()[0].initialLocation, juce::File());
    EXPECT_TRUE (order.names.isEmpty()) << "the tree is untouched";
    // The folder is settled before the first write: a cancelled start has not even removed
    // enforceSR.
    EXPECT_TRUE (recorder.hasProperty ("enforceSR"));
    EXPECT_FALSE (page->getRecButton().getToggleState());

    // A chosen folder becomes the recording folder.
    chooser.setAnswer ({ recordings.get() });
    EXPECT_TRUE (page->toggleRecording());
    EXPECT_EQ (app->ferritePrefs["xferPath"].toString(), recordings.get().getFullPathName());
    EXPECT_TRUE ((bool) recorder["recState"]);

    // Without a tree nothing starts.
    page->setRecorderState ({});
    EXPECT_FALSE (page->toggleRecording());
}

TEST_F (PageRecorderFixture, StemsTurnedOnWhileRecordingChangeTheButtonOnly)
{
    EXPECT_TRUE (page->toggleRecording());
    EXPECT_FALSE (page->getRecButton().isStemsMode());
    // The command changes the button at once, but writeStems reaches the tree only with the next
    // start, checked at the end of this test.
    EXPECT_TRUE (invoke (16432));
    EXPECT_TRUE (page->getRecButton().isStemsMode());
    EXPECT_FALSE ((bool) recorder["writeStems"]) << "the running recording keeps its setting";

    // The controller ends a paused recording it cannot go on with: the page goes idle.
    page->getCommandManager().invokeDirectly (16408, false);
    qltest::deliverPostedMessages();
    // Written from outside, as the controller would. The page must then clear pauseState by itself
    // and reset both buttons and the label.
    recorder.setProperty ("recState", false, nullptr);
    qltest::deliverPostedMessages();
    EXPECT_FALSE (page->getRecButton().getToggleState());
    EXPECT_TRUE (stateLabel().isEmpty());
    EXPECT_FALSE ((bool) recorder["pauseState"]);
    EXPECT_FALSE (page->getPauseButton().getToggleState());
    EXPECT_FALSE (page->getPauseButton().isEnabled());

    app->ferritePrefs.setProperty ("loadrec", false, nullptr);
    EXPECT_TRUE (page->toggleRecording());
    EXPECT_TRUE ((bool) recorder["writeStems"]);
    EXPECT_FALSE ((bool) recorder["loadrec"]);
}
}
