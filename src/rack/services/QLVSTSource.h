#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <atomic>

class QLCFArray;
class QLCFDictionary;

/**
    The plug-in rack stage of the audition chain: 24 slots, each holding a plug-in (a
    juce::AudioProcessor owned by the rack controller) and a bypass flag. Each block pulls the
    input (unless the input is disabled, which gives silence so that plug-in tails ring out) and
    runs the filled, not bypassed slots in order. With no active slot it passes audio through.
    Slot changes take the stage's lock, which the audio thread holds for each block.
*/
class QLVSTSource : public juce::AudioSource
{
public:
    static constexpr int numSlots = 24;

    explicit QLVSTSource (juce::AudioSource* input);
    ~QLVSTSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setInputEnabled (bool shouldPull)  { inputEnabled = shouldPull; }
    bool isInputEnabled() const noexcept    { return inputEnabled; }

    /** A filled slot that is not bypassed. */
    bool hasActivePlugIn() const;

    /** The sum of the latencies (frames) of the filled, not bypassed slots. */
    int getTotalLatencySamples() const;

    /** Gives the main input bus of every filled slot that many channels (its outputs stay as
        they are); a plug-in that refuses the layout keeps its own. */
    void setInputChannelsAll (int numInputChannels);

    /** The plug-in is not owned; null empties the slot. Slots outside 0..23 are ignored. */
    void setPlugIn (juce::AudioProcessor* effect, int slot, bool bypass);
    void removePlugIn (int slot);
    void setBypass (int slot, bool bypass);
    bool isBypassed (int slot) const;
    juce::AudioProcessor* getPlugIn (int slot) const;

    /** Replaces all 24 slots and their bypass flags from a saved rack. */
    void setRack (const std::array<juce::AudioProcessor*, numSlots>& plugIns, const std::array<bool, numSlots>& bypass);

    /** Keeps a slot's stored MIDI-learn assignments for the plug-in hosting to apply. */
    void restoreMidiLearn (const juce::var& assignments, int slot);
    juce::var getMidiLearn (int slot) const;

    /** Moving slots is not offered by this stage: a programming error (asserted), nothing moves. */
    void moveSlot (int from, int to);

    /** The slot's state record ("slot", "name", "bypass" and the plug-in's state bytes as
        "state"); an empty pointer for an empty slot or one outside 0..23. */
    boost::shared_ptr<QLCFDictionary> getSlotState (int slot) const;

    /** The state records of the filled slots, in slot order. */
    boost::shared_ptr<QLCFArray> copyRackState() const;

private:
    juce::AudioSource* input;
    std::array<juce::AudioProcessor*, numSlots> slots {};
    std::array<bool, numSlots> bypassed {};
    std::array<juce::var, numSlots> midiLearn;
    std::atomic<bool> inputEnabled { true };
    juce::CriticalSection lock;
    juce::MidiBuffer midi;
    double rate = 0.0;
    int blockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (QLVSTSource)
};
