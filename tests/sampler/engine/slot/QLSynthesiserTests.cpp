/*
 * Drives a sampler slot through its public calls and checks voices, filtered MIDI, timeline
 * counters, panning, sounds and parameter side effects. Parameters come in by two routes: setNow()
 * changes the working copy and the chain at once, while setOnTree() writes the effect tree, whose
 * follow-up changes to other parameters arrive as control queue records. Those records take effect
 * when drainInto() hands them to the holder, so a test that checks them has to drain first. MIDI
 * goes through render(), one 512-sample block per call, and the slot keeps voices and counters
 * from one block to the next.
 */
#include "SlotTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/engine/sound/QLSamplerSound.h"

#include <boost/make_shared.hpp>

using namespace qlslottest;

namespace
{
QLSharedAudio constantAudio (int channels, int frames, float value = 0.25f)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (audio->getWritePointer (c), value, frames);
    return audio;
}

// Builds the least a sound needs here: a path and a metadata dictionary holding the file name.
// Nothing is read from disk, so the path need not exist. The metadata pointer is a boost one
// inside a std one, and the two kinds cannot be mixed.
QLSharedAttributes record (const juce::String& name)
{
    auto attributes = std::make_shared<playerAttributes>();
    attributes->sourcePath = "/sounds/" + name + ".wav";
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setString (name, "Filename");
    return attributes;
}

/** A slot prepared at 48 kHz with 512-sample blocks, rendered on the calling thread. */
class SlotTest : public ::testing::Test
{
protected:
    SlotTest()
    {
        // The queue is one instance for the whole process, so records left by an earlier test
        // would otherwise show up in this one.
        QLSamplerControlQueue::getInstance().clear();
        for (int i = 0; i < 128; ++i)
            identity[i] = (juce::uint8) i;
        slot.prepareToPlay (48000.0, 512);
    }

    // The body runs before the members are destroyed, so messages that are still posted get
    // delivered while the slot exists.
    ~SlotTest() override
    {
        QLSamplerControlQueue::getInstance().clear();
        qltest::deliverPostedMessages();
    }

    /** Sets a parameter as the audio side does (the working copy and the chain at once). */
    void setNow (const char* id, float normalised)
    {
        // The role must be in place before the parameter call, because this runs on the test's own
        // thread and not on an audio thread.
        const QLSamplerAudioRole role;
        slot.getHolder().setParameter (id, normalised, true, true);
    }

    // Numbers go in normalised, from 0 to 1, which is why tests convert real values with
    // samplerParameterToNormalised(). The argument is a var because envelope curves are written as
    // XML text.
    void setOnTree (const char* id, const juce::var& value)  { slot.getHolder().effectTree.setProperty (id, value, nullptr); }

    // Renders one block and returns the MIDI that the slot let through; the audio itself is
    // dropped. The curve is a 128-entry table indexed by the incoming velocity. Without one the
    // identity table is used, so velocity 100 stays 100.
    juce::MidiBuffer render (const juce::MidiBuffer& midi = {}, const juce::uint8* curve = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        const QLSamplerAudioRole role;
        slot.renderBlock (buffer, midi, nullptr, curve != nullptr ? curve : identity);
        return slot.getFilteredMidi();
    }

    // Makes a buffer with one event, where position is the sample offset inside the block. A
    // note-off ignores the velocity argument and carries velocity 0.
    static juce::MidiBuffer note (bool on, int n = 60, int velocity = 100, int position = 10)
    {
        juce::MidiBuffer midi;
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, n, (juce::uint8) velocity) : juce::MidiMessage::noteOff (1, n), position);
        return midi;
    }

    // Unpacks the buffer into a list that can be indexed, in buffer order. Each timestamp is the
    // sample offset in the block, so tests can compare it with the position given to note().
    static std::vector<juce::MidiMessage> events (const juce::MidiBuffer& midi)
    {
        std::vector<juce::MidiMessage> list;
        for (const auto m : midi)
        {
            auto message = m.getMessage();
            message.setTimeStamp (m.samplePosition);
            list.push_back (message);
        }
        return list;
    }

    // The empty note range makes the sound answer every key, and the final true replaces the
    // sounds already in the slot; passing false there adds to them. The default length is one
    // second at 48 kHz.
    QLSamplerSound* addWholeSound (int frames = 48000)
    {
        return slot.addSound (record ("whole"), constantAudio (2, frames), 48000, {}, -1, 1, true);
    }

    QLSynthesiser slot { 0 };
    juce::uint8 identity[128] {};
};

