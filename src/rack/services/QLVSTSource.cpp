/*
 * Runs the audition audio through the rack's slots one after the other, in place in the caller's
 * buffer. The audio callback holds one lock for the whole block and the slot setters swap pointers
 * and flags under the same lock, so a change lands between two blocks. prepareToPlay keeps the
 * rate and block size, with which setPlugIn and setRack prepare plug-ins that arrive later; a rate
 * of 0 means the stage is not prepared. The state records for saving are built from the same
 * slots.
 */
#include "rack/services/QLVSTSource.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

QLVSTSource::QLVSTSource (juce::AudioSource* in) : input (in) {}

QLVSTSource::~QLVSTSource() = default;

void QLVSTSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (lock);
    rate = sampleRate;
    blockSize = samplesPerBlockExpected;
    // Bypassed plug-ins are prepared too, so setBypass can switch one in later by changing its
    // flag alone.
    for (auto* plugIn : slots)
        if (plugIn != nullptr)
            plugIn->prepareToPlay (sampleRate, samplesPerBlockExpected);
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void QLVSTSource::releaseResources()
{
    const juce::ScopedLock sl (lock);
    if (input != nullptr)
        input->releaseResources();
    // Marks the stage as unprepared: setPlugIn and setRack then leave preparing to the next
    // prepareToPlay.
    rate = 0.0;
}

void QLVSTSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    if (inputEnabled && input != nullptr)
        input->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    for (int i = 0; i < numSlots; ++i)
    {
        auto* plugIn = slots[(size_t) i];
        if (plugIn == nullptr || bypassed[(size_t) i])
            continue;

        // A view on the caller's samples, not a copy: the plug-in writes its result straight into
        // frames startSample to startSample + numSamples - 1, where the next slot reads it.
        juce::AudioBuffer<float> region (info.buffer->getArrayOfWritePointers(), info.buffer->getNumChannels(),
                                         info.startSample, info.numSamples);
        // Cleared for every slot, so MIDI that one plug-in emits does not reach the next.
        midi.clear();
        plugIn->processBlock (region, midi);
    }
}

bool QLVSTSource::hasActivePlugIn() const
{
    const juce::ScopedLock sl (lock);
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i] != nullptr && ! bypassed[(size_t) i])
            return true;
    return false;
}

int QLVSTSource::getTotalLatencySamples() const
{
    const juce::ScopedLock sl (lock);
    int total = 0;
    // Slots run in series, so their delays add up: active slots of 256 and 64 frames and a
    // bypassed one of 512 give 320.
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i] != nullptr && ! bypassed[(size_t) i])
            total += slots[(size_t) i]->getLatencySamples();
    return total;
}

void QLVSTSource::setInputChannelsAll (int numInputChannels)
{
    if (numInputChannels <= 0)
        return;

    // A plug-in that cannot take the count keeps its own layout; the block then carries more
    // channels than it reads, which every processor tolerates.
    const juce::ScopedLock sl (lock);
    for (auto* plugIn : slots)
        if (plugIn != nullptr && plugIn->getBusCount (true) > 0 && plugIn->getTotalNumInputChannels() != numInputChannels)
            plugIn->setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::canonicalChannelSet (numInputChannels));
}

void QLVSTSource::setPlugIn (juce::AudioProcessor* effect, int slot, bool bypass)
{
    if (slot < 0 || slot >= numSlots)
    {
        jassertfalse;
        return;
    }

    // Done before the slot is filled, so that the callback does not meet an unprepared plug-in,
    // and outside the lock, so that a slow setup does not hold up a block.
    if (effect != nullptr && rate > 0.0)
        effect->prepareToPlay (rate, blockSize);

    const juce::ScopedLock sl (lock);
    slots[(size_t) slot] = effect;
    bypassed[(size_t) slot] = bypass;
}

void QLVSTSource::removePlugIn (int slot)
{
    setPlugIn (nullptr, slot, false);
}

void QLVSTSource::setBypass (int slot, bool bypass)
{
    if (slot < 0 || slot >= numSlots)
    {
        jassertfalse;
        return;
    }
    const juce::ScopedLock sl (lock);
    bypassed[(size_t) slot] = bypass;
}

bool QLVSTSource::isBypassed (int slot) const
{
    const juce::ScopedLock sl (lock);
    return slot >= 0 && slot < numSlots && bypassed[(size_t) slot];
}

juce::AudioProcessor* QLVSTSource::getPlugIn (int slot) const
{
    const juce::ScopedLock sl (lock);
    return slot >= 0 && slot < numSlots ? slots[(size_t) slot] : nullptr;
}

boost::shared_ptr<QLCFDictionary> QLVSTSource::getSlotState (int slot) const
{
    auto* plugIn = getPlugIn (slot);
    if (plugIn == nullptr)
        return {};

    juce::MemoryBlock state;
    plugIn->getStateInformation (state);

    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt (slot, "slot");
    record->setString (plugIn->getName(), "name");
    record->setBool (isBypassed (slot), "bypass");
    record->setData (state, "state");
    return record;
}

boost::shared_ptr<QLCFArray> QLVSTSource::copyRackState() const
{
    auto states = boost::make_shared<QLCFArray>();
    // Empty slots leave no gap in the array, which is why each record carries its own number: with
    // slots 0 and 5 filled there are two records, whose "slot" values are 0 and 5.
    for (int slot = 0; slot < numSlots; ++slot)
        if (auto record = getSlotState (slot))
            states->append (*record);
    return states;
}

void QLVSTSource::setRack (const std::array<juce::AudioProcessor*, numSlots>& plugIns, const std::array<bool, numSlots>& bypass)
{
    if (rate > 0.0)
        for (auto* plugIn : plugIns)
            if (plugIn != nullptr)
                plugIn->prepareToPlay (rate, blockSize);

    // Both arrays change under one lock, so no block runs new plug-ins with the old bypass flags.
    const juce::ScopedLock sl (lock);
    slots = plugIns;
    bypassed = bypass;
}

void QLVSTSource::restoreMidiLearn (const juce::var& assignments, int slot)
{
    if (slot < 0 || slot >= numSlots)
    {
        jassertfalse;
        return;
    }
    const juce::ScopedLock sl (lock);
    midiLearn[(size_t) slot] = assignments;
}

juce::var QLVSTSource::getMidiLearn (int slot) const
{
    const juce::ScopedLock sl (lock);
    return slot >= 0 && slot < numSlots ? midiLearn[(size_t) slot] : juce::var();
}

void QLVSTSource::moveSlot (int, int)
{
    jassertfalse;
}
