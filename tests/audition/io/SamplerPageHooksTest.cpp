/*
 * Calls the hooks of the sampler's editor page by hand and checks where the requests come out at a
 * QLAudioPlayer. File and recall hooks end in the player's two callbacks, which the fixture
 * records in vectors; the parameter hook changes the engine's control target; sustain and
 * on-screen keys end in the MIDI collector of the player's output. The null device takes nothing
 * from that collector, so a test can empty it, act, and read back exactly what its own calls
 * queued. The last test swaps the process-wide sampler side, and has to put it back before it
 * builds its second player.
 */
#include "QLRecordingSamplerPage.h"
#include "QLTestSupport.h"

#include "../engine/AuditionTestSupport.h"
#include "audition/output/AbstractAudioPlayerDelegate.h"
#include "audition/player/QLAudioPlayer.h"
#include "audition/player/QLSamplerSide.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/midi/QLMidiDevices.h"
#include "sampler/audition/QLSamplerAuditionSide.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace
{
/** A player over the manual null device (no block drains the sampler's MIDI collector) with the
    recording page as the engine's editor and recorders on the controller callbacks. */
struct PageHooksFixture
{
    PageHooksFixture()
    {
        // The player is a member, so it is already built when this body runs. The first
        // getSamplerEditor() call comes later, from page(), and finds the recording page
        // installed.
        qltest::RecordingSamplerPage::install();
        player.stringListCallback = [this] (const juce::StringArray& paths) { lists.push_back (paths); };
        player.dictionaryCallback = [this] (boost::shared_ptr<QLCFDictionary> record) { records.push_back (record); };
    }

    // Gives null both when the player has no editor and when the editor is of another type, so
    // tests assert on it before use.
    QLSamplerMainPage* page()  { return dynamic_cast<QLSamplerMainPage*> (player.getSamplerEditor()); }

    /** What the sampler's MIDI input holds now, emptying it. */
    std::vector<juce::MidiMessage> takeQueued()
    {
        std::vector<juce::MidiMessage> messages;
        // A player without an output, or an output without a processor player, counts as an empty
        // queue rather than an error.
        auto* processorPlayer = player.getOutput() != nullptr ? player.getOutput()->getProcessorPlayer() : nullptr;
        if (processorPlayer == nullptr)
            return messages;
        juce::MidiBuffer block;
        // Removing a block is what empties the collector, so a second call straight after returns
        // nothing. The messages keep their order; their sample positions within the 4096 are
        // dropped.
        processorPlayer->getMidiMessageCollector().removeNextBlockOfMessages (block, 4096);
        for (const auto metadata : block)
            messages.push_back (metadata.getMessage());
        return messages;
    }

    // Order matters here: members are built downwards and destroyed upwards. The environment and
    // the installed MIDI devices are thus in place before the player exists and stay until it is
    // gone.
    auditiontest::AuditionEnvironment environment { "Null Manual" };
    QLRecordingMidiDevices devices { juce::StringArray() };
    QLScopedMidiDevices installed { devices };
    QLAudioPlayer player;
    std::vector<juce::StringArray> lists;
    std::vector<boost::shared_ptr<QLCFDictionary>> records;
};
} // namespace

TEST (SamplerPageHooks, ThePagesFileAndRecallHooksReachTheControllerCallbacksAndTheTargetTheEngine)
{
    PageHooksFixture fixture;
    auto* page = fixture.page();
    ASSERT_NE (page, nullptr);
    // The steps below call straight through these hooks, so one that is unset has to stop the test
    // here.
    ASSERT_TRUE (page->scanFilesHook && page->openTransferredFile && page->recallSettingsHook
                 && page->sustainHook && page->targetParameterHook && page->fileCallback);

    page->scanFilesHook (juce::StringArray ("/rec/one.wav", "/rec/two.wav"));
    page->openTransferredFile (juce::File ("/rec/take 3.wav"));
    page->handOverRecording (juce::File ("/rec/slot 2.wav"));
    // Three requests by three routes make three lists. This is an assertion because the lines
    // below index the vector.
    ASSERT_EQ (fixture.lists.size(), 3u);
    EXPECT_EQ (fixture.lists[0], juce::StringArray ("/rec/one.wav", "/rec/two.wav"));
    EXPECT_EQ (fixture.lists[1], juce::StringArray ("/rec/take 3.wav")) << "a file goes as a one-path list";
    EXPECT_EQ (fixture.lists[2], juce::StringArray ("/rec/slot 2.wav")) << "a slot recording likewise";

    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("take 3.wav", "Filename");
    page->recallSettingsHook (record);
    ASSERT_EQ (fixture.records.size(), 1u);
    // Comparing shared pointers compares addresses: the callback has to get the same record, not
    // an equal copy.
    EXPECT_EQ (fixture.records[0], record);

    auto& sampler = fixture.player.getSampler();
    EXPECT_TRUE (sampler.getControlTarget().second.isEmpty());
    page->targetParameterHook (2, "layer_gain");
    EXPECT_EQ (sampler.getControlTarget(), std::make_pair (2, juce::String ("layer_gain")));

    // Later requests give the same page; the hooks are not installed twice.
    EXPECT_EQ (fixture.page(), page);
    page->openTransferredFile (juce::File ("/rec/take 4.wav"));
    // Three lists came before, so one more request makes four. Hooks installed a second time by
    // the repeated page() call would show up as a larger count.
    EXPECT_EQ (fixture.lists.size(), 4u);
}

