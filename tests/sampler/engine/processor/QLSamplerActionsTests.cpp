/*
 * Drives a whole sampler processor the way a host, a page and a saved state do, and checks on
 * which thread changes are carried out. Controllers enter on the audio thread and lead to posted
 * messages, so a test has to call deliverPostedMessages before it sees their effect. Parameter
 * changes go the other way: the message thread pushes records into the processor's control queue,
 * which processBlock or drainControlQueue empties on the audio thread, or applies them directly
 * while no blocks run. The later tests look at two processors side by side, the editor, and the
 * trees and containers that slots are saved to.
 */
#include "SamplerProcessorTestSupport.h"

#include "sampler/engine/processor/QLSamplerPageEditor.h"
#include "sampler/pages/window/QLSamplerMainPage.h"

#include "sampler.pb.h"

using namespace qlsamplerprocessortest;

namespace
{
// Inherits SamplerFixture as protected, because a TEST_F body becomes a class derived from this
// one and reaches processor, sounds and the other members by inheritance.
class SamplerActionsTest : public ::testing::Test, protected SamplerFixture
{
protected:
    // Plays the part of an audio block with one controller at sample 0. By its return the
    // resulting action has been posted at most, not carried out.
    void controller (int channel, int number, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 0);
        onAudioThread ([&] { processor->handleIncomingMidi (midi); });
    }

    int depth (int slot) const  { return (int) processor->getSlot (slot)->getHolder().loadHistoryDepth.getValue(); }
};

