/*
 * Plays one sampler slot and keeps its sounds in step with its parameters. Each block, incoming
 * MIDI is filtered into a second buffer, the trigger and release clocks advance, the voices render
 * and the holder's effects follow; applyPanner then mixes the slot's audio into an output.
 * Parameter changes arrive as property changes on the holder's trees, and one listener sorts them
 * into switches, curves, timed settings and settings of the current sound. Sounds may be added or
 * cleared from another thread, so work that touches listeners or history goes to the message
 * thread. Nearly every use sets a touched flag, which isAsNew reads.
 */
#include "sampler/engine/slot/QLSynthesiser.h"

#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLJSONReader.h"
#include "sampler/engine/panner/QLSurroundPanner.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/engine/voice/QLSamplerVoice.h"
#include "sampler.pb.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>

namespace
{
// The sounds keep their record in a boost pointer; the slot's callers hold std pointers. Each
// wrapper keeps the other alive.
boost::shared_ptr<playerAttributes> toBoost (const QLSharedAttributes& p)
{
    // An empty pointer stays empty. Wrapped, it would be a null pointer with a live count and a
    // deleter waiting to run.
    if (p == nullptr)
        return {};
    // The deleter frees nothing itself: it drops the captured std reference, and the record goes
    // when its last std owner does. Both pointers hold the same address but count separately, so a
    // use count on one side says nothing about the other side. Converting there and back adds a
    // wrapper instead of removing one.
    return boost::shared_ptr<playerAttributes> (p.get(), [keep = p] (playerAttributes*) mutable { keep.reset(); });
}

QLSharedAttributes toStd (const boost::shared_ptr<playerAttributes>& p)
{
    if (p == nullptr)
        return {};
    return QLSharedAttributes (p.get(), [keep = p] (playerAttributes*) mutable { keep.reset(); });
}

}

// Fills the slot with initialVoices voices, taking them from the spares first and making new ones
// when the spares are null or run out. The listeners are added after the voices, so setting up the
// voices cannot arrive here as a parameter change.
QLSynthesiser::QLSynthesiser (int slotIndex, QLSamplerControlQueue* queue, SpareVoices* spares)
    : holder (slotIndex, this, queue)
{
    for (int i = 0; i < initialVoices; ++i)
    {
        if (spares != nullptr && ! spares->empty())
        {
            // The synthesiser takes ownership through release, so pop_back destroys a unique_ptr
            // that is already empty.
            synth.addVoice (spares->back().release());
            spares->pop_back();
        }
        else
        {
            synth.addVoice (new QLSamplerVoice());
        }
    }

    holder.effectTree.addListener (this);
    // A ValueTree keeps its listeners on the handle they were added to, not on the shared data.
    // The handle therefore has to be a member that lives as long as the slot. It still compares
    // equal to audioTree, which the listener uses to tell the trees apart.
    parameterView = holder.audioTree;
    parameterView.addListener (this);
    // Only so that a change of them counts as a use of the slot (isAsNew).
    holder.miscTree.addListener (this);
    holder.modSettings.addListener (this);
    holder.loadHistory.addListener (this);

    // The slot's speaker model goes to its panner before the first block, in single-source mode.
    panner.setPendingModel (boost::make_shared<QLSurroundPanner>());
    panner.modeSwitch = true;

    // Made here, on the message thread: the loader and audio threads take references to post.
    const juce::WeakReference<QLSynthesiser> madeHere (this);
    juce::ignoreUnused (madeHere);
}

QLSynthesiser::~QLSynthesiser()
{
    // The listeners go first, so nothing done while the slot is taken apart can call back into it.
    holder.loadHistory.removeListener (this);
    holder.modSettings.removeListener (this);
    holder.miscTree.removeListener (this);
    parameterView.removeListener (this);
    holder.effectTree.removeListener (this);
    // From here on each weak reference reads null, so callbacks still queued on the message thread
    // find no slot and do nothing. The voices then go before the sounds, because a voice can still
    // refer to the sound it was playing.
    masterReference.clear();
    synth.clearVoices();
    synth.clearSounds();
}

//==============================================================================
void QLSynthesiser::prepareToPlay (double sampleRate, int blockSize)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    holder.prepareToPlay (sampleRate, blockSize);
    levelFollower.prepare (sampleRate, blockSize);
    // The timeline state is -1 before any note, 1 while a note was the last event, 0 after a
    // note-off and 2 in the release tail. At -1 neither clock in renderBlock advances.
    timelineState = -1;
    samplesSinceTrigger = samplesSinceRelease = 0.0;
    // Room for the filtered events is reserved here, so that ordinary blocks do not have to
    // allocate while rendering.
    filteredMidi.ensureSize (72000);
    // The tail is half a second: 24000 samples at 48 kHz.
    tailLength = (int) (sampleRate * 0.5);
    heldNotes.clear();
    resetRetrigger();
    panner.prepareToPlay (sampleRate, blockSize);
}