TEST_F (SlotTest, TheVoicePoolFollowsTheWorkingCopyOnly)
{
    EXPECT_EQ (slot.getSynth().getNumVoices(), 48);

    struct Case { float value; int voices; };
    // The parameter counts from zero, so 47 means 48 voices and the lowest value still leaves one
    // voice. The last case also puts the pool back to 48 for the check after the loop.
    for (const auto& c : { Case { 1.0f, 64 }, Case { 0.0f, 1 }, Case { samplerParameterToNormalised ("layer_voices", 47.0f), 48 } })
    {
        setNow ("layer_voices", c.value);
        EXPECT_EQ (slot.getSynth().getNumVoices(), c.voices) << c.value;
    }

    // The parameter tree alone changes nothing.
    setOnTree ("layer_voices", 0.0);
    // Had the tree write reached the pool, the value 0.0 would have cut it to one voice.
    EXPECT_EQ (slot.getSynth().getNumVoices(), 48);
}

TEST_F (SlotTest, AVelocityEntryOfZeroTurnsTheNoteOnIntoANoteOff)
{
    // Entry 100 of this table is 0, so the note-on with velocity 100 becomes velocity 0, which
    // MIDI treats as a release.
    juce::uint8 silent[128] {};
    auto filtered = events (render (note (true, 60, 100), silent));
    ASSERT_EQ (filtered.size(), 1u);
    EXPECT_TRUE (filtered[0].isNoteOff());
    // Treated as a release: nothing sounds, so the block ends in the tail.
    EXPECT_EQ (slot.getTimelineState(), 2);

    // The opposite extreme: the table lifts velocity 30 to 127, which shows that the output
    // carries the table's value and not the played one.
    juce::uint8 full[128];
    std::fill (std::begin (full), std::end (full), (juce::uint8) 127);
    filtered = events (render (note (true, 62, 30), full));
    ASSERT_EQ (filtered.size(), 1u);
    EXPECT_EQ (filtered[0].getVelocity(), 127);
}

// In this mode key-down is swallowed and key-up starts the sound. The test runs the same key press
// twice, before and after a sound is added, because the result of the key-up depends on that.
TEST_F (SlotTest, TheReleaseTriggerPlaysOnKeyUpOnlyWithASound)
{
    setOnTree ("layer_reltrigger", 1.0);
    ASSERT_TRUE (slot.getHolder().isReleaseTrigger());

    // Without a sound the key-up passes as a velocity-0 note-off and starts nothing.
    EXPECT_TRUE (render (note (true)).isEmpty());
    EXPECT_EQ (slot.getTimelineState(), 2);
    auto filtered = events (render (note (false)));
    ASSERT_EQ (filtered.size(), 1u);
    EXPECT_TRUE (filtered[0].isNoteOff());
    EXPECT_EQ (filtered[0].getVelocity(), 0);

    addWholeSound();
    EXPECT_TRUE (render (note (true)).isEmpty());
    filtered = events (render (note (false, 60, 100, 33)));
    // One key-up turns into a note-on at full velocity followed by a note-off, both at sample 33.
    // The order matters, since a note-off placed first would have no new note to end. The voice is
    // still active when the block finishes.
    ASSERT_EQ (filtered.size(), 2u);
    EXPECT_TRUE (filtered[0].isNoteOn());
    EXPECT_EQ (filtered[0].getVelocity(), 127);
    EXPECT_TRUE (filtered[1].isNoteOff());
    EXPECT_EQ (filtered[0].getTimeStamp(), 33.0);
    EXPECT_EQ (filtered[1].getTimeStamp(), 33.0);
    EXPECT_TRUE (slot.isAnyVoiceActive());
}