TEST_F (SamplerActionsTest, ControllersBecomeMessageThreadActionsForTheSlotTheyAddress)
{
    // Value 127 counts as a press and 126 does not. Channel 3 stands for slot 2, one below the
    // channel number.
    controller (3, 108, 126);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (depth (2), 0);

    controller (3, 108, 127);
    EXPECT_EQ (depth (2), 0);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (depth (2), 1);

    // Channel 1 addresses the current slot.
    processor->currentSlot = 4;
    // A juce::Value notifies its listeners asynchronously, so the index the processor keeps
    // follows the assignment a little later.
    ASSERT_TRUE (qltest::waitUntil ([&] { return processor->getCurrentSlotIndex() == 4; }));
    processor->getSlot (4)->getHolder().loadHistoryDepth = 3;
    std::vector<int> pressed104, pressed105;
    bool onMessageThread = true;
    processor->controller104Signal.connect ([&] (int d)
    {
        pressed104.push_back (d);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    processor->controller105Signal.connect ([&] (int d) { pressed105.push_back (d); });

    // Both signals carry the load history depth of the addressed slot: 3 for slot 4 through
    // channel 1, and 0 for slot 1 through channel 2. Controller 104 is expected once, so the press
    // on channel 9 goes nowhere.
    controller (1, 104, 127);
    controller (2, 105, 127);
    controller (9, 104, 127);   // slot 8 does not exist
    EXPECT_TRUE (pressed104.empty());
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (pressed104, std::vector<int> { 3 });
    EXPECT_EQ (pressed105, std::vector<int> { 0 });
    EXPECT_TRUE (onMessageThread);
}

TEST_F (SamplerActionsTest, TheLoadControllerIsTestedFirstAndTakesItsNumberFromThePreferences)
{
    std::vector<int> loads;
    processor->loadControllerSignal.connect ([&] (int d) { loads.push_back (d); });

    // The load names the addressed slot (channel 1: the current one), whatever its history.
    processor->getSlot (0)->getHolder().loadHistoryDepth = 5;
    controller (1, 109, 127);
    controller (4, 109, 127);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (loads, (std::vector<int> { 0, 3 }));
    loads.clear();
    // Back to zero so that the last check can show that 108 no longer counts as a history step.
    processor->getSlot (0)->getHolder().loadHistoryDepth = 0;

    // Giving the load the number 108 puts it in conflict with the history step. The load wins, so
    // one signal goes out, the depth stays 0, and 100 is still no press.
    app->ferritePrefs.getOrCreateChildWithName ("controllers", nullptr).setProperty ("loadcc", 108, nullptr);
    controller (1, 108, 127);
    controller (1, 108, 100);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (loads, std::vector<int> { 0 });
    EXPECT_EQ (depth (0), 0);
}

TEST_F (SamplerActionsTest, ControllerSteps108ThenTheLoadControllerLoadFromTheSlotsHistory)
{
    std::vector<int> loads;
    processor->loadControllerSignal.connect ([&] (int slot) { loads.push_back (slot); });

    // The slot's history, newest first: "c.wav" (the sound it holds), "b.wav", "a.wav".
    auto& slot = *processor->getSlot (0);
    // Added oldest first, because a new entry goes to the front; c.wav ends up at index 0.
    for (auto* name : { "a.wav", "b.wav", "c.wav" })
    {
        auto request = makeRequest();
        request.sourcePath = sounds.child (name).getFullPathName();
        juce::ValueTree item ("item");
        item.setProperty ("name", name, nullptr);
        item.appendChild (request.toSoundTree(), nullptr);
        slot.addToLoadHistory (item);
    }

    // No step taken: the program's current sound, as before.
    controller (1, 109, 127);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (loads, std::vector<int> { 0 });
    EXPECT_EQ (numConversions(), 0);

    // Two steps back: "a.wav" is loaded again and leaves its place; the steps start again.
    controller (1, 108, 127);
    controller (1, 108, 127);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // Depth 2 points at index 2, which is a.wav, with c.wav at 0 and b.wav at 1.
    EXPECT_EQ (depth (0), 2);
    controller (1, 109, 127);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_TRUE (qltest::waitUntil ([&] { return numConversions() == 1; }));
    EXPECT_EQ (lastPath(), sounds.child ("a.wav").getFullPathName());
    // A load from the history does not raise the signal, so the count stays at the one from the
    // first press.
    EXPECT_EQ (loads.size(), 1u);
    EXPECT_EQ (depth (0), 0);
    ASSERT_EQ (slot.getHolder().loadHistory.getNumChildren(), 2);
    EXPECT_EQ (slot.getHolder().loadHistory.getChild (1)["name"].toString(), "b.wav");

    // Steps past the oldest sound kept load the oldest.
    for (int i = 0; i < 6; ++i)
        controller (1, 108, 127);
    // Six steps overshoot the two entries left, so the load has to settle on the last index, 1,
    // which is b.wav.
    controller (1, 109, 127);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_TRUE (qltest::waitUntil ([&] { return numConversions() == 2; }));
    EXPECT_EQ (lastPath(), sounds.child ("b.wav").getFullPathName());
    EXPECT_EQ (loads.size(), 1u);

    // Steps into a history that holds only the sound itself: the current sound again.
    controller (1, 108, 127);
    controller (1, 109, 127);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // b.wav has left the history as well, so one step finds no older entry and the press falls
    // back to the signal.
    EXPECT_EQ (loads, (std::vector<int> { 0, 0 }));
    EXPECT_EQ (depth (0), 0);
    EXPECT_EQ (numConversions(), 2);
}

TEST_F (SamplerActionsTest, ASoloRecordSetsTheCurrentSlotOnTheMessageThread)
{
    // Starts out false, so finding it true proves both that the value changed and that the
    // callback ran on the message thread.
    bool changedOnMessageThread = false;
    struct Listener : juce::Value::Listener
    {
        explicit Listener (bool& flag) : flag (flag) {}
        void valueChanged (juce::Value&) override  { flag = juce::MessageManager::getInstance()->isThisTheMessageThread(); }
        bool& flag;
    } listener (changedOnMessageThread);
    processor->currentSlot.addListener (&listener);

    // Pushed as the page does, drained as a block does.
    auto& queue = *processor->getControlQueue();
    // The record carries slot 5, the hash of the parameter id rather than the id itself, and the
    // value 1.
    ASSERT_TRUE (queue.push ({ 5, juce::String ("layer_solo").hashCode(), 1.0f, 1 }));
    onAudioThread ([&] { processor->drainControlQueue(); });
    // The drain runs on the audio thread and must not change the juce::Value there, so the current
    // slot stays as it is until the message thread gets its turn.
    EXPECT_EQ ((int) processor->currentSlot.getValue(), 0);

    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) processor->currentSlot.getValue() == 5
                                                  && processor->getCurrentSlotIndex() == 5; }));
    EXPECT_TRUE (changedOnMessageThread);
    EXPECT_EQ ((double) processor->getSlot (5)->getHolder().audioTree["layer_solo"], 1.0);
    EXPECT_EQ ((double) processor->getSlot (4)->getHolder().audioTree["layer_solo"], 0.0);
    // The listener lives on this stack frame and juce::Value keeps a plain pointer to it, so it
    // has to go before the test returns.
    processor->currentSlot.removeListener (&listener);
}