// Renders one block in a fixed order: filter the MIDI, update the held notes and state from the
// filtered events, advance the clocks, render the voices, measure the level, run the effects. A
// velocityCurve, when given, needs 128 entries, since the velocity used as its index is limited to
// 0 to 127.
void QLSynthesiser::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midiIn, juce::AudioPlayHead* playHead,
                                 const juce::uint8* velocityCurve)
{
    touched = true;
    const int n = buffer.getNumSamples();
    const bool releaseTrigger = holder.isReleaseTrigger();
    const bool withSound = hasSound();

    filteredMidi.clear();
    for (const auto metadata : midiIn)
    {
        auto message = metadata.getMessage();
        const int p = metadata.samplePosition;

        if (message.isNoteOn())
        {
            if (releaseTrigger)
            {
                // With release triggering, pressing a key plays nothing. The note-on is dropped
                // and the state set to 2, in which both clocks run until the key is let go.
                timelineState = 2;
                continue;
            }
            const int velocity = juce::jlimit (0, 127, (int) message.getVelocity());
            // A curve entry of 0 gives a note-on with velocity 0, which JUCE treats as a note-off,
            // both in the loop below and in the synthesiser.
            const auto mapped = velocityCurve != nullptr ? velocityCurve[velocity] : (juce::uint8) velocity;
            filteredMidi.addEvent (juce::MidiMessage::noteOn (message.getChannel(), message.getNoteNumber(), mapped), p);
        }
        else if (message.isNoteOff())
        {
            if (releaseTrigger && withSound)
            {
                // Letting go of the key plays the sound at full velocity, and the note-off added
                // below follows at the same sample position. The buffer keeps events of equal
                // position in the order they were added, so the voice starts before it is
                // released. The loop below then takes the state from 0 to 1 and back to 0.
                filteredMidi.addEvent (juce::MidiMessage::noteOn (message.getChannel(), message.getNoteNumber(), (juce::uint8) 127), p);
                samplesSinceTrigger = 0.0;
                timelineState = 0;
            }
            filteredMidi.addEvent (juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber(), (juce::uint8) 0), p);
        }
        else
        {
            filteredMidi.addEvent (message, p);
        }
    }

    // This pass reads the filtered events, so the held notes and the state follow what the
    // synthesiser will be given and not what arrived. Notes are held by number alone, whatever
    // their channel.
    for (const auto metadata : filteredMidi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
        {
            heldNotes.setBit (message.getNoteNumber() & 0x7f);
            // A note that arrives in the release tail starts the trigger clock afresh. One that
            // arrives while another is held leaves the clock running, so overlapping notes share
            // one timeline.
            if (timelineState == 2)
                samplesSinceTrigger = 0.0;
            timelineState = 1;
        }
        else if (message.isNoteOff())
        {
            timelineState = 0;
            samplesSinceRelease = 0.0;
            heldNotes.clearBit (message.getNoteNumber() & 0x7f);
        }
    }

    // The clocks move once per block by the whole block length, wherever in the block an event
    // fell.
    switch (timelineState)
    {
        case 1:
            if (! releaseTrigger)
                samplesSinceTrigger += n;
            samplesSinceRelease = 0.0;
            break;
        case 2:
            samplesSinceRelease += n;
            samplesSinceTrigger += n;
            // Once no voice sounds, the countdown set on entering the tail runs down and then
            // clears both clocks. With 24000 samples and blocks of 512 that takes 47 blocks. The
            // state stays 2, so each later silent block adds its length and is cleared again at
            // once.
            if (samplesSinceTrigger != 0.0 && ! isAnyVoiceActive())
            {
                tailCountdown -= n;
                if (tailCountdown <= 0)
                {
                    samplesSinceTrigger = samplesSinceRelease = 0.0;
                    tailCountdown = 0;
                }
            }
            break;
        case 0:
            // The voices have not yet been given this block's events. A voice whose note-off is in
            // this block therefore still counts as held, and the move to the tail normally comes
            // one block later. With no active voice the test is true, so a sound that has already
            // ended goes straight to the tail.
            if (areActiveVoicesReleasing() && heldNotes.isZero())
            {
                tailCountdown = tailLength;
                timelineState = 2;
                samplesSinceRelease += n;
            }
            else
            {
                samplesSinceTrigger += n;
            }
            break;
        default:
            break;
    }

    // The synthesiser adds its voices to what the buffer already holds, so the caller decides
    // whether the block starts from silence.
    synth.renderNextBlock (buffer, filteredMidi, 0, n);

    // The level is taken before the effects and needs two channels; a slot without sound, or a
    // mono buffer, shows zero.
    if (withSound && buffer.getNumChannels() >= 2)
        levelFollower.process (buffer);
    else
        levelFollower.setLevel (0.0f);

    // The voices above were rendered whatever these flags say, so notes, positions and clocks keep
    // moving in a muted slot.
    const bool audible = holder.audible.load() && ! holder.muted.load();
    holder.processEffects (buffer, filteredMidi, playHead, audible);
}

// Sends the slot's audio to the output, through the surround panner when layer_spanon is above one
// half and otherwise by adding channel to channel.
void QLSynthesiser::applyPanner (const juce::AudioBuffer<float>& slotAudio, juce::AudioBuffer<float>& output)
{
    touched = true;
    // These strings are static so that they are built on the first call and not again for each
    // block.
    static const juce::String spanOn ("layer_spanon"), spanTheta ("layer_spantheta"), spanRadius ("layer_spanradius");
    if (holder.getRawParameterValue (spanOn) > 0.5f)
    {
        // The angle is turned by a quarter circle and its direction reversed: a stored theta of 0
        // reaches the panner as pi/2, and a theta of pi/2 as 0.
        panner.process (slotAudio, output, holder.getRawParameterValue (spanRadius),
                        juce::MathConstants<float>::halfPi - holder.getRawParameterValue (spanTheta));
        return;
    }

    // Only channels and samples both buffers have are added. A mono slot thus reaches the first
    // output channel and leaves the second as it was.
    const int channels = juce::jmin (slotAudio.getNumChannels(), output.getNumChannels());
    const int n = juce::jmin (slotAudio.getNumSamples(), output.getNumSamples());
    for (int c = 0; c < channels; ++c)
        output.addFrom (c, 0, slotAudio, c, 0, n);
}

