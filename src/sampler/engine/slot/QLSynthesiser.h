#pragma once

#include "sampler/engine/analysis/QLEnvelopeExtractor.h"
#include "sampler/engine/panner/QLPannerProcessor.h"
#include "sampler/engine/slot/LoadSampleMessage.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerSoundSources.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLSamplerControlQueue;
class QLSamplerSound;
class QLSamplerVoice;
class SamplerPreset;
class SamplerContainer;

/**
    One slot of the sampler: its layer parameter holder (made first, so that everything else of
    the slot can use it), a polyphonic juce::Synthesiser of QLSamplerSound and QLSamplerVoice,
    its surround panner and its level follower.

    Audio thread: renderBlock filters the block's MIDI (velocity table, release trigger), keeps
    the note timeline the timed envelopes run on, renders the voices, follows the level and hands
    the block to the layer. Message thread: the slot listens to the layer's parameter tree and
    to its working copy (voice pool, retrigger mode, modulation switches and curves, the current
    sound's settings), takes sounds in and publishes them to the pages (the holder's sample-load
    signal, always delivered on the message thread).

    Sounds and voices change under the synthesiser's own lock, which rendering takes too.
*/
class QLSynthesiser : private juce::ValueTree::Listener
{
public:
    static constexpr int initialVoices = 48;

    /** Voices no note has used, which a slot that goes hands to the slots made after it. */
    using SpareVoices = std::vector<std::unique_ptr<QLSamplerVoice>>;

    /** `queue` is the owning processor's control queue (none: the shared queue of slots on
        their own). The slot's voices come from `spares` while it has any (a voice no note has
        used is as good as a new one), the others are made. */
    explicit QLSynthesiser (int slotIndex, QLSamplerControlQueue* queue = nullptr, SpareVoices* spares = nullptr);
    ~QLSynthesiser() override;

    /** Moves the voices no note has used into spares. Message thread, while no block runs. */
    void releaseUnusedVoices (SpareVoices& spares);

    QLLayerParameterHolder& getHolder() noexcept  { return holder; }
    QLPannerProcessor& getPanner() noexcept       { return panner; }
    juce::Synthesiser& getSynth() noexcept        { return synth; }
    int getSlotIndex() const noexcept             { return holder.slotIndex; }

