/*
 * Drives a whole sampler processor block by block, with no audio device, and checks what comes
 * out: audio, MIDI, meters, parameter values and change messages. Tests reach a slot's state by
 * two routes, either writing straight into its parameter holder or pushing records on the control
 * queue, which take effect when the queue is drained. Work that the processor posts to the message
 * thread becomes visible once the test delivers or waits for those messages, so the order of
 * block, delivery and check matters. Slots count from 0 while MIDI channels count from 1, so a
 * note on channel 2 plays slot 1.
 */
#include "SamplerProcessorTestSupport.h"

#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/sound/QLSamplerSound.h"

#include "sampler.pb.h"

#include <cmath>

using namespace qlsamplerprocessortest;

namespace
{
// Both channels hold the same steady value, so a block that plays this sound has a level above
// zero wherever it is measured.
QLSharedAudio constantAudio (int frames, float value = 0.25f)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio->getWritePointer (c), value, frames);
    return audio;
}

/** The processor prepared at 48 kHz for 512-sample stereo blocks, driven directly. */
class SamplerBlockTest : public ::testing::Test, protected SamplerFixture
{
protected:
    // The fixture base has already built the processor when this body runs. A test that needs
    // another block size calls prepareToPlay again.
    SamplerBlockTest()  { processor->prepareToPlay (48000.0, 512); }

    /** One block on this thread (in the audio role, as the device's would be). */
    juce::MidiBuffer block (const juce::MidiBuffer& in = {}, juce::AudioBuffer<float>* audio = nullptr)
    {
        // A new JUCE buffer holds undefined samples, so the fallback is cleared. A test passes its
        // own buffer when it wants to look at the output.
        juce::AudioBuffer<float> local (2, 512);
        local.clear();
        auto& buffer = audio != nullptr ? *audio : local;
        // processBlock changes its MIDI buffer in place. Working on a copy keeps the caller's
        // input intact and lets the result be returned.
        juce::MidiBuffer midi (in);
        processor->processBlock (buffer, midi);
        return midi;
    }

    static juce::MidiBuffer one (const juce::MidiMessage& m, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, position);
        return midi;
    }

    // Dereferences without a check, and getSlot returns null past the last slot, so i must be an
    // existing index.
    QLSynthesiser& slot (int i)  { return *processor->getSlot (i); }

    // Writes at once, past the control queue. The role object must live until setParameter
    // returns, because it marks this thread as the audio thread for the length of the scope.
    void setNow (int s, const char* id, float normalised)
    {
        const QLSamplerAudioRole role;
        slot (s).getHolder().setParameter (id, normalised, true, true);
    }

    // Queues a record that names its parameter by the hash of the id; nothing changes until a
    // drain or a block. A failed ASSERT_TRUE leaves only this helper, so the calling test is
    // marked as failed but runs on.
    void push (int s, const char* id, float value)
    {
        ASSERT_TRUE (processor->getControlQueue()->push ({ s, juce::String (id).hashCode(), value, 1 }));
    }

    // Applies the queued records without rendering a block, so a test sees the effect of the
    // records alone.
    void drain()  { onAudioThread ([&] { processor->drainControlQueue(); }); }

    float value (int s, const char* id)  { return slot (s).getHolder().getParameterValue (id); }

    // The default of 48000 frames is one second at the prepared rate, about 93 blocks, so the
    // sound does not run out within a test of a few blocks.
    void giveSound (int s, int frames = 48000)
    {
        slot (s).addSound (std::make_shared<playerAttributes> (makeRequest()), constantAudio (frames), 48000, {}, -1, s + 1, true);
        // The reset of the sound's controls crosses the queue; the next block takes it.
        block();
    }

    // Links a modulation source number to a parameter over the full range 0 to 1. A ValueTree is a
    // handle to shared data, so properties set later on the returned tree also change the routing
    // inside modSettings.
    juce::ValueTree addRouting (int s, int source, const juce::String& dest)
    {
        juce::ValueTree routing ("routing");
        routing.setProperty ("cc", source, nullptr);
        routing.setProperty ("dest", dest, nullptr);
        routing.setProperty ("min", 0.0, nullptr);
        routing.setProperty ("max", 1.0, nullptr);
        slot (s).getHolder().modSettings.appendChild (routing, nullptr);
        return routing;
    }
};