TEST (SamplerPageHooks, SustainAndTheOnScreenKeysReachTheSamplersMidiInput)
{
    PageHooksFixture fixture;
    auto* page = fixture.page();
    ASSERT_NE (page, nullptr);
    // Throws away whatever setting up the page may have queued, so that the counts below cover
    // just the calls made here.
    fixture.takeQueued();

    page->sustainHook (true);
    page->sustainHook (false);
    const auto sustain = fixture.takeQueued();
    ASSERT_EQ (sustain.size(), 2u);
    // Index 0 is the press, value 127, and index 1 the release, value 0. Controller 64 is the MIDI
    // sustain pedal.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (sustain[(size_t) i].isController());
        EXPECT_EQ (sustain[(size_t) i].getChannel(), 1);
        EXPECT_EQ (sustain[(size_t) i].getControllerNumber(), 64);
        EXPECT_EQ (sustain[(size_t) i].getControllerValue(), i == 0 ? 127 : 0);
    }

    // Playing the page's keyboard state directly stands for a mouse press on the drawn keys; it
    // needs no window.
    page->getKeyboardState().noteOn (1, 60, 0.5f);
    page->getKeyboardState().noteOff (1, 60, 0.0f);
    const auto keys = fixture.takeQueued();
    ASSERT_EQ (keys.size(), 2u);
    EXPECT_TRUE (keys[0].isNoteOn());
    EXPECT_EQ (keys[0].getNoteNumber(), 60);
    EXPECT_TRUE (keys[1].isNoteOff());
}

// The sampler's side is the sampler library's: a player made while none is installed has no page
// and takes no MIDI, and everything else of it works.
TEST (SamplerPageHooks, APlayerWithoutTheSamplersSideHasNoPageAndPlaysOn)
{
    qltest::RecordingSamplerPage::install();
    auditiontest::AuditionEnvironment environment { "Null Manual" };
    QLRecordingMidiDevices devices { juce::StringArray ("USB Keys") };
    QLScopedMidiDevices installed { devices };

    // Has to come before the player is built, since it is a player made with no side installed
    // that is under test.
    QLSamplerSide::install (nullptr);
    {
        QLAudioPlayer player;
        EXPECT_EQ (player.getSamplerSide(), nullptr);
        EXPECT_EQ (player.getSamplerEditor(), nullptr);
        player.samplerEditorVisibilityChanged (true);
        // The page was reported visible just above, yet with no sampler side no input was opened,
        // so the send finds no receiver and returns false.
        EXPECT_FALSE (devices.send ("USB Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));   // nothing opened it
        player.setSamplerWindowShown (true);
        EXPECT_EQ (player.getOutput()->getProcessorPlayer()->getCurrentProcessor(), &player.getSamplerWrapper());
        player.setSamplerWindowShown (false);
    }
    // The side is shared by the whole process. The block above holds only EXPECT checks, so a
    // failed one still gets here and later tests find the side installed again.
    QLSamplerAuditionSide::install();

    QLAudioPlayer player;
    ASSERT_NE (player.getSamplerSide(), nullptr);
    EXPECT_NE (player.getSamplerEditor(), nullptr);
    // The same send as above now returns true.
    EXPECT_TRUE (devices.send ("USB Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
}