TEST_F (SamplerActionsTest, WithoutBlocksEveryChangeReachesTheSlotAtOnceAndWithBlocksTheNextBlock)
{
    // Prepared, as a restore leaves it, but no device calls it: nothing would drain the queue,
    // so the message thread applies each change as it makes it and never meets a full queue.
    qltest::LogCapture log;
    processor->prepareToPlay (48000.0, 512);
    auto& holder = processor->getSlot (2)->getHolder();
    for (int i = 0; i < 2100; ++i)
        holder.setParameter ("layer_start", (float) i / 4096.0f, false, false);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 0) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 0);
    EXPECT_NEAR (holder.getParameterValue ("layer_start"), 2099.0f / 4096.0f, 1.0e-6);
    // The engine's value is there already, while the tree follows through a posted message.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_NEAR ((double) holder.effectTree["layer_start"], 2099.0 / 4096.0, 1.0e-6) << "the tree a save writes";

    // Blocks run: a change waits for the next one.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto block = [&]
    {
        buffer.clear();
        onAudioThread ([&] { processor->processBlock (buffer, midi); });
    };
    // After this first block the queue counts as being drained, so from here on a change stays
    // pending.
    block();
    holder.setParameter ("layer_start", 0.25f, false, false);
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 1);
    EXPECT_NEAR (holder.getParameterValue ("layer_start"), 2099.0f / 4096.0f, 1.0e-6);
    block();
    EXPECT_FLOAT_EQ (holder.getParameterValue ("layer_start"), 0.25f);

    // Released (the device went, or another source plays): at once again.
    processor->releaseResources();
    holder.setParameter ("layer_start", 0.5f, false, false);
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 0);
    EXPECT_FLOAT_EQ (holder.getParameterValue ("layer_start"), 0.5f);
}