//==============================================================================
TEST_F (SamplerBlockTest, ANewProcessorAndItsSlots)
{
    SamplerFixture fresh;
    auto& p = *fresh.processor;
    EXPECT_EQ (p.getNumSlots(), 8);
    EXPECT_EQ (p.getName(), "Quillon Ferrite");
    EXPECT_EQ (p.getMasterGain(), 1.0f);

    // The gain is 4096 to the power of the volume, divided by 64. Volume 0 gives 1/64, volume 0.5
    // gives 64/64 = 1, and volume 1 gives 4096/64 = 64.
    struct Case { double volume; float gain; };
    for (const auto& c : { Case { 0.0, 1.0f / 64.0f }, Case { 0.5, 1.0f }, Case { 1.0, 64.0f } })
    {
        p.masterVolume = c.volume;
        // The gain follows the volume value through a posted message, so reading it before
        // delivery could still show the previous case.
        ASSERT_TRUE (qltest::deliverPostedMessages());
        EXPECT_FLOAT_EQ (p.getMasterGain(), c.gain) << c.volume;
    }

    // With eight slots the valid indices are 0 to 7. Index 8 is the first bad one, and each call
    // must answer it with a neutral result or an error text.
    EXPECT_EQ (p.getSlot (8), nullptr);
    EXPECT_EQ (p.saveSlotSound (8, 0, juce::File()), "slot out of range");
    EXPECT_EQ (p.getSlotSoundHash (8, 0), "");
    EXPECT_EQ (p.getLayerParameter ("layer_gain", 8), 0.0f);

    // Removing slot 2 moves the later slots down by one without rebuilding them: the object that
    // was slot 3 is now found at index 2. The count is right at once, while the copy in the
    // modulation settings is checked after message delivery.
    auto* third = p.getSlot (3);
    p.removeSlot (2);
    EXPECT_EQ (p.getNumSlots(), 7);
    EXPECT_EQ (p.getSlot (2), third);
    EXPECT_EQ ((int) p.slotCount.getValue(), 7);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ ((int) p.getSlot (0)->getHolder().modSettings["slotcount"], 7);
    // Seven slots remain, so index 7 no longer exists and the call must change nothing.
    p.removeSlot (7);
    EXPECT_EQ (p.getNumSlots(), 7);

    // A sample rate of zero must not be taken over, since times are worked out from the rate.
    p.prepareToPlay (0.0, 512);
    EXPECT_EQ ((double) p.sampleRateValue.getValue(), 48000.0);
}

TEST_F (SamplerBlockTest, OnlyStereoOutWithAtMostStereoInIsSupported)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; bool withInput; Set out; bool supported; };
    const Case cases[] = { { Set::stereo(), true, Set::mono(), false },
                           { Set::discreteChannels (4), true, Set::stereo(), false },
                           { Set::stereo(), true, Set::stereo(), true },
                           { Set::disabled(), false, Set::stereo(), true } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A missing input is expressed by adding no input bus at all. The disabled set in that
        // case only supplies the size 0 for the failure text.
        if (c.withInput)
            layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.supported)
            << c.in.size() << " in, " << c.out.size() << " out";
    }
}

TEST_F (SamplerBlockTest, WithoutSlotsABlockLeavesAudioAndMidiAsTheyCame)
{
    processor->removeAllSlots();
    processor->prepareToPlay (48000.0, 512);
    // The channels get different values so that swapped, mixed or cleared channels would show. The
    // comparisons are exact because the samples must not be processed at all.
    juce::AudioBuffer<float> audio (2, 512);
    juce::FloatVectorOperations::fill (audio.getWritePointer (0), 0.3f, 512);
    juce::FloatVectorOperations::fill (audio.getWritePointer (1), -0.2f, 512);
    const auto midi = block (one (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 7), &audio);
    EXPECT_EQ (audio.getSample (0, 511), 0.3f);
    EXPECT_EQ (audio.getSample (1, 0), -0.2f);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ ((*midi.begin()).samplePosition, 7);
}