TEST_F (SlotTest, TheNoteTimelineCountsWhileHeldAndResetsHalfASecondAfterTheLastVoice)
{
    addWholeSound (256);
    render (note (true));
    render();
    // Two blocks of 512 give 1024. Counting covers the whole first block, although the note-on
    // sits at sample 10. The release counter stays at 0 while the key is held.
    EXPECT_EQ (slot.getSamplesSinceTrigger(), 1024.0);
    EXPECT_EQ (slot.getSamplesSinceRelease(), 0.0);

    render (note (false));
    // The voice plays out its 256 samples; then the tail counts 24000 samples of silence.
    int blocks = 0;
    // A trigger counter of 0 signals that the timeline has reset. The block count goes back to 0
    // while a voice still sounds in the tail, so what remains at the end is the number of silent
    // blocks.
    while (slot.getSamplesSinceTrigger() != 0.0 && blocks < 200)
    {
        render();
        ++blocks;
        if (slot.getTimelineState() == 2 && slot.isAnyVoiceActive())
            blocks = 0;
    }
    EXPECT_EQ (slot.getSamplesSinceTrigger(), 0.0);
    EXPECT_EQ (slot.getSamplesSinceRelease(), 0.0);
    // 24000 / 512 rounded up, counted from the first silent block in the tail.
    EXPECT_GE (blocks, 47);
    EXPECT_LE (blocks, 48);
}

// takePendingRetrigger() returns the waiting mode and clears it, so a second call gives 0, meaning
// nothing is waiting. The slot still remembers the last mode after the hand-over, which is why
// sending the same one again is not reported.
TEST_F (SlotTest, ARetriggerModeIsHandedOverOnce)
{
    EXPECT_EQ (slot.takePendingRetrigger(), 0);
    setNow ("layer_retrigger", samplerParameterToNormalised ("layer_retrigger", 1.0f));
    EXPECT_EQ (slot.takePendingRetrigger(), 1);
    EXPECT_EQ (slot.takePendingRetrigger(), 0);

    // A second 1, and a value that maps to 0, are ignored.
    setNow ("layer_retrigger", samplerParameterToNormalised ("layer_retrigger", 1.0f));
    setNow ("layer_retrigger", 0.0f);
    EXPECT_EQ (slot.takePendingRetrigger(), 0);

    // After preparation the pending mode is 2: a change to 2 is no change.
    slot.prepareToPlay (48000.0, 512);
    setNow ("layer_retrigger", 1.0f);
    EXPECT_EQ (slot.takePendingRetrigger(), 0);
}

TEST_F (SlotTest, WithThePannerOffOnlyTheSharedChannelsAreAdded)
{
    ASSERT_LE (slot.getHolder().getRawParameterValue ("layer_spanon"), 0.5f);
    juce::AudioBuffer<float> slotAudio (2, 64), output (8, 64);
    slotAudio.clear();
    slotAudio.applyGain (0.0f);
    // The channels get 0.5 and 1.5, while the output starts with 1.0 in channel 0 and silence
    // elsewhere. Adding gives 1.5 in both shared channels; overwriting would leave 0.5 in channel
    // 0. These values are exact in binary, so plain equality works.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (slotAudio.getWritePointer (c), 0.5f + (float) c, 64);
    output.clear();
    juce::FloatVectorOperations::fill (output.getWritePointer (0), 1.0f, 64);

    slot.applyPanner (slotAudio, output);
    EXPECT_EQ (output.getSample (0, 63), 1.5f);
    EXPECT_EQ (output.getSample (1, 0), 1.5f);
    for (int c = 2; c < 8; ++c)
        EXPECT_EQ (output.getMagnitude (c, 0, 64), 0.0f) << c;
}

//==============================================================================
TEST_F (SlotTest, TheDopplerEnvelopeExcludesTheOthersThroughTheQueue)
{
    setOnTree ("tsedoppler_on", 1.0);
    // Draining also applies the records to the holder, and it empties the queue, so the second
    // drain below sees just what the amp switch caused.
    auto records = drainInto (slot.getHolder());
    std::vector<int> keys;
    for (const auto& r : records)
    {
        keys.push_back (r.idHash);
        EXPECT_EQ (r.value, 0.0f);
    }
    EXPECT_EQ (keys, (std::vector<int> { hashOf ("tseamp_on"), hashOf ("tsepitch_on"), hashOf ("tselpf_on"), hashOf ("tsehpf_on") }));
    EXPECT_FALSE (slot.getHolder().findTimedEnvelope ("tsedoppler")->off);

    setOnTree ("tseamp_on", 1.0);
    records = drainInto (slot.getHolder());
    // The exclusion is not symmetrical: doppler turns off the four others, while amp turns off
    // doppler alone.
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].idHash, hashOf ("tsedoppler_on"));
}