// Hands out a newly chosen retrigger mode once. The exchange lets a single caller see the flag as
// false; later callers get 0 until a parameter change clears the flag again.
int QLSynthesiser::takePendingRetrigger() noexcept
{
    if (retriggerTaken.exchange (true))
        return 0;
    return pendingRetrigger;
}

void QLSynthesiser::resetRetrigger() noexcept
{
    // The flag is set as taken, so nothing is pending after a reset. The 2 stays as the mode last
    // asked for, and choosing mode 2 next therefore counts as no change in
    // valueTreePropertyChanged.
    pendingRetrigger = 2;
    retriggerTaken.store (true);
}

void QLSynthesiser::allNotesOffAllChannels()
{
    touched = true;
    // JUCE numbers MIDI channels from 1 to 16. The false means no tail: the voices stop at once
    // instead of going through their release.
    for (int channel = 1; channel <= 16; ++channel)
        synth.allNotesOff (channel, false);
    samplesSinceTrigger = samplesSinceRelease = 0.0;
    timelineState = -1;
    heldNotes.clear();
    resetRetrigger();
}

//==============================================================================
bool QLSynthesiser::hasSound() const
{
    return synth.getNumSounds() > 0;
}

bool QLSynthesiser::isAnyVoiceActive() const
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->isVoiceActive())
            return true;
    return false;
}

// True when no active voice is still held, which includes having no active voice. renderBlock
// relies on that case to reach its tail state.
bool QLSynthesiser::areActiveVoicesReleasing() const
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = static_cast<QLSamplerVoice*> (synth.getVoice (i));
        if (voice->isVoiceActive() && ! voice->isInRelease())
            return false;
    }
    return true;
}

bool QLSynthesiser::isLooping() const
{
    static const juce::Identifier loopType ("layer_looptype");
    // The tree holds normalised values, so the property is converted to the parameter's own units
    // before it is compared. A missing property counts as a normalised 0.
    return hasSound() && (int) samplerParameterFromNormalised ("layer_looptype", (float) holder.effectTree.getProperty (loopType, 0.0)) != 0;
}

bool QLSynthesiser::isSoloed() const
{
    static const juce::Identifier solo ("layer_solo");
    return (double) holder.effectTree.getProperty (solo, 0.0) > 0.5;
}

bool QLSynthesiser::hasRoundRobinRegions() const
{
    for (int i = 0; i < synth.getNumSounds(); ++i)
        if (auto* sound = getSamplerSound (i); sound != nullptr && sound->getRegions().getRegions() != nullptr
                                                 && sound->getRegions().getRegions()->getNumChildren() > 0)
            return true;
    return false;
}

bool QLSynthesiser::hasEffectParameter (const juce::String& parameterId) const
{
    return holder.containsParameter (parameterId);
}

// Gives null for a negative index or one past the end, so callers need only one test. The pointer
// carries no reference of its own and is good only while something, normally the synthesiser,
// keeps the sound.
QLSamplerSound* QLSynthesiser::getSamplerSound (int index) const
{
    if (! juce::isPositiveAndBelow (index, synth.getNumSounds()))
        return nullptr;
    return dynamic_cast<QLSamplerSound*> (synth.getSound (index).get());
}

int QLSynthesiser::getCurrentSoundIndex() const
{
    static const juce::Identifier currentNote ("layer_currentnote");
    // The index is not checked against the number of sounds here; getCurrentSound yields null when
    // it points past them.
    return (int) samplerParameterFromNormalised ("layer_currentnote", (float) holder.effectTree.getProperty (currentNote, 0.0));
}

QLSamplerSound* QLSynthesiser::getCurrentSound() const
{
    return getSamplerSound (getCurrentSoundIndex());
}

// Leaves the slot with one voice more than n: 8 gives 9 voices, and -1 or less gives none. If a
// single voice has been used, all are dropped and made anew, which also cuts notes that are
// sounding.
void QLSynthesiser::setVoiceCount (int n)
{
    touched = true;
    // Voices that no note has used yet are as good as new ones: they stay, and only the
    // difference is made or dropped (a restore sets the count of a slot just made).
    bool unused = true;
    for (int i = 0; i < synth.getNumVoices() && unused; ++i)
    {
        auto* voice = dynamic_cast<QLSamplerVoice*> (synth.getVoice (i));
        unused = voice != nullptr && ! voice->hasBeenUsed();
    }
    if (! unused)
        synth.clearVoices();

    const int wanted = juce::jmax (0, n + 1);
    while (synth.getNumVoices() > wanted)
        synth.removeVoice (synth.getNumVoices() - 1);
    while (synth.getNumVoices() < wanted)
        synth.addVoice (new QLSamplerVoice());
}

// Moves unused voices to the spares, where the constructor of another slot can pick them up. The
// loop runs from the end because taking a voice out shifts those behind it.
void QLSynthesiser::releaseUnusedVoices (SpareVoices& spares)
{
    for (int i = synth.getNumVoices(); --i >= 0;)
        if (auto* voice = dynamic_cast<QLSamplerVoice*> (synth.getVoice (i)); voice != nullptr && ! voice->hasBeenUsed())
            spares.emplace_back (static_cast<QLSamplerVoice*> (synth.releaseVoice (i)));
}