TEST_F (SamplerBlockTest, NotesAndTheFixedControllers)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 90), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 40);
    midi.addEvent (juce::MidiMessage::controllerEvent (12, 7, 100), 41);
    for (int cc : { 20, 104, 105, 108, 109 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 10), 50);
    onAudioThread ([&] { processor->handleIncomingMidi (midi); });

    // The note came on channel 2. It does not count as held on the main input, yet it still
    // reaches the slots' MIDI below.
    EXPECT_TRUE (processor->heldNotesMain.isZero());
    // Controllers are stored as positive numbers and notes as negative ones, so one list can check
    // kind, number and order together.
    std::vector<std::pair<int, int>> passed;   // (position, controller or -note)
    for (const auto m : processor->getSlotMidi())
        passed.emplace_back (m.samplePosition, m.getMessage().isController() ? m.getMessage().getControllerNumber()
                                                                            : -m.getMessage().getNoteNumber());
    // One of the two controller 7 messages comes through, moved to position 0 and so ahead of the
    // note at 3. The five other controllers leave no entry.
    EXPECT_EQ (passed, (std::vector<std::pair<int, int>> { { 0, 7 }, { 3, -61 } }));

    // Controller 7 on channel 3 feeds source 7 of the slots that take the main input.
    addRouting (2, 7, "layer_gain");
    block (one (juce::MidiMessage::controllerEvent (3, 7, 127)));
    EXPECT_NEAR (value (2, "layer_gain"), 1.0f, 1.0e-5);
}

TEST_F (SamplerBlockTest, Controller20TogglesSoloAndTheLoadControllerSignalsOnce)
{
    // Channel 3 addresses slot 2. The same value 127 is sent twice in this test, first switching
    // solo on and then off, so each press toggles and the value does not say which state is
    // wanted. An empty block runs before each check.
    block (one (juce::MidiMessage::controllerEvent (3, 20, 127)));
    block();
    EXPECT_EQ ((double) slot (2).getHolder().audioTree["layer_solo"], 1.0);
    EXPECT_FALSE (slot (0).getHolder().audible.load());
    block (one (juce::MidiMessage::controllerEvent (3, 20, 127)));
    block();
    EXPECT_EQ ((double) slot (2).getHolder().audioTree["layer_solo"], 0.0);
    EXPECT_TRUE (slot (0).getHolder().audible.load());
    // The toggles never went through the page's queue.
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 0);

    std::vector<int> loads;
    bool onMessageThread = false;
    processor->loadControllerSignal.connect ([&] (int d)
    {
        loads.push_back (d);
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    // The block runs on a second thread, as with a real device, so the test can prove that the
    // signal changes threads. Joining first makes sure that anything posted is in the queue before
    // delivery. Value 64 gives no signal and 127 gives one.
    std::thread audio ([&] { block (one (juce::MidiMessage::controllerEvent (1, 109, 64))); });
    audio.join();
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_TRUE (loads.empty());
    std::thread again ([&] { block (one (juce::MidiMessage::controllerEvent (1, 109, 127))); });
    again.join();
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // Channel 1 addresses the current slot (the solo record above made it slot 2).
    EXPECT_EQ (loads, std::vector<int> { processor->getCurrentSlotIndex() });
    EXPECT_TRUE (onMessageThread);
}

//==============================================================================
TEST_F (SamplerBlockTest, ASideChainSenderIsHeardByTheReceiversInTheSameBlock)
{
    giveSound (0);
    // Slot 0 sends and slot 7, the last of the eight, receives. The slot buffer read after the
    // block is expected to hold the received side chain in channels 2 and 3, next to the slot's
    // own pair.
    setNow (0, "layer_scsnd1", 1.0f);
    setNow (7, "layer_scrcv1", 1.0f);

    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    block (one (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127)), &audio);
    // The comparison uses the second block, in which the note already sounds from the first sample
    // on.
    block ({}, &audio);

    const auto& stems = processor->getStemsBuffer();
    const auto& last = processor->getSlotBuffer();
    ASSERT_GT (stems.getMagnitude (0, 0, 512), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; i += 37)
            EXPECT_NEAR (last.getSample (2 + c, i), stems.getSample (c, i), 1.0e-3) << c << " " << i;

    // 0.5 is no send.
    setNow (0, "layer_scsnd1", 0.5f);
    block ({}, &audio);
    EXPECT_EQ (last.getMagnitude (2, 0, 512), 0.0f);
}

