#pragma once

#include "sampler/engine/panner/QLPannerProcessor.h"
#include "sampler/engine/slot/LoadSampleMessage.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSoundSources.h"

#include <map>

class SamplerPreset;
class SamplerContainer;

/**
    One slot of the sampler: its layer parameter holder (made first, so that everything else of
    the slot can use it), its surround panner, its sounds, and the value that describes its
    current sound to the pages (its current LoadSampleMessage).

    Sounds change on the loader and audio threads; the pages learn of it through the holder's
    signals, which are emitted on the message thread only: at once when the change happens
    there, otherwise posted. The current message is written and copied under a spin lock, so a
    posted emission never reads it half-written.

    So far a slot keeps one sound per note and neither voices nor the slot state are built: the
    processor's block processing completes it.
*/
class QLSynthesiser
{
public:
    explicit QLSynthesiser (int slotIndex);
    virtual ~QLSynthesiser();

    QLLayerParameterHolder& getHolder() noexcept  { return holder; }
    QLPannerProcessor& getPanner() noexcept       { return panner; }
    int getSlotIndex() const noexcept             { return holder.slotIndex; }

    struct Sound
    {
        QLSharedAttributes attributes;
        QLSharedAudio audio;
        double sampleRate = 0.0;
    };

    /** Loads converted audio as the current note's sound and posts the load-history item of a
        load that brought both attributes and audio. Any thread. */
    void loadSound (QLSharedAttributes attributes, QLSharedAudio audio, double sampleRate);
    /** Fills the current message from the current note's sound (nothing when it has none) and
        emits the holder's sample-load signal on the message thread. */
    void announceCurrentSound();
    /** Removes the sounds and emits the holder's changed signal on the message thread. */
    void clearSound();
    /** After the current sound's audio was edited: posts a copy of the current message, taken
        now, to the holder's sample-load listeners. */
    void postSoundUpdate();

    /** Message thread: the item goes first in "loadhistory", which keeps the newest ten. */
    void addToLoadHistory (const juce::ValueTree& item);

    /** Rebuilds the slot from a container; the audio comes through the sources. */
    void restoreFromContainer (const SamplerPreset& preset, const SamplerContainer& container, QLSoundSources& sources,
                               bool flag);
    int getNumRestores() const noexcept  { return numRestores; }
    const QLSoundSources& getLastRestoreSources() const noexcept  { return lastRestoreSources; }

    void selectCurrentNoteSound();
    bool hasLoadedSound() const;
    int getCurrentNote() const;
    Sound getSound (int note) const;

    /** A copy of the current message, taken under its lock. */
    LoadSampleMessage getCurrentMessage() const;
    void setCurrentMessage (const LoadSampleMessage& message);

private:
    QLLayerParameterHolder holder;
    QLPannerProcessor panner;

    std::map<int, Sound> sounds;
    mutable juce::SpinLock soundLock;

    LoadSampleMessage currentMessage;
    mutable juce::SpinLock messageLock;

    int numRestores = 0;
    QLSoundSources lastRestoreSources;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLSynthesiser)
    JUCE_DECLARE_NON_COPYABLE (QLSynthesiser)
};