// Tells whether the slot still equals one just constructed, so a single trace of use is enough for
// false. The voice count has to match exactly: a slot that gave voices to the spares no longer
// counts as new.
bool QLSynthesiser::isAsNew() const
{
    if (touched || numRestores > 0 || synth.getNumSounds() > 0 || ! processorState.isVoid() || synth.getNumVoices() != initialVoices)
        return false;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<QLSamplerVoice*> (synth.getVoice (i));
        if (voice == nullptr || voice->hasBeenUsed())
            return false;
    }
    return holder.audible && ! holder.muted && ! (bool) holder.hasSoundValue.getValue()
        && (int) holder.loadHistoryDepth.getValue() == 0 && ! (bool) holder.secondValue.getValue()
        && holder.getNumPendingChanges() == 0 && holder.getNumDroppedChanges() == 0 && holder.currentVoice.load() == nullptr
        && ! holder.isUpdatePending() && holder.getEffectChain()->isAsNew();
}

void QLSynthesiser::setSlotCount (int n)
{
    holder.modSettings.setProperty ("slotcount", n, nullptr);
}

//==============================================================================
float QLSynthesiser::workingValue (const char* parameterId, float fallback) const
{
    // Reads audioTree, where isLooping and isSoloed read effectTree. The result is normalised, and
    // the fallback must be as well.
    return (float) holder.audioTree.getProperty (juce::Identifier (parameterId), fallback);
}

// Adds a sound, or one sound per region when the metadata lists regions. With resetParameters the
// old sounds go and the layer's range, loop and key settings return to their defaults; without it
// the new sound joins those present. An empty midiNotes means no key restriction, and a rootNote
// of -1 means none was given. The synthesiser owns what is added; the returned pointer is only a
// view of it.
QLSamplerSound* QLSynthesiser::addSound (QLSharedAttributes attributes, QLSharedAudio audio, unsigned sourceSampleRate,
                                         const juce::BigInteger& midiNotes, int rootNote, int midiChannel, bool resetParameters)
{
    touched = true;
    synth.allNotesOff (1, false);

    {
        // The sound-change listeners run on the message thread's terms: a caller on another
        // thread takes the message-manager lock, and gives up when its thread must exit (the
        // processor waits for its loader on the message thread when it goes).
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        // Without the lock only this notification is left out; the sound is still added below.
        if (mml.lockWasGained())
            holder.changed();
    }

    auto set = [this] (const char* parameterId, float value, bool notify = true)
    {
        holder.setParameter (parameterId, value, notify, false);
    };

    if (resetParameters)
    {
        synth.clearSounds();
        set ("layer_startoffset", 0.0f);
        set ("layer_stopoffset", 1.0f);
        set ("layer_loopstart", 0.0f);
        set ("layer_loopstop", 1.0f);
        set ("layer_looptype", 0.0f);
        set ("layer_hqmode", 0.0f);
        // The empty set needs its own branch, since its lowest and highest bits are both -1. It
        // gives the full normalised range from 0 to 1. Notes 48 to 59 would give 48 and 59,
        // converted to normalised values.
        if (midiNotes.isZero())
        {
            set ("layer_lownote", 0.0f);
            set ("layer_highnote", 1.0f);
        }
        else
        {
            set ("layer_lownote", samplerParameterToNormalised ("layer_lownote", (float) midiNotes.findNextSetBit (0)));
            set ("layer_highnote", samplerParameterToNormalised ("layer_highnote", (float) midiNotes.getHighestBit()));
        }
        set ("layer_rootnote", samplerParameterToNormalised ("layer_rootnote", (float) (rootNote == -1 ? 60 : rootNote)));
        set ("layer_loopxfade", 0.0f);
        set ("layer_currentnote", 0.0f);
        set ("layer_hassound", 0.0f, false);
    }
    // The flag is 0 while the sounds are being changed and goes to 1 only after a sound has been
    // handed to the synthesiser.
    set ("layer_hassound", 0.0f, false);

    if (attributes != nullptr && audio != nullptr)
    {
        juce::ValueTree item ("item");
        item.setProperty ("rootNote", rootNote, nullptr);
        juce::MemoryBlock noteBytes;
        const int highest = midiNotes.getHighestBit();
        // The notes are stored as a bit mask, eight to a byte, lowest note first. With 60 as the
        // highest note, (60 + 8) / 8 gives 8 bytes, and note 60 is bit 4 of the last one. An empty
        // set has -1 as its highest bit, which gives 0 bytes.
        for (int byte = 0; byte < (highest + 8) / 8; ++byte)
        {
            const auto bits = (juce::uint8) midiNotes.getBitRangeAsInt (byte * 8, 8);
            noteBytes.append (&bits, 1);
        }
        item.setProperty ("notes", noteBytes, nullptr);
        if (attributes->metadata != nullptr)
            item.setProperty ("name", attributes->metadata->getString ("Filename", {}), nullptr);
        item.appendChild (attributes->toSoundTree(), nullptr);

        // The history belongs to the message thread, and this may run on a loader thread. The weak
        // reference covers a slot that is deleted before the callback runs. The captured item
        // shares its data with the local one, which is not changed after this point.
        juce::WeakReference<QLSynthesiser> self (this);
        juce::MessageManager::callAsync ([self, item]
        {
            if (auto* s = self.get())
                s->addToLoadHistory (item);
        });
    }

    // The sound gets all 128 keys when none were named. The change is made on a copy because
    // midiNotes itself is still tested for emptiness when the root is chosen.
    juce::BigInteger notes = midiNotes;
    if (notes.isZero())
        notes.setRange (0, 128, true);

    juce::String name ("qlsampler");
    juce::var regionList;
    if (attributes != nullptr && attributes->metadata != nullptr)
    {
        name = attributes->metadata->getString ("Filename", {});
        if (attributes->metadata->getValueType ("_SamplerRegions") != 0)
            regionList = QLJSONReader::read (attributes->metadata->getString ("_SamplerRegions", {}));
    }

    const bool scrub = samplerParameterFromNormalised ("layer_scrub", workingValue ("layer_scrub", 0.0f)) != 0.0f;
    const auto boostAttributes = toBoost (attributes);
    QLSamplerSound* last = nullptr;

    if (auto* regions = regionList.getArray())
    {
        const int count = regions->size();
        for (int i = 0; i < count; ++i)
        {
            // The regions lie on neighbouring keys around note 60, one key each, with the fraction
            // cut off. Four regions get 58, 59, 60 and 61; three get 58, 59 and 60. They all share
            // the same audio and differ in their start and stop offsets.
            const int root = (int) (60.0 - count * 0.5 + i);
            juce::BigInteger single;
            single.setBit (root);
            auto* sound = new QLSamplerSound (name, boostAttributes, audio, (double) sourceSampleRate, single, root, midiChannel,
                                              &holder);
            sound->setScrub (scrub);
            const auto& element = regions->getReference (i);
            sound->setStartOffset ((float) element.getProperty ("inpoint", 0.0));
            sound->setStopOffset ((float) element.getProperty ("outpoint", 0.0));
            synth.addSound (sound);
            set ("layer_hassound", 1.0f, false);
            last = sound;
        }
        // The record is shared with the caller, so the list disappears there too. Adding a sound
        // from the same record again then makes one ordinary sound and does not split it a second
        // time.
        attributes->metadata->removeValue ("_SamplerRegions");
    }
    else
    {
        // Without notes the root is 60. With notes but no root it is the lowest note, so 48 to 59
        // give 48.
        const int root = midiNotes.isZero() ? 60 : (rootNote == -1 ? midiNotes.findNextSetBit (0) : rootNote);
        auto* sound = new QLSamplerSound (name, boostAttributes, audio, (double) sourceSampleRate, notes, root, midiChannel, &holder);
        sound->setScrub (scrub);
        sound->setFadeOut (samplerParameterFromNormalised ("layer_fadeout", workingValue ("layer_fadeout", 0.0f)));
        synth.addSound (sound);
        set ("layer_hassound", 1.0f, false);
        last = sound;
    }

    holder.setHasSoundValue (audio != nullptr);
    // With regions this is the sound of the last one; an empty region list adds nothing and leaves
    // it null.
    return last;
}