TEST_F (SamplerActionsTest, MoreRoutingEditsThanTheQueueHoldsNeverHoldTheMessageThreadAndAllReachTheTable)
{
    auto& holder = processor->getSlot (2)->getHolder();
    auto* handler = holder.getModulationHandler();
    // Fifty more than the queue's capacity, so the edits would block or be lost if they depended
    // on free room in the queue alone.
    const int many = QLModulationHandler::queueCapacity + 50;
    auto addRoutings = [&] (int cc)
    {
        for (int i = 0; i < many; ++i)
        {
            juce::ValueTree routing ("mod");
            routing.setProperty ("cc", cc, nullptr);
            routing.setProperty ("dest", "layer_pan", nullptr);
            holder.modSettings.appendChild (routing, nullptr);
        }
    };
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto blocksUntilApplied = [&]
    {
        // A poll runs one block, because the blocks take in the pending updates and waiting alone
        // would not bring the number down.
        return qltest::waitUntil ([&]
        {
            buffer.clear();
            onAudioThread ([&] { processor->processBlock (buffer, midi); });
            return handler->getNumPendingUpdates() == 0;
        });
    };
    auto routingsOf = [&] (int cc)
    {
        size_t count = 0;
        // The table is read on the audio thread, the one that fills it, so reading and filling
        // cannot overlap. Asking count first makes a missing controller number read as 0 instead
        // of being dereferenced.
        onAudioThread ([&]
        {
            auto& table = holder.getModulationTable();
            count = table.count (cc) > 0 ? table[cc]->routings.size() : 0;
        });
        return count;
    };

    // Prepared, as a restore leaves it, while no device calls it: the edits return at once and
    // wait for the blocks, which take them all in.
    processor->prepareToPlay (48000.0, 512);
    addRoutings (130);
    EXPECT_GT (handler->getNumPendingUpdates(), 0);
    ASSERT_TRUE (blocksUntilApplied());
    EXPECT_EQ (routingsOf (130), (size_t) many);

    // The layer's modulation off while blocks run: its routings are taken in all the same.
    holder.modSettings.setProperty ("active", false, nullptr);
    addRoutings (131);
    ASSERT_TRUE (blocksUntilApplied());
    // Modulation is switched back on after the blocks have run, so the count below shows what was
    // taken in while it was off.
    holder.modSettings.setProperty ("active", true, nullptr);
    EXPECT_EQ (routingsOf (131), (size_t) many);
}

TEST_F (SamplerActionsTest, TheRecordingHookAndAShowLayerActionAfterThePageClosed)
{
    auto callbacks = app->temp.getChildWithName ("fe88callbacks");
    ASSERT_TRUE (callbacks.isValid());
    const auto hook = callbacks["addrecording"];
    ASSERT_TRUE (hook.isMethod());

    // NativeFunctionArgs refers to the object and the arguments without copying them, so both have
    // to outlive the call.
    const juce::var none;
    EXPECT_TRUE (hook.getNativeFunction() (juce::var::NativeFunctionArgs (none, nullptr, 0)).isVoid());
    EXPECT_EQ (processor->getNumRecordings(), 0);

    const juce::var path (sounds.child ("take1.wav").getFullPathName());
    ASSERT_TRUE (qltest::writeSineWav (sounds.child ("take1.wav"), 48));
    hook.getNativeFunction() (juce::var::NativeFunctionArgs (none, &path, 1));
    ASSERT_EQ (processor->getNumRecordings(), 1);
    EXPECT_EQ (processor->getRecordingsTree().getChild (0)["file_path"].toString(), path.toString());

    page = processor->createSamplerPage();
    // Clearing a slot posts an action that shows its layer. The page is gone by the time the
    // action is delivered, so the action has to cope with finding none.
    processor->clearSlot (1);
    page.reset();
    ASSERT_TRUE (qltest::deliverPostedMessages());

    page = processor->createSamplerPage();
    processor->clearSlot (6);
    // Layer 8 is past the last of the eight, so this second action must leave layer 6 showing.
    processor->clearSlot (8);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (shownPage().getShownLayer(), 6);
}