TEST_F (SlotTest, HalfwaySwitchesAndCurves)
{
    auto& holder = slot.getHolder();
    // Exactly 0.5 counts as on for the amp envelope but as off for a timed envelope, so the two
    // comparisons must not be merged. The pan envelope is first forced on, so that the check
    // proves the write turned it off.
    setOnTree ("ampenv_on", 0.5);
    EXPECT_FALSE (holder.ampEnvOff);
    holder.findTimedEnvelope ("tsepan")->off = false;
    setOnTree ("tsepan_on", 0.5);
    EXPECT_TRUE (holder.findTimedEnvelope ("tsepan")->off);

    // Text that does not parse leaves no pending curve. A valid one waits as pending until
    // commitPendingEnvelopes() installs it, expanded from two points to a table of 100000 values.
    setOnTree ("ampenvelope", "not xml at all");
    EXPECT_FALSE (holder.pendingCurves[QLLayerParameterHolder::sampleAmpCurve].hasPending());

    setOnTree ("ampenvelope", "<envelopes><envpoint x=\"0\" y=\"0\" ts=\"0\"/><envpoint x=\"1\" y=\"1\" ts=\"0\"/></envelopes>");
    ASSERT_TRUE (holder.pendingCurves[QLLayerParameterHolder::sampleAmpCurve].hasPending());
    holder.commitPendingEnvelopes();
    ASSERT_NE (holder.curves[QLLayerParameterHolder::sampleAmpCurve], nullptr);
    EXPECT_EQ (holder.curves[QLLayerParameterHolder::sampleAmpCurve]->getNumValues(), 100000);
}