void QLSynthesiser::clearSound()
{
    touched = true;
    processorState = juce::var();
    synth.clearSounds();
    holder.effectTree.setProperty ("layer_hassound", 0, nullptr);
    holder.setHasSoundValue (false);

    // Listeners are told directly on the message thread and through a queued call from elsewhere.
    // In the second case clearSound returns before they have heard of it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        holder.changed();
        return;
    }

    juce::WeakReference<QLSynthesiser> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* s = self.get())
            s->holder.changed();
    });
}

// The copy is made under the lock and holds its own references, so the audio in it stays alive
// even if another thread replaces the message straight afterwards.
LoadSampleMessage QLSynthesiser::getCurrentMessage() const
{
    const juce::SpinLock::ScopedLockType sl (messageLock);
    return currentMessage;
}

void QLSynthesiser::setCurrentMessage (const LoadSampleMessage& message)
{
    LoadSampleMessage previous;
    {
        const juce::SpinLock::ScopedLockType sl (messageLock);
        previous = std::move (currentMessage);
        currentMessage = message;
    }
    // The previous sound may be freed here, outside the lock.
}

// The message is copied at the time of posting, whereas the queued path of
// publishCurrentSoundDisplay reads it when it runs.
void QLSynthesiser::postSoundUpdate()
{
    using Message = BoostGenericParameterMessage<LoadSampleMessage>;
    (new Message (Message::Signal::slot_type (holder.sampleLoad), getCurrentMessage()))->post();
}

// Having no sound is published too, as an empty message, so the display can clear.
// publishCurrentSoundDisplay stays silent in that case.
void QLSynthesiser::publishFirstSoundDisplay()
{
    if (auto* sound = getSamplerSound (0))
        setCurrentMessage ({ toStd (sound->getAttributes()), sound->getAudioBuffer() });
    else
        setCurrentMessage ({});
    postSoundUpdate();
}

void QLSynthesiser::publishCurrentSoundDisplay()
{
    auto* sound = getCurrentSound();
    if (sound == nullptr)
        return;

    setCurrentMessage ({ toStd (sound->getAttributes()), sound->getAudioBuffer() });
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        holder.sampleLoad (getCurrentMessage());
        return;
    }

    // The message is read when the action runs, under its lock: the slot may have moved on.
    juce::WeakReference<QLSynthesiser> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* s = self.get())
            s->holder.sampleLoad (s->getCurrentMessage());
    });
}

// Shared path of the edits below: change the current sound, then publish the result. Does nothing
// without a current sound.
template <class Function>
void QLSynthesiser::editCurrentSound (Function&& edit)
{
    auto* sound = getCurrentSound();
    if (sound == nullptr)
        return;

    edit (*sound);
    auto message = getCurrentMessage();
    // The buffer is fetched after the edit, so the message carries whichever buffer the sound
    // holds now. The attributes stay those of the message already published.
    message.audio = sound->getAudioBuffer();
    setCurrentMessage (message);
    postSoundUpdate();
}

void QLSynthesiser::applyCurrentSoundScale (float factor)  { editCurrentSound ([factor] (QLSamplerSound& s) { s.applyAudioScale (factor); }); }
void QLSynthesiser::flipCurrentSoundChannels()             { editCurrentSound ([] (QLSamplerSound& s) { s.flipChannels(); }); }
void QLSynthesiser::reverseCurrentSound()                  { editCurrentSound ([] (QLSamplerSound& s) { s.reverse (true); }); }