TEST_F (SamplerBlockTest, StemsMasterGainAndMeters)
{
    giveSound (1);
    processor->masterVolume = 5.0 / 12.0;   // 4096^(5/12) / 64 = 0.5
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_FLOAT_EQ (processor->getMasterGain(), 0.5f);
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    block (one (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127)), &audio);
    audio.clear();
    block ({}, &audio);

    const auto& stems = processor->getStemsBuffer();
    // Each slot owns two stem channels, starting at twice its index. Slot 1 therefore sounds in
    // channels 2 and 3, while channels 0 and 1 of the idle slot 0 stay silent.
    EXPECT_EQ (stems.getMagnitude (0, 0, 512), 0.0f);
    ASSERT_GT (stems.getMagnitude (2, 0, 512), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; i += 41)
            EXPECT_FLOAT_EQ (audio.getSample (c, i), 0.5f * stems.getSample (2 + c, i)) << c << " " << i;

    // The meter follows the peak of the block just rendered. Channels other than 0 and 1 must read
    // as zero.
    EXPECT_NEAR (processor->getMasterLevel (0), audio.getMagnitude (0, 0, 512), 0.01f);
    EXPECT_GT (processor->getMasterLevel (1), 0.0f);
    EXPECT_EQ (processor->getMasterClip (0), 0.0f);
    EXPECT_EQ (processor->getMasterLevel (2), 0.0f);
    EXPECT_EQ (processor->getMasterClip (-1), 0.0f);
}

TEST_F (SamplerBlockTest, AMode2RetriggerReplaysTheHeldNotesWithTheirVelocities)
{
    giveSound (0);
    for (int i = 1; i < processor->getNumSlots(); ++i)
        setNow (i, "layer_midi", 1.0f);   // the others take the secondary input only
    // Modes are whole numbers, while setNow expects a value from 0 to 1, hence the conversion.
    setNow (0, "layer_retrigger", samplerParameterToNormalised ("layer_retrigger", 1.0f));
    setNow (0, "layer_retrigger", samplerParameterToNormalised ("layer_retrigger", 2.0f));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70), 100);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 200);
    block (midi);

    EXPECT_EQ (processor->getRetriggerMode (0), 2);
    std::vector<std::tuple<int, int, int>> replayed;
    for (const auto m : processor->getRetriggerMidi())
        replayed.emplace_back (m.samplePosition, m.getMessage().getNoteNumber(), m.getMessage().getVelocity());
    // The replay starts at sample 0 and puts the notes one sample apart. Note 60 comes first
    // although it was played second, and each note keeps its own velocity.
    EXPECT_EQ (replayed, (std::vector<std::tuple<int, int, int>> { { 0, 60, 90 }, { 1, 64, 70 } }));

    std::vector<int> rendered;
    for (const auto m : slot (0).getFilteredMidi())
        rendered.push_back (m.samplePosition);
    // The slot renders the replayed notes at 0 and 1, so the incoming ones at 100 and 200 must not
    // sound as well.
    EXPECT_EQ (rendered, (std::vector<int> { 0, 1 }));
}

TEST_F (SamplerBlockTest, AMidiRecordingIsAFormat1FileAt960TicksWithItsTempo)
{
    EXPECT_EQ (processor->stopMidiRecording(), nullptr);
    EXPECT_DOUBLE_EQ (QLSamplerAudioProcessor::ticksSince (1000.0, 1523.0), 1000.0);

    processor->startMidiRecording();
    block (one (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)));
    block (one (juce::MidiMessage::noteOff (1, 60)));
    auto bytes = processor->stopMidiRecording();
    ASSERT_NE (bytes, nullptr);

    const auto* data = static_cast<const juce::uint8*> (bytes->getData());
    // The header of a MIDI file takes 14 bytes, so this check must come before the single bytes
    // are read. Numbers are stored high byte first: 960 is 3 * 256 + 192.
    ASSERT_GT (bytes->getSize(), 14u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) data, 4), "MThd");
    EXPECT_EQ (data[9], 1);                        // format 1
    EXPECT_EQ ((data[12] << 8) | data[13], 960);   // ticks per quarter note

    juce::MemoryInputStream in (*bytes, false);
    juce::MidiFile file;
    // The false keeps JUCE from adding note-offs of its own, so the events counted below are the
    // recorded ones: a tempo, a note-on and a note-off.
    ASSERT_TRUE (file.readFrom (in, false));
    ASSERT_EQ (file.getNumTracks(), 1);
    const auto& track = *file.getTrack (0);
    ASSERT_GE (track.getNumEvents(), 3);
    EXPECT_TRUE (track.getEventPointer (0)->message.isTempoMetaEvent());
    EXPECT_EQ (track.getEventPointer (0)->message.getTimeStamp(), 0.0);
    // Half a second per quarter note is 120 beats per minute.
    EXPECT_NEAR (track.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5, 1.0e-9);
}