TEST_F (SlotTest, PerSoundSettingsReachOnlyTheCurrentSound)
{
    for (int i = 0; i < 3; ++i)
        slot.addSound (record ("s" + juce::String (i)), constantAudio (1, 100), 48000, {}, -1, 1, false);
    ASSERT_EQ (slot.getNumSounds(), 3);

    // Index 5 is past the three sounds, so there is no current sound and the loop start written
    // next must not land on any of them.
    setOnTree ("layer_currentnote", samplerParameterToNormalised ("layer_currentnote", 5.0f));
    EXPECT_EQ (slot.getCurrentSound(), nullptr);
    setOnTree ("layer_loopstart", 0.4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (slot.getSamplerSound (i)->getLoopStart(), 0.0f) << i;

    setOnTree ("layer_currentnote", samplerParameterToNormalised ("layer_currentnote", 1.0f));
    const float three = samplerParameterToNormalised ("layer_looptype", 3.0f);
    setOnTree ("layer_looptype", three);
    EXPECT_EQ (slot.getSamplerSound (1)->getLoopType(), 3);
    EXPECT_EQ (slot.getSamplerSound (0)->getLoopType(), 0);

    // Sets the tree to 0 and then the sound to 3 behind its back, so the two disagree. The sync
    // must copy from the sound to the tree, in normalised form.
    setOnTree ("layer_looptype", 0.0);
    slot.getSamplerSound (1)->setLoopType (3);
    slot.syncParametersFromCurrentSound();
    EXPECT_FLOAT_EQ ((float) slot.getHolder().effectTree["layer_looptype"], three);
}

//==============================================================================
TEST_F (SlotTest, AWholeSoundAnswersTheNotesItWasGiven)
{
    auto* all = addWholeSound();
    ASSERT_NE (all, nullptr);
    for (int n : { 0, 60, 127 })
        EXPECT_TRUE (all->appliesToNote (n)) << n;
    EXPECT_EQ (all->getMidiRootNote(), 60);

    // Keyed by parameter hash, so if a parameter was queued more than once the last value counts.
    std::map<int, float> values;
    for (const auto& r : drainInto (slot.getHolder()))
        values[r.idHash] = r.value;
    EXPECT_EQ (values[hashOf ("layer_lownote")], 0.0f);
    EXPECT_EQ (values[hashOf ("layer_highnote")], 1.0f);
    EXPECT_EQ (values[hashOf ("layer_rootnote")], samplerParameterToNormalised ("layer_rootnote", 60.0f));
    EXPECT_EQ (values[hashOf ("layer_hassound")], 1.0f);

    juce::BigInteger range;
    // 13 notes from 36 cover 36 to 48. With a range given, the root is its lowest note instead of
    // 60.
    range.setRange (36, 13, true);
    auto* ranged = slot.addSound (record ("ranged"), constantAudio (1, 10), 48000, range, -1, 1, true);
    EXPECT_EQ (ranged->getMidiRootNote(), 36);
    EXPECT_FALSE (ranged->appliesToNote (35));
    EXPECT_TRUE (ranged->appliesToNote (48));
    EXPECT_EQ (slot.getNumSounds(), 1);
    // Without this, values from the first sound could be mistaken for those of the second.
    values.clear();
    for (const auto& r : drainInto (slot.getHolder()))
        values[r.idHash] = r.value;
    EXPECT_EQ (values[hashOf ("layer_lownote")], samplerParameterToNormalised ("layer_lownote", 36.0f));
    EXPECT_EQ (values[hashOf ("layer_highnote")], samplerParameterToNormalised ("layer_highnote", 48.0f));
}

TEST_F (SlotTest, StoredRegionsBecomeOneSoundEachAroundMiddleC)
{
    struct Case { int count; std::vector<int> roots; };
    // Each region gets a single key, and in both cases the last one sits on 60: with three regions
    // the first is at 60 - 3 + 1 = 58.
    for (const auto& c : { Case { 2, { 59, 60 } }, Case { 3, { 58, 59, 60 } } })
    {
        auto attributes = record ("regions");
        juce::Array<juce::var> list;
        for (int i = 0; i < c.count; ++i)
        {
            // The var takes a reference to the object and deletes it with the last one, so no
            // delete is needed here.
            auto* element = new juce::DynamicObject();
            element->setProperty ("inpoint", 0.1 * i);
            element->setProperty ("outpoint", 0.1 * i + 0.05);
            list.add (juce::var (element));
        }
        attributes->metadata->setString (juce::JSON::toString (list, true), "_SamplerRegions");

        slot.addSound (attributes, constantAudio (1, 1000), 48000, {}, -1, 1, true);
        ASSERT_EQ (slot.getNumSounds(), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            auto* sound = slot.getSamplerSound (i);
            EXPECT_EQ (sound->getMidiRootNote(), c.roots[(size_t) i]);
            EXPECT_TRUE (sound->appliesToNote (c.roots[(size_t) i]));
            EXPECT_FALSE (sound->appliesToNote (c.roots[(size_t) i] + 1));
            EXPECT_FLOAT_EQ (sound->getStartOffset(), 0.1f * i);
            EXPECT_FLOAT_EQ (sound->getStopOffset(), 0.1f * i + 0.05f);
        }
        // addSound() changes the record it is given: the stored region list is used up once the
        // sounds exist.
        EXPECT_EQ (attributes->metadata->getValueType ("_SamplerRegions"), 0);
    }
}

TEST_F (SlotTest, MissingIndexesAnswerEmpty)
{
    slot.addSound (record ("a"), constantAudio (1, 100), 48000, {}, -1, 1, false);
    slot.addSound (record ("b"), constantAudio (1, 100), 48000, {}, -1, 1, false);
    // With sounds at 0 and 1 only, each getter has its own answer for a missing index: an empty
    // string, a message or null.
    EXPECT_EQ (slot.getSoundHash (5), "");
    EXPECT_NE (slot.getSoundHash (1), "");
    EXPECT_EQ (slot.saveSoundAudio (5, juce::File()), "no audio to save");
    EXPECT_EQ (slot.getSoundAudioData (5), nullptr);
    EXPECT_EQ (slot.getSoundForIndex (7), nullptr);
    EXPECT_EQ (slot.getFirstSoundAttributes()->sourcePath, "/sounds/a.wav");

    // No note has been played, yet the callback must still run once, with an invalid tree, so that
    // a listener learns there are no positions to show.
    int calls = 0;
    slot.reportVoicePositions ([&] (const juce::ValueTree& tree)
    {
        ++calls;
        EXPECT_FALSE (tree.isValid());
    });
    EXPECT_EQ (calls, 1);
}
}