void QLSynthesiser::applyCurvesToCurrentSound (const QLEnvelope& stretchCurve, const QLEnvelope& pitchCurve)
{
    editCurrentSound ([&] (QLSamplerSound& s) { s.applyCurves (stretchCurve, pitchCurve); });
}

juce::var QLSynthesiser::extractCurrentSoundEnvelope() const
{
    auto* sound = getCurrentSound();
    return sound != nullptr ? sound->extractEnvelope() : juce::var();
}

// Calls back exactly once when a callback is given. The tree has one child per active voice
// playing the current sound, highest voice first, with the voice's index and its play position.
// When there is none, an invalid tree is passed instead of an empty one.
void QLSynthesiser::reportVoicePositions (const std::function<void (const juce::ValueTree&)>& callback) const
{
    if (! callback)
        return;

    auto* current = getCurrentSound();
    juce::ValueTree voices ("voice");
    for (int n = synth.getNumVoices() - 1; n >= 0; --n)
    {
        auto* voice = static_cast<QLSamplerVoice*> (synth.getVoice (n));
        if (current != nullptr && voice->isVoiceActive() && voice->getSound() == current)
        {
            juce::ValueTree v ("v");
            v.setProperty ("v", n, nullptr);
            v.setProperty ("p", voice->getPlayPosition(), nullptr);
            voices.appendChild (v, nullptr);
        }
    }
    callback (voices.getNumChildren() > 0 ? voices : juce::ValueTree());
}

juce::String QLSynthesiser::getSoundHash (int n) const
{
    auto* sound = getSamplerSound (n);
    return sound != nullptr ? sound->getAudioHash() : juce::String();
}

juce::String QLSynthesiser::getOriginalSoundHash (int n) const
{
    auto* sound = getSamplerSound (n);
    return sound != nullptr ? sound->getOriginalAudioHash() : juce::String();
}

std::shared_ptr<juce::MemoryBlock> QLSynthesiser::getSoundAudioData (int n) const
{
    auto* sound = getSamplerSound (n);
    return sound != nullptr ? sound->getAudioData() : nullptr;
}

std::shared_ptr<juce::MemoryBlock> QLSynthesiser::getOriginalSoundAudioData (int n) const
{
    auto* sound = getSamplerSound (n);
    return sound != nullptr ? sound->getOriginalAudioData() : nullptr;
}

// Returns the text that the sound's own writing gives, or a message of its own when there is no
// sound at that index.
juce::String QLSynthesiser::saveSoundAudio (int n, const juce::File& target) const
{
    auto* sound = getSamplerSound (n);
    return sound != nullptr ? sound->writeAudio (target) : juce::String ("no audio to save");
}

QLSharedAttributes QLSynthesiser::getSoundForIndex (int i) const
{
    // A negative index stands for the current sound, here and in getSoundAudio.
    auto* sound = i < 0 ? getCurrentSound() : getSamplerSound (i);
    return sound != nullptr ? toStd (sound->getAttributes()) : nullptr;
}

QLSharedAttributes QLSynthesiser::getFirstSoundAttributes() const
{
    return getSoundForIndex (0);
}

QLSharedAudio QLSynthesiser::getSoundAudio (int i) const
{
    auto* sound = i < 0 ? getCurrentSound() : getSamplerSound (i);
    return sound != nullptr ? sound->getAudioBuffer() : nullptr;
}

// Puts the newest sound first and drops from the end, so an eleventh entry pushes out the oldest.
void QLSynthesiser::addToLoadHistory (const juce::ValueTree& item)
{
    JUCE_ASSERT_MESSAGE_THREAD
    holder.loadHistory.addChild (item, 0, &holder.undoManager);
    while (holder.loadHistory.getNumChildren() > 10)
        holder.loadHistory.removeChild (holder.loadHistory.getNumChildren() - 1, nullptr);
    // Steps back through the history count from the newest sound, which has just changed.
    holder.loadHistoryDepth = 0;
}

//==============================================================================
void QLSynthesiser::setOff (const char* parameterId)
{
    holder.setParameter (parameterId, 0.0f, true, false);
}

// Returns whether the name is a switch, so that the caller stops looking. The holder stores off
// flags, hence the inverted tests. Doppler excludes the timed amplitude, pitch, low-pass and
// high-pass envelopes: turning it on turns those four off, and turning any of them on turns it
// off. Turning one off switches nothing else, so the calls cannot chase each other. Pan, direction
// and the timelines are independent of it.
bool QLSynthesiser::applySwitch (const juce::String& name, float v)
{
    auto timedOff = [this] (const char* entry, bool off)
    {
        if (auto* slot = holder.findTimedEnvelope (entry))
            slot->off = off;
    };

    if (name == "ampenv_on")              holder.ampEnvOff = v < 0.5f;
    else if (name == "pitchenv_on")       holder.pitchEnvOff = v < 0.5f;
    else if (name == "tsepitch_on")       { timedOff ("tsepitch", ! (v > 0.5f)); if (v > 0.5f) setOff ("tsedoppler_on"); }
    else if (name == "tsetimelinea_on")   timedOff ("tsetimelinea", v < 0.5f);
    else if (name == "tsetimelineb_on")   timedOff ("tsetimelineb", v < 0.5f);
    else if (name == "tsedoppler_on")
    {
        if (v > 0.5f)
            for (const auto* other : { "tseamp_on", "tsepitch_on", "tselpf_on", "tsehpf_on" })
                setOff (other);
        timedOff ("tsedoppler", ! (v > 0.5f));
    }
    else if (name == "tsedirection_on")   timedOff ("tsedirection", ! (v > 0.5f));
    else if (name == "tseamp_on")         { timedOff ("tseamp", ! (v > 0.5f)); if (v > 0.5f) setOff ("tsedoppler_on"); }
    else if (name == "tsepan_on")         timedOff ("tsepan", ! (v > 0.5f));
    else if (name == "tselpf_on")         { timedOff ("tselpf", ! (v > 0.5f)); if (v > 0.5f) setOff ("tsedoppler_on"); }
    else if (name == "tsehpf_on")         { timedOff ("tsehpf", ! (v > 0.5f)); if (v > 0.5f) setOff ("tsedoppler_on"); }
    else if (name == "timedenvone_on")    holder.timedEnvOneOff = v < 0.5f;
    else if (name == "timedenvtwo_on")    holder.timedEnvTwoOff = v < 0.5f;
    else if (name == "envone_on")         holder.envOneOff = v < 0.5f;
    else if (name == "envtwo_on")         holder.envTwoOff = v < 0.5f;
    else if (name == "lfoone_on")         holder.lfoOneClock.off = v < 0.5f;
    else if (name == "lfotwo_on")         holder.lfoTwoClock.off = v < 0.5f;
    else if (name == "layer_currentnote") syncParametersFromCurrentSound();
    else return false;
    return true;
}