//==============================================================================
TEST_F (SamplerBlockTest, TheDrainKeepsRangesInOrder)
{
    // The low note is asked to go to 0.4, above the high note at 0.3, and stops at the high note.
    // The records are applied in the order pushed, so the limit is already in place.
    push (1, "layer_highnote", 0.3f);
    push (1, "layer_lownote", 0.4f);
    drain();
    EXPECT_EQ (value (1, "layer_lownote"), value (1, "layer_highnote"));
    EXPECT_NEAR (value (1, "layer_lownote"), 0.3f, 0.01f);

    push (1, "layer_lownote", 0.2f);
    push (1, "layer_highnote", 0.5f);
    // The root note must stay inside the range too: 0.9 is pulled down to the high note at 0.5.
    push (1, "layer_rootnote", 0.9f);
    drain();
    EXPECT_EQ (value (1, "layer_rootnote"), value (1, "layer_highnote"));

    push (1, "layer_stopoffset", 0.6f);
    // The start may not pass the stop, so 0.7 becomes 0.6.
    push (1, "layer_startoffset", 0.7f);
    drain();
    EXPECT_FLOAT_EQ (value (1, "layer_startoffset"), 0.6f);

    // A record for a slot that does not exist is ignored.
    push (9, "layer_lownote", 0.1f);
    drain();
}

TEST_F (SamplerBlockTest, EachReverseRecordMirrorsThePlayRangeAndReversesTheSoundOnceMore)
{
    // Samples count from 0 to 7, so the first sample tells the direction: 0 is forward and 7 is
    // reversed.
    auto ramp = std::make_shared<juce::AudioBuffer<float>> (1, 8);
    for (int i = 0; i < 8; ++i)
        ramp->setSample (0, i, (float) i);
    slot (3).addSound (std::make_shared<playerAttributes> (makeRequest()), ramp, 48000, {}, -1, 4, false);
    push (3, "layer_startoffset", 0.2f);
    push (3, "layer_stopoffset", 0.9f);
    drain();

    push (3, "layer_reverse", 1.0f);
    drain();
    // Mirroring swaps the ends and subtracts them from 1: the start becomes 1 - 0.9 = 0.1 and the
    // stop 1 - 0.2 = 0.8.
    EXPECT_NEAR (value (3, "layer_startoffset"), 0.1f, 1.0e-6);
    EXPECT_NEAR (value (3, "layer_stopoffset"), 0.8f, 1.0e-6);
    EXPECT_EQ (slot (3).getSamplerSound (0)->getAudioBuffer()->getSample (0, 0), 7.0f);

    // The record's value does not matter, only its arrival. Two records in one drain mirror to 0.2
    // and 0.9 and back again, so the state before them returns.
    push (3, "layer_reverse", 0.0f);
    push (3, "layer_reverse", 0.0f);
    drain();
    EXPECT_NEAR (value (3, "layer_startoffset"), 0.1f, 1.0e-6);
    EXPECT_NEAR (value (3, "layer_stopoffset"), 0.8f, 1.0e-6);
    EXPECT_EQ (slot (3).getSamplerSound (0)->getAudioBuffer()->getSample (0, 0), 7.0f);
}

TEST_F (SamplerBlockTest, SoloAndMute)
{
    push (2, "layer_solo", 1.0f);
    drain();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (slot (i).getHolder().audible.load(), i == 2) << i;
        EXPECT_EQ ((double) slot (i).getHolder().audioTree["layer_solo"], i == 2 ? 1.0 : 0.0) << i;
    }
    // The drain changes audibility at once, but the current slot changes later, so it still reads
    // 0 here and has to be waited for.
    EXPECT_EQ ((int) processor->currentSlot.getValue(), 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) processor->currentSlot.getValue() == 2; }));

    // Slot 5 was not the soloed one. Switching solo off for one slot clears it for all of them and
    // makes every slot audible again.
    push (5, "layer_solo", 0.0f);
    drain();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (slot (i).getHolder().audible.load()) << i;
        EXPECT_EQ ((double) slot (i).getHolder().audioTree["layer_solo"], 0.0) << i;
    }

    // Muting needs a value above one half: 0.6 mutes and exactly 0.5 does not.
    push (4, "layer_mute", 0.6f);
    drain();
    EXPECT_TRUE (slot (4).getHolder().muted.load());
    push (4, "layer_mute", 0.5f);
    drain();
    EXPECT_FALSE (slot (4).getHolder().muted.load());
}