    //==============================================================================
    // Audio thread.
    void prepareToPlay (double sampleRate, int blockSize);
    /** velocityCurve: 128 entries, the velocity each note-on velocity becomes. */
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midiIn, juce::AudioPlayHead* playHead,
                      const juce::uint8* velocityCurve);
    /** Adds the slot's block into the output, through the surround panner when it is on. */
    void applyPanner (const juce::AudioBuffer<float>& slotAudio, juce::AudioBuffer<float>& output);
    int takePendingRetrigger() noexcept;
    void resetRetrigger() noexcept;
    void allNotesOffAllChannels();
    float getLevel() const noexcept  { return levelFollower.getLevel(); }
    float getMeterValue() const noexcept  { return 0.0f; }

    double getSamplesSinceTrigger() const noexcept  { return samplesSinceTrigger; }
    double getSamplesSinceRelease() const noexcept  { return samplesSinceRelease; }
    int getTimelineState() const noexcept           { return timelineState; }
    const juce::BigInteger& getHeldNotes() const noexcept  { return heldNotes; }
    const juce::MidiBuffer& getFilteredMidi() const noexcept  { return filteredMidi; }

    /** Play positions of the timeline envelopes, written by the processor each block. */
    std::atomic<float> timelineAPosition { 0.0f }, timelineBPosition { 0.0f };
    /** A value only the processor reads; cleared with the sounds. */
    juce::var processorState;

    //==============================================================================
    // Queries.
    bool hasSound() const;
    bool isAnyVoiceActive() const;
    bool areActiveVoicesReleasing() const;
    bool isLooping() const;
    bool isSoloed() const;
    bool hasRoundRobinRegions() const;
    /** Some sound keeps values of its own for the part it plays: its round-robin regions, which
        the layer's start, stop and loop controls would contradict. */
    bool hasSoundEntries() const  { return hasRoundRobinRegions(); }
    bool hasEffectParameter (const juce::String& id) const;
    int getNumSounds() const  { return synth.getNumSounds(); }
    QLSamplerSound* getSamplerSound (int index) const;
    /** The sound "layer_currentnote" names, or null. */
    QLSamplerSound* getCurrentSound() const;
    int getCurrentSoundIndex() const;

    void setVoiceCount (int n);
    void setSlotCount (int n);

    //==============================================================================
    // Sounds (message thread, or the loader's completion).
    QLSamplerSound* addSound (QLSharedAttributes attributes, QLSharedAudio audio, unsigned sourceSampleRate,
                              const juce::BigInteger& midiNotes, int rootNote, int midiChannel, bool resetParameters);
    void clearSound();
    void publishFirstSoundDisplay();
    void publishCurrentSoundDisplay();

    void applyCurrentSoundScale (float factor);
    void flipCurrentSoundChannels();
    void applyCurvesToCurrentSound (const QLEnvelope& stretchCurve, const QLEnvelope& pitchCurve);
    void reverseCurrentSound();
    juce::var extractCurrentSoundEnvelope() const;
    void reportVoicePositions (const std::function<void (const juce::ValueTree&)>& callback) const;

    juce::String getSoundHash (int n) const;
    juce::String getOriginalSoundHash (int n) const;
    std::shared_ptr<juce::MemoryBlock> getSoundAudioData (int n) const;
    std::shared_ptr<juce::MemoryBlock> getOriginalSoundAudioData (int n) const;
    juce::String saveSoundAudio (int n, const juce::File& target) const;
    /** The source record of sound i; i < 0 names the current sound. */
    QLSharedAttributes getSoundForIndex (int i) const;
    QLSharedAttributes getFirstSoundAttributes() const;
    QLSharedAudio getSoundAudio (int i) const;

    /** What was published last. */
    LoadSampleMessage getCurrentMessage() const;
    void setCurrentMessage (const LoadSampleMessage& message);
    /** Posts a copy of the current message, taken now, to the holder's sample-load listeners. */
    void postSoundUpdate();

    /** Copies the current sound's settings to the layer's controls. */
    void syncParametersFromCurrentSound();

    /** Message thread: the item goes first in "loadhistory", which keeps the newest ten. */
    void addToLoadHistory (const juce::ValueTree& item);

    /** Fills the container with the layer's trees (zlib streams) and one entry per sound; false
        when the slot has no sound. withoutSoundProperties drops the per-sound layer ids from the
        copy of the parameter tree. */
    bool writeToContainer (SamplerContainer& container, bool withoutSoundProperties);
    /** Message thread: rebuilds the slot from a container; the audio comes through the sources,
        which also collect the sources not found. */
    void restoreFromContainer (const SamplerPreset& preset, const SamplerContainer& container, QLSamplerSoundSources& sources,
                               bool clearFirst);
    /** Appends a "synth" tree to parent: the layer's live trees, a new "pluginParams" tree and,
        with sounds, a "sounds" child. */
    void createStateTree (juce::ValueTree& parent);
    /** Applies the parameters (through the control queue), "misc" and "modsettings" of a "synth"
        tree; a "sounds" child empties the slot. */
    void restoreFromStateTree (const juce::ValueTree& synthTree);
    /** The slot's single sound as a region of its source: its "sample" tree with the layer's
        loop, gain and pitch settings. */
    void createRegionsTree (juce::ValueTree& out);
    /** False while the caller of a restore holds a lock that a posted message may take: the
        restore then gives the message loop no slices between sounds. */
    bool yieldDuringRestore = true;
    int getNumRestores() const noexcept  { return numRestores; }
    const QLSamplerSoundSources& getLastRestoreSources() const noexcept  { return lastRestoreSources; }

    /** Nothing has changed the slot since it was made: no block rendered, no sound taken, no
        restore, no change to its layer's trees, no voice used and the effect chain as new. A
        restore keeps such a slot in place of a new one at its index. Message thread. */
    bool isAsNew() const;
    /** The audio thread rendered a block with the slot: it is no longer as new. */
    void markInUse() noexcept  { touched = true; }

    void selectCurrentNoteSound()  { publishCurrentSoundDisplay(); }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override  { touched = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override  { touched = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override  { touched = true; }
    void valueTreeParentChanged (juce::ValueTree&) override {}

    bool applySwitch (const juce::String& name, float v);
    bool applyTimedSetting (const juce::String& name, const juce::var& value);
    bool applyCurve (const juce::String& name, const juce::var& value);
    bool applySoundSetting (const juce::String& name, const juce::var& value);
    void setOff (const char* id);
    float workingValue (const char* id, float fallback) const;
    void postSoundDisplay();
    template <class Function> void editCurrentSound (Function&& edit);

    /** The synthesiser, which can give up a voice without deleting it. */
    struct Synth : juce::Synthesiser
    {
        juce::SynthesiserVoice* releaseVoice (int index)
        {
            const juce::ScopedLock sl (lock);
            return voices.removeAndReturn (index);
        }
    };

    QLLayerParameterHolder holder;
    Synth synth;
    QLEnvelopeExtractor levelFollower;
    QLPannerProcessor panner;

    double samplesSinceTrigger = 0.0, samplesSinceRelease = 0.0;
    juce::MidiBuffer filteredMidi;
    int timelineState = -1, tailLength = 24000, tailCountdown = 0;
    juce::BigInteger heldNotes;
    juce::ValueTree parameterView;
    std::atomic<bool> retriggerTaken { true };
    int pendingRetrigger = 0;

    LoadSampleMessage currentMessage;
    mutable juce::SpinLock messageLock;

    int numRestores = 0;
    QLSamplerSoundSources lastRestoreSources;
    /** Set by every change isAsNew cannot see in the slot's state (the trees' listeners, sounds,
        restores, blocks); never cleared. */
    std::atomic<bool> touched { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLSynthesiser)
    JUCE_DECLARE_NON_COPYABLE (QLSynthesiser)
};
