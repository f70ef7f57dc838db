/*
 * Feeds a rack a constant signal of 1.0 and fills slots with processors that halve it, so one
 * output sample tells how many slots took part. The cases go on to bypass, the input switch, the
 * records that describe filled slots, the replacement of the whole rack, and MIDI-learn data held
 * per slot.
 */
#include "QLTestSupport.h"

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/services/QLVSTSource.h"

namespace
{
class QLOnesTestSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), 1.0f, info.numSamples);
    }
};

/** Halves what passes, and says so in its state. */
class QLHalvingTestPlugIn : public QLPlainAudioProcessor
{
public:
    const juce::String getName() const override  { return "half"; }
    void prepareToPlay (double, int) override  { ++prepared; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override  { buffer.applyGain (0.5f); }
    void getStateInformation (juce::MemoryBlock& data) override  { data.append ("half", 4); }
    int prepared = 0;
};

float firstSample (QLVSTSource& rack)
{
    juce::AudioBuffer<float> out (2, 32);
    out.clear();
    rack.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 32));
    // One sample of the second channel stands for the block, since the input is constant and the
    // gain is the same throughout. The buffer was cleared first, so a rack that writes nothing
    // reads as 0.
    return out.getSample (1, 7);
}
}

TEST (QLVSTSource, RunsActiveSlotsInOrderAndPassesThroughOtherwise)
{
    QLOnesTestSource input;
    QLVSTSource rack (&input);
    rack.prepareToPlay (32, 48000.0);
    EXPECT_FALSE (rack.hasActivePlugIn());
    EXPECT_EQ (firstSample (rack), 1.0f);

    QLHalvingTestPlugIn first, second;
    rack.setPlugIn (&first, 0, false);
    // Slots 0 and 23 are the two ends of the rack, and both run: 1.0 * 0.5 * 0.5 = 0.25.
    rack.setPlugIn (&second, 23, false);
    EXPECT_EQ (first.prepared, 1);   // a running rack prepares a newcomer
    EXPECT_TRUE (rack.hasActivePlugIn());
    EXPECT_EQ (firstSample (rack), 0.25f);

    rack.setBypass (0, true);
    EXPECT_EQ (firstSample (rack), 0.5f);
    rack.setBypass (23, true);
    EXPECT_FALSE (rack.hasActivePlugIn());
    rack.setPlugIn (&first, 24, false);   // an assertion, ignored

    // Both plug-ins are bypassed by now, so the input would pass at 1.0; a reading of 0 can come
    // from this switch alone.
    rack.setInputEnabled (false);
    EXPECT_EQ (firstSample (rack), 0.0f);
}

TEST (QLVSTSource, StateRecordsListTheFilledSlots)
{
    QLVSTSource rack (nullptr);
    QLHalvingTestPlugIn plugIn;
    rack.setPlugIn (&plugIn, 5, true);

    auto states = rack.copyRackState();
    ASSERT_NE (states, nullptr);
    EXPECT_EQ (states->count(), 1);
    auto slot = rack.getSlotState (5);
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getInt ("slot"), 5);
    EXPECT_EQ (slot->getString ("name"), "half");
    EXPECT_EQ (slot->getString ("bypass"), "true");
    EXPECT_EQ (rack.getSlotState (4), nullptr);
    // Slot 30 lies past the end of the rack and answers null, as the empty slot 4 does.
    EXPECT_EQ (rack.getSlotState (30), nullptr);
}

TEST (QLVSTSource, ASavedRackReplacesEverySlotAndMidiLearnIsKeptPerSlot)
{
    QLOnesTestSource input;
    QLVSTSource rack (&input);
    QLHalvingTestPlugIn a, b;
    rack.setPlugIn (&a, 0, false);

    // The empty braces set each slot to null and each bypass flag to false. Slot 0 is therefore
    // emptied, and the plug-in in slot 3 runs: 1.0 * 0.5 = 0.5.
    std::array<juce::AudioProcessor*, QLVSTSource::numSlots> saved {};
    std::array<bool, QLVSTSource::numSlots> bypass {};
    saved[3] = &b;
    rack.setRack (saved, bypass);
    EXPECT_EQ (rack.getPlugIn (0), nullptr);
    EXPECT_EQ (rack.getPlugIn (3), &b);
    EXPECT_EQ (firstSample (rack), 0.5f);

    rack.restoreMidiLearn ("cc7", 3);
    EXPECT_EQ (rack.getMidiLearn (3).toString(), "cc7");
    EXPECT_TRUE (rack.getMidiLearn (2).isVoid());
    rack.moveSlot (3, 4);   // not offered: nothing moves
    EXPECT_EQ (rack.getPlugIn (3), &b);
}