//==============================================================================
TEST_F (SamplerBlockTest, TheJoystickDrivesARackControllerAndTheMasterFader)
{
    addRouting (2, 163, "layer_rackctl_3");
    setNow (2, "layer_joyx", 1.0f);

    juce::MidiBuffer out;
    // Forty blocks last about 0.43 seconds, which gives the modulated value time to arrive. Each
    // pass overwrites the result, so the check sees only the last block, which must still carry
    // the controller on channel 3 for slot 2.
    for (int i = 0; i < 40; ++i)
        out = block();
    std::vector<std::tuple<int, int, int>> sent;
    for (const auto m : out)
        sent.emplace_back (m.getMessage().getChannel(), m.getMessage().getControllerNumber(), m.getMessage().getControllerValue());
    EXPECT_EQ (sent, (std::vector<std::tuple<int, int, int>> { { 3, 3, 127 } }));

    addRouting (1, 163, "masterfade_vol");
    setNow (1, "layer_joyx", 1.0f);
    for (int i = 0; i < 40; ++i)
        block();
    EXPECT_NEAR ((double) slot (1).getHolder().audioTree["masterfade_vol"], std::exp (-0.3), 1.0e-4);
}

TEST_F (SamplerBlockTest, RetriggersReArmTheRandomParameters)
{
    auto& working = slot (0).getHolder().audioTree;
    // The note ends in a block of its own, so each call of this lambda starts a new trigger.
    auto noteOn = [&] { block (one (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100))); block (one (juce::MidiMessage::noteOff (1, 60))); };

    auto routing = addRouting (0, 140, "");
    routing.setProperty ("amount", 0.25, nullptr);
    noteOn();
    EXPECT_DOUBLE_EQ ((double) working["layer_rndstart"], 0.25);
    // A routing that is switched off must write 0 at the next trigger. Leaving the old 0.25 in
    // place would keep the start random.
    routing.setProperty ("on", 0.0, nullptr);
    noteOn();
    EXPECT_DOUBLE_EQ ((double) working["layer_rndstart"], 0.0);

    // With modulation off, a retrigger zeroes what is set.
    slot (0).getHolder().modSettings.setProperty ("active", false, nullptr);
    working.setProperty ("layer_rndpan", 0.7, nullptr);
    working.setProperty ("layer_rndgain", 0.3, nullptr);
    setNow (0, "layer_rndmute", 1.0f);
    noteOn();
    for (const char* id : { "layer_rndpan", "layer_rndgain", "layer_rndmute" })
        EXPECT_EQ ((double) working[id], 0.0) << id;
}