// Splits a name into a timed envelope and a field: tsepitchduration becomes tsepitch and duration.
// Only tsepitch and tsedoppler accept a range, and only tsepan and tsedirection accept rnddir. A
// field that does not fit gives false, and the caller goes on to the sound settings.
bool QLSynthesiser::applyTimedSetting (const juce::String& name, const juce::var& value)
{
    static const char* const entries[] = { "tsepitch", "tseamp", "tsepan", "tselpf", "tsehpf", "tsedoppler", "tsedirection",
                                           "tsetimelinea", "tsetimelineb" };
    for (const auto* entry : entries)
    {
        if (! name.startsWith (entry))
            continue;

        const auto field = name.substring ((int) std::strlen (entry));
        auto* slot = holder.findTimedEnvelope (entry);
        if (slot == nullptr)
            return false;

        const bool ranged = std::strcmp (entry, "tsepitch") == 0 || std::strcmp (entry, "tsedoppler") == 0;
        const bool directed = std::strcmp (entry, "tsepan") == 0 || std::strcmp (entry, "tsedirection") == 0;
        if (field == "duration")
            slot->duration = (float) value;
        else if (field == "range" && ranged)
            slot->range = (int) value;
        else if (field == "loop")
            slot->loop = (bool) value;
        else if (field == "release")
            slot->clock = (bool) value;
        else if (field == "rnddir" && directed)
            slot->flag = (float) value > 0.5f;
        else
            continue;
        return true;
    }
    return false;
}

// Turns the XML text of an envelope into a lookup table and posts it to its user. The result says
// whether the name is a curve, not whether the text was good: with unreadable XML or another root
// type it is true and nothing is posted.
bool QLSynthesiser::applyCurve (const juce::String& name, const juce::var& value)
{
    // A row with a timed name posts to that envelope slot and its holderIndex of -1 is never used
    // as an index. The other rows index pendingCurves, so their holderIndex has to agree with the
    // holder's curve numbering.
    struct Row { const char* property; int holderIndex; const char* timed; int points; float fill; };
    static const Row rows[] = {
        { "ampenvelope", QLLayerParameterHolder::sampleAmpCurve, nullptr, 100000, 0.0f },
        { "pitchenvelope", QLLayerParameterHolder::samplePitchCurve, nullptr, 1000, 0.5f },
        { "envelopeone", QLLayerParameterHolder::envelopeOneCurve, nullptr, 1000, 0.0f },
        { "envelopetwo", QLLayerParameterHolder::envelopeTwoCurve, nullptr, 1000, 0.0f },
        { "lfoone", QLLayerParameterHolder::lfoOneCurve, nullptr, 1000, 0.5f },
        { "lfotwo", QLLayerParameterHolder::lfoTwoCurve, nullptr, 1000, 0.5f },
        { "tseampenvelope", -1, "tseamp", 1000, 0.0f },
        { "tsepanenvelope", -1, "tsepan", 1000, 0.5f },
        { "tsepitchenvelope", -1, "tsepitch", 1000, 0.5f },
        { "tsehpfenvelope", -1, "tsehpf", 1000, 1.0f },
        { "tselpfenvelope", -1, "tselpf", 1000, 0.0f },
        { "tsedopplerenvelope", -1, "tsedoppler", 1000, 0.5f },
        { "tsedirectionenvelope", -1, "tsedirection", 1000, 1.0f },
        { "tsetimelineaenvelope", -1, "tsetimelinea", 1000, 0.5f },
        { "tsetimelinebenvelope", -1, "tsetimelineb", 1000, 0.5f },
        { "timedenvelopeone", QLLayerParameterHolder::sampleAmpCurve + 2, nullptr, 1000, 0.5f },
        { "timedenvelopetwo", QLLayerParameterHolder::sampleAmpCurve + 3, nullptr, 1000, 0.5f },
    };

    for (const auto& row : rows)
    {
        if (name != row.property)
            continue;

        auto xml = parseJuceXml (value.toString());
        if (xml == nullptr)
            return true;
        const auto tree = juce::ValueTree::fromXml (*xml);
        if (! tree.hasType ("envelopes"))
            return true;

        // The table is finished before it is posted, so the receiving side does not have to build
        // or convert anything.
        auto curve = std::make_shared<QLEnvelope> (QLLayerParameterHolder::createEnvelopeTable (tree, row.points, row.fill));
        if (row.timed != nullptr)
        {
            if (auto* slot = holder.findTimedEnvelope (row.timed))
                slot->pending.post (std::move (curve));
        }
        else
        {
            holder.pendingCurves[row.holderIndex].post (std::move (curve));
        }
        return true;
    }
    return false;
}