TEST_F (SamplerActionsTest, TheTargetControllerMovesTheTargetedParameterOnTheMessageThread)
{
    processor->setTargetController (30);
    auto& targeted = processor->getSlot (2)->getHolder();
    auto& current = processor->getSlot (0)->getHolder();
    const float startAt = targeted.getParameterValue ("layer_start");
    const float currentAt = current.getParameterValue ("layer_start");
    // Two hops: the message thread turns the controller into a parameter change, then the drain
    // brings any queued change to the slot on the audio thread.
    const auto settle = [&]
    {
        ASSERT_TRUE (qltest::deliverPostedMessages());
        onAudioThread ([&] { processor->drainControlQueue(); });
    };

    // No target: the number is like any other controller and goes on to the slots.
    controller (1, 30, 32);
    // Events counted here are the ones passed on to the slots; a controller taken by the target is
    // held back and leaves a count of 0.
    EXPECT_EQ (processor->getSlotMidi().getNumEvents(), 1);
    settle();
    EXPECT_EQ (targeted.getParameterValue ("layer_start"), startAt);

    processor->setControlTarget (2, "layer_start");
    controller (1, 31, 32);   // another number
    EXPECT_EQ (processor->getSlotMidi().getNumEvents(), 1);
    settle();
    EXPECT_EQ (targeted.getParameterValue ("layer_start"), startAt);

    // The channel does not matter: the target names its slot.
    controller (1, 30, 32);
    EXPECT_EQ (processor->getSlotMidi().getNumEvents(), 0);
    EXPECT_EQ (targeted.getParameterValue ("layer_start"), startAt) << "moved on the message thread, not in the block";
    settle();
    // The controller's 0 to 127 spreads over the parameter's 0 to 1, so 32 gives about 0.252.
    EXPECT_NEAR (targeted.getParameterValue ("layer_start"), 32.0f / 127.0f, 1.0e-6);
    EXPECT_EQ (current.getParameterValue ("layer_start"), currentAt);

    // A target whose slot is gone, or cleared, moves nothing.
    processor->setControlTarget (12, "layer_start");
    controller (1, 30, 127);
    settle();
    processor->setControlTarget (2, {});
    controller (1, 30, 127);
    settle();
    // A 127 that got through would have set 1.0.
    EXPECT_NEAR (targeted.getParameterValue ("layer_start"), 32.0f / 127.0f, 1.0e-6);
}
}

namespace
{
TEST_F (SamplerActionsTest, EachProcessorDrainsOnlyTheRecordsOfItsOwnSlotsAndPanels)
{
    auto other = std::make_unique<QLSamplerAudioProcessor>();
    ASSERT_NE (other->getControlQueue(), processor->getControlQueue());
    // Both play: their records wait for their own blocks.
    for (auto* engine : { processor.get(), other.get() })
        engine->getControlQueue()->setConsumerRunning (true);
    const auto before = other->getSlot (2)->getHolder().getParameterValue ("layer_start");

    processor->getSlot (2)->getHolder().setParameter ("layer_start", 0.25f, false, false);
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 1);
    EXPECT_EQ (other->getControlQueue()->getNumPending(), 0);

    onAudioThread ([&] { other->drainControlQueue(); });
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 1) << "the other processor leaves it";
    EXPECT_FLOAT_EQ (other->getSlot (2)->getHolder().getParameterValue ("layer_start"), before);

    onAudioThread ([&] { processor->drainControlQueue(); });
    EXPECT_FLOAT_EQ (processor->getSlot (2)->getHolder().getParameterValue ("layer_start"), 0.25f);
    EXPECT_FLOAT_EQ (other->getSlot (2)->getHolder().getParameterValue ("layer_start"), before);

    // A restore makes new slots; they push to the same processor's queue.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // Restoring may push records of its own, so the queue is emptied to let the next change be
    // counted alone.
    processor->getControlQueue()->clear();
    processor->getSlot (1)->getHolder().setParameter ("layer_start", 0.5f, false, false);
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 1);
    EXPECT_EQ (other->getControlQueue()->getNumPending(), 0);

    other.reset();
    qltest::deliverPostedMessages();
}
}