TEST_F (SamplerBlockTest, TheReleaseSourceWritesOnlyOnChange)
{
    giveSound (0, 4800);
    auto routing = addRouting (0, 139, "layer_scrub");
    // Inverted, this source gives 1 while the note is held and 0 once it is released.
    routing.setProperty ("invert", true, nullptr);
    auto& working = slot (0).getHolder().audioTree;

    block (one (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    block();
    EXPECT_EQ ((double) working["layer_scrub"], 1.0);

    int writes = 0;
    struct Counter : juce::ValueTree::Listener
    {
        explicit Counter (int& n) : n (n) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override  { if (p.toString() == "layer_scrub") ++n; }
        int& n;
    } counter (writes);
    working.addListener (&counter);
    // Nothing changes while the note stays held, so no notification may come. The release then
    // brings exactly one, and the block after it none.
    block();
    EXPECT_EQ (writes, 0);

    block (one (juce::MidiMessage::noteOff (1, 60)));
    block();
    EXPECT_EQ ((double) working["layer_scrub"], 0.0);
    EXPECT_EQ (writes, 1);
    block();
    EXPECT_EQ (writes, 1);
    // The tree keeps a plain pointer to the listener and outlives this test body, so the listener
    // must be removed before it is destroyed.
    working.removeListener (&counter);
}

TEST_F (SamplerBlockTest, ALoopingTimelineStandsWhereItsNoteTimeSays)
{
    auto& holder = slot (0).getHolder();
    auto* timeline = holder.findTimedEnvelope ("tsetimelinea");
    ASSERT_NE (timeline, nullptr);
    timeline->pending.post (std::make_shared<QLEnvelope> (0.0, 1.0));
    timeline->off = false;
    timeline->loop = true;
    timeline->duration = 2.0f;

    // Blocks of 500 make the time exact: 144 * 500 = 72000 samples, or 1.5 seconds. With 512 no
    // whole number of blocks would land there.
    processor->prepareToPlay (48000.0, 500);
    juce::MidiBuffer held;
    held.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    onAudioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 500);
        // The table maps every note to itself, so the slot plays note 60 as it was sent.
        juce::uint8 identity[128];
        for (int i = 0; i < 128; ++i)
            identity[i] = (juce::uint8) i;
        // The slot is rendered directly and only the first pass carries the note-on. With no
        // note-off the note time keeps running, and a single modulation update at the end reads
        // it.
        for (int i = 0; i < 144; ++i)
            slot (0).renderBlock (buffer, i == 0 ? held : juce::MidiBuffer(), nullptr, identity);
        juce::MidiBuffer out;
        processor->updateSlotModulation (0, 500, out, false);
    });
    EXPECT_EQ (slot (0).getSamplesSinceTrigger(), 72000.0);
    // 1.5 seconds into a loop of 2 seconds is 1.5 / 2 = 0.75.
    EXPECT_NEAR (slot (0).timelineAPosition.load(), 0.75f, 1.0e-5);
}
//==============================================================================
TEST_F (SamplerBlockTest, AFullSecondaryQueueDropsTheNewMessageAndBadNoteBytesNameNoNote)
{
    // The capture must exist before the pushes, since the dropped message is reported while they
    // run.
    qltest::LogCapture log;
    // The queue of 100 places holds 99 pending messages.
    for (int n = 0; n < 100; ++n)
        processor->pushSecondaryMidi (juce::MidiMessage::noteOn (1, n, (juce::uint8) 90));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    block();
    // Notes 0 to 98 fitted and are held after the block. Note 99 was the hundredth message and was
    // dropped, which shows that the older messages are kept.
    EXPECT_EQ (processor->heldNotesSecondary.countNumberOfSetBits(), 99);
    EXPECT_TRUE (processor->heldNotesSecondary[98]);
    EXPECT_FALSE (processor->heldNotesSecondary[99]);

    // A note-on whose note byte is 200, above the MIDI limit of 127. It must not set a bit in the
    // held notes, where the highest bit is -1 when none is set.
    const juce::uint8 bad[] = { 0x90, 0xc8, 0x40 };
    block (one (juce::MidiMessage (bad, 3)));
    EXPECT_TRUE (processor->heldNotesMain.isZero());
    EXPECT_EQ (processor->heldNotesMain.getHighestBit(), -1);
}

TEST_F (SamplerBlockTest, ASlotRestoreWithTheWindowClosedTouchesNoPage)
{
    SamplerContainer container;
    processor->restoreSlotFromContainer (container, 2);
    // Slot 9 does not exist, so this restore must do nothing, while the one before it counts for
    // slot 2.
    processor->restoreSlotFromContainer (container, 9);
    EXPECT_EQ (slot (2).getNumRestores(), 1);

    page = processor->createSamplerPage();
    EXPECT_EQ (shownPage().getNumLayerComponents(), 8);
    // With a page open, a restore also makes the restored slot the shown layer and refreshes it
    // once.
    processor->restoreSlotFromContainer (container, 4);
    EXPECT_EQ (shownPage().getShownLayer(), 4);
    EXPECT_EQ (shownPage().getNumSlotRefreshes(), 1);
}

TEST_F (SamplerBlockTest, ALoadThatCompletesAfterItsSlotWentChangesNoSlot)
{
    // The loader's completion, on a thread of its own, for the last slot.
    std::thread loaderThread ([&]
    {
        processor->handleLoadedSound (std::make_shared<playerAttributes> (makeRequest()), constantAudio (480), 48000, {}, false, 7, 0);
    });
    // Joining before the removal fixes the order under test: the load completes for slot 7, the
    // slot goes, and only then are the posted messages delivered. The sound must not land in one
    // of the seven slots that remain.
    loaderThread.join();
    processor->removeSlot (7);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (processor->anySlotHasSound());
    EXPECT_EQ (processor->getNumSlots(), 7);
}
}