// Passes a layer setting on to the current sound; other sounds of the slot keep theirs. A known
// name gives true even when there is no sound to change.
bool QLSynthesiser::applySoundSetting (const juce::String& name, const juce::var& value)
{
    static const char* const names[] = { "layer_startoffset", "layer_stopoffset", "layer_loopstart", "layer_loopstop",
                                         "layer_loopxfade", "layer_looptype", "layer_pausedelay", "layer_lownote",
                                         "layer_highnote", "layer_rootnote", "layer_hqmode", "layer_rndmute", "layer_fadeout",
                                         "layer_scrub" };
    int which = -1;
    for (int i = 0; i < (int) juce::numElementsInArray (names); ++i)
        if (name == names[i])
            which = i;
    if (which < 0)
        return false;

    auto* sound = getCurrentSound();
    if (sound == nullptr)
        return true;

    const float v = (float) value;
    const float m = samplerParameterFromNormalised (name, v);
    // The case numbers are positions in the names table, so the two must be changed together;
    // default is the last name, layer_scrub. Offsets and loop points take the normalised value
    // itself, the others the value in the parameter's units. Notes are rounded because conversion
    // can land just below a whole number: 59.9999 has to become 60, where a cast would give 59.
    switch (which)
    {
        case 0:  sound->setStartOffset (v); break;
        case 1:  sound->setStopOffset (v); break;
        case 2:  sound->setLoopStart (v); break;
        case 3:  sound->setLoopStop (v); break;
        case 4:  sound->setLoopXfade (m); break;
        case 5:  sound->setLoopType ((int) m); break;
        case 6:  sound->setPauseDelay (m); break;
        case 7:  sound->setLowNote (juce::roundToInt (m)); break;
        case 8:  sound->setHighNote (juce::roundToInt (m)); break;
        case 9:  sound->setMidiRootNote (juce::roundToInt (m)); break;
        case 10: sound->setHighQuality ((int) m != 0); break;
        case 11: sound->setRandomMute (m != 0.0f); break;
        case 12: sound->setFadeOut (m); break;
        default: sound->setScrub (m != 0.0f); break;
    }
    return true;
}

// Entry point for changes in the trees the slot listens to. Changes in the audio tree set the
// voice count or the retrigger mode, changes in the effect tree go through the apply methods, and
// the remaining trees only mark the slot as used.
void QLSynthesiser::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Every restore sets the slot count of every slot: that alone leaves a slot as new.
    static const juce::Identifier slotCountId ("slotcount");
    if (! (tree == holder.modSettings && property == slotCountId))
        touched = true;

    const auto& value = tree.getProperty (property);

    if (tree == parameterView)
    {
        static const juce::Identifier voices ("layer_voices"), retrigger ("layer_retrigger");
        if (property == voices)
        {
            setVoiceCount ((int) samplerParameterFromNormalised ("layer_voices", (float) value));
        }
        else if (property == retrigger)
        {
            const int mode = (int) samplerParameterFromNormalised ("layer_retrigger", (float) value);
            // Mode 0 and a repeat of the mode last asked for leave the pending state alone.
            if (mode != 0 && mode != pendingRetrigger)
            {
                retriggerTaken.exchange (false);
                pendingRetrigger = mode;
            }
        }
        return;
    }

    if (tree != holder.effectTree)
        return;

    const auto name = property.toString();
    // Here the float conversion may be applied to a curve's XML text. That does no harm, since
    // applySwitch looks at the number only after the name has matched.
    if (applySwitch (name, (float) value) || applyCurve (name, value))
        return;
    if (name.startsWith ("tse") && applyTimedSetting (name, value))
        return;
    applySoundSetting (name, value);
}

// The reverse of applySoundSetting: when another sound becomes current, its settings are written
// back to the layer's parameters. The offsets and loop points are already normalised and go out
// unchanged; the others are converted first.
void QLSynthesiser::syncParametersFromCurrentSound()
{
    auto* sound = getCurrentSound();
    if (sound == nullptr)
        return;

    auto emit = [this] (const char* parameterId, float v) { holder.namedValue (parameterId, v); };
    emit ("layer_startoffset", sound->getStartOffset());
    emit ("layer_stopoffset", sound->getStopOffset());
    emit ("layer_loopstart", sound->getLoopStart());
    emit ("layer_loopstop", sound->getLoopStop());
    emit ("layer_loopxfade", samplerParameterToNormalised ("layer_loopxfade", sound->getLoopXfade()));
    emit ("layer_highnote", samplerParameterToNormalised ("layer_highnote", (float) sound->getHighNote()));
    emit ("layer_lownote", samplerParameterToNormalised ("layer_lownote", (float) sound->getLowNote()));
    emit ("layer_rootnote", samplerParameterToNormalised ("layer_rootnote", (float) sound->getMidiRootNote()));
    // These two go straight to effectTree, so the listener sends them back to the same sound. It
    // receives the value it already has, and since a tree reports only real changes, the round
    // trip ends there.
    holder.effectTree.setProperty ("layer_looptype", samplerParameterToNormalised ("layer_looptype", (float) sound->getLoopType()),
                                   nullptr);
    holder.effectTree.setProperty ("layer_hqmode", sound->isHighQuality(), nullptr);
    emit ("layer_pausedelay", samplerParameterToNormalised ("layer_pausedelay", sound->getPauseDelay()));
    emit ("layer_fadeout", samplerParameterToNormalised ("layer_fadeout", sound->getFadeOut()));
}