namespace
{
TEST_F (SamplerActionsTest, TheEditorIsThePageAndThereIsNoneWithoutAPageMaker)
{
    ASSERT_TRUE (processor->hasEditor());
    // createEditor hands over ownership without registering the editor as active, whereas
    // createEditorIfNeeded further down does both.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* wrapped = dynamic_cast<QLSamplerPageEditor*> (editor.get());
    ASSERT_NE (wrapped, nullptr);
    auto* made = dynamic_cast<qltest::RecordingSamplerPage*> (&wrapped->getPage());
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getNumLayerComponents(), 8);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 620);
    EXPECT_EQ (processor->getOpenPage(), made);
    editor->setSize (1000, 700);
    EXPECT_EQ (made->getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));

    // A host's own way in: the processor holds it as its active editor until it goes.
    editor.reset();
    EXPECT_EQ (processor->getOpenPage(), nullptr);
    auto* active = processor->createEditorIfNeeded();
    ASSERT_NE (active, nullptr);
    EXPECT_EQ (processor->getActiveEditor(), active);
    // The caller owns the editor, and deleting it has to take it off the processor, or a dangling
    // pointer would stay active.
    delete active;
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    qltest::deliverPostedMessages();

    QLSamplerMainPage::setMaker (nullptr);
    EXPECT_FALSE (processor->hasEditor());
    EXPECT_EQ (processor->createEditor(), nullptr);
    // The maker is static and outlives this test, so it is put back for the tests that follow.
    qltest::RecordingSamplerPage::install();
}

TEST_F (SamplerActionsTest, TheSlotsSavedFormsAreTheProcessors)
{
    auto addSound = [this] (int slot, const juce::String& name)
    {
        auto attributes = std::make_shared<playerAttributes>();
        attributes->sourcePath = "/sounds/" + name;
        attributes->metadata = boost::make_shared<QLCFDictionary>();
        attributes->metadata->setString (name, "Filename");
        processor->getSlot (slot)->addSound (attributes, std::make_shared<juce::AudioBuffer<float>> (2, 480), 48000, {}, -1, slot + 1, true);
    };
    addSound (0, "first.wav");
    addSound (5, "sixth.wav");

    // One regions tree per slot with a sound, in slot order.
    const auto items = processor->createItemsTree();
    EXPECT_TRUE (items.hasType ("items"));
    EXPECT_EQ (items.getNumChildren(), 2);

    SamplerContainer container;
    ASSERT_TRUE (processor->writeFirstSlotToContainer (container));
    EXPECT_EQ (container.sound_list_size(), 1);

    // The current slot's "synth" tree goes out and comes back into another current slot.
    {
        // The role lasts for this one change and ends with the block, before the message thread's
        // work is delivered.
        const QLSamplerAudioRole role;
        processor->getSlot (5)->getHolder().setParameter ("reverb_size", 0.3f, false, true);
    }
    // Lets the change reach the tree that saving reads from.
    qltest::deliverPostedMessages();
    processor->currentSlot = 5;
    juce::ValueTree parent ("parent");
    processor->writeCurrentSlotToTree (parent);
    ASSERT_TRUE (parent.getChildWithName ("synth").isValid());
    // A ValueTree is a shared reference, so the sounds are removed from a copy and the written
    // tree stays whole. Without them the restore brings back the settings and no sound.
    auto synthTree = parent.getChildWithName ("synth").createCopy();
    synthTree.removeChild (synthTree.getChildWithName ("sounds"), nullptr);
    processor->currentSlot = 2;
    processor->restoreCurrentSlotFromTree (synthTree);
    onAudioThread ([&] { processor->drainControlQueue(); });
    EXPECT_FLOAT_EQ (processor->getSlot (2)->getHolder().getParameterValue ("reverb_size"), 0.3f);

    // Without a current slot nothing is written; without slots no container.
    processor->currentSlot = 20;
    juce::ValueTree none ("none");
    processor->writeCurrentSlotToTree (none);
    EXPECT_EQ (none.getNumChildren(), 0);

    processor->setPresetName ("/presets/kit.fe88");
    processor->setPresetUuid ("0123");
    processor->clearPreset();
    EXPECT_TRUE (processor->getPresetName().isEmpty());
    EXPECT_FALSE (processor->getPreset().has_uuid());

    processor->removeAllSlots();
    SamplerContainer empty;
    EXPECT_FALSE (processor->writeFirstSlotToContainer (empty));
    EXPECT_EQ (processor->createItemsTree().getNumChildren(), 0);
}
}
