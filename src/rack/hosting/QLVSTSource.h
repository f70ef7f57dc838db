#pragma once

#include "rack/hosting/DSPPlayHead.h"
#include "rack/hosting/QLVSTEffect.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <atomic>
#include <memory>

class QLCFArray;
class QLCFDictionary;
class QLMidiLearn;
struct VSTPlugInSupport;

/**
    The stage of an audio chain that runs the signal through the rack's 24 plug-in slots: it
    pulls a block from its input, passes it through every active slot in slot order and leaves the
    result in the caller's buffer. Channels are routed into and out of each effect by their names
    in the canonical channel order.

    Two kinds of chain hold one: the audition player (audition flag set: monitor-only effects
    run, and the audio thread never waits for the lock, skipping a block with silence instead) and
    each file transfer (flag clear: monitor-only effects are left out, and a block waits for the
    lock so that nothing unprocessed is written).

    The lock guards the slots, the work buffers and the prepared state; the bypass and
    input-enabled flags are plain atomics the audio thread reads at its next block.
*/
class QLVSTSource : public juce::AudioSource
{
public:
    static constexpr int numSlots = 24;
    static constexpr int maxChannels = 32;

    QLVSTSource (juce::AudioSource* input, bool isAuditionSource);
    ~QLVSTSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================
    /** The slot takes the effect (a filled slot is asserted, then replaced); the effect is
        prepared at this source's rate and block size with the play head. */
    void setPlugIn (QLVSTEffect::Ptr effect, int slot, bool bypass);
    /** Drops the slot's effect and its MIDI-learn mappings; the bypass flag stays. */
    void removePlugIn (int slot);
    void setBypass (int slot, bool bypass);
    /** Takes the chain's 24 slots and bypass flags (not prepared here). */
    void loadPlugInSupport (std::shared_ptr<VSTPlugInSupport> chain);
    /** Moves the effect and its bypass flag; what `to` held is released, `from` ends empty. */
    void movePlugIn (int from, int to);

    QLVSTEffect::Ptr getPlugIn (int slot) const;
    bool isBypassed (int slot) const noexcept;

    //==============================================================================
    /** The slot's state dictionary plus "slotnumber", "bypass_state", "audition_mode" and, with
        mappings, "midiLearn"; null for an empty slot (and, asserted, above 23). */
    boost::shared_ptr<QLCFDictionary> getSlotState (int slot);
    /** Every filled slot's state, in slot order; an empty array for an empty rack. */
    boost::shared_ptr<QLCFArray> copyRackState();
    /** Restores a slot's stored "midiLearn" mappings for its effect. */
    void restoreMidiLearn (const juce::var& mappings, int slot);

    /** A slot holds an effect that is not bypassed (monitor-only or not). */
    bool hasActivePlugIn() const;
    int getTotalLatencySamples() const;
    int getMaxOutputChannels() const;
    /** Every filled slot to `count` input and output channels. */
    void setInputChannelsAll (int count);

    void setInputEnabled (bool shouldPull)  { inputEnabled = shouldPull; }
    bool isInputEnabled() const noexcept    { return inputEnabled; }
    bool isAuditionSource() const noexcept  { return audition; }
    int getMaxChannelCount() const noexcept { return maxChannelCount; }
    double getSampleRate() const noexcept   { return sampleRate; }
    int getBlockSize() const noexcept       { return blockSize; }

    /** Partner channels for one list of an effect's channel names: index i of the effect side
        pairs with partner[i] of the chain side (see the .cpp). */
    static std::array<int, maxChannels> channelPartners (const juce::StringArray& names, bool mappingOut);

private:
    /** A slot's routing, remade only when its effect or the effect's layouts change. */
    struct Routing
    {
        const QLVSTEffect* effect = nullptr;
        juce::AudioChannelSet inputLayout, outputLayout;
        int layoutVersion = -1;
        std::array<int, maxChannels> in {}, out {};
    };

    bool isActive (int slot) const noexcept;
    void prepareEffect (QLVSTEffect& effect);
    const Routing& routingFor (int slot);
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    boost::shared_ptr<QLCFDictionary> buildSlotState (int slot);
    static bool checkSlot (int slot);

    juce::AudioSource* input;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::AudioBuffer<float> effectBuffer, chainBuffer;
    juce::ReferenceCountedObjectPtr<QLMidiLearn> midiLearn;
    int maxChannelCount = 0;
    std::array<std::atomic<bool>, numSlots> bypass;
    const bool audition;
    std::atomic<bool> inputEnabled { true };
    std::array<QLVSTEffect::Ptr, numSlots> slots;
    std::array<Routing, numSlots> routing;
    juce::CriticalSection lock;
    DSPPlayHead::Ptr playHead;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (QLVSTSource)
};
