/*
 * Keeps three arrays indexed by slot: the raw processor pointer that readers use, its bypass flag,
 * and an owning pointer that is set when the chain holds its own copy. The setters keep them in
 * step, so an owning pointer is either null or equal to the raw one. Queries and state export walk
 * the slots in index order. instantiateFromState() fills another chain through a process-wide
 * factory, which has its own mutex.
 */
#include "rack/services/QLPlugInSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <mutex>

namespace
{
std::mutex qlInstantiatorLock;

QLPlugInSupport::Instantiator& qlInstantiator()
{
    static QLPlugInSupport::Instantiator instantiator;
    return instantiator;
}

// Used by the setters: a bad index asserts in debug builds and is ignored in release builds.
// getPlugIn() and isBypassed() do their own test without asserting and answer null or false.
bool qlIsSlot (int slot)
{
    jassert (slot >= 0 && slot < QLPlugInSupport::numSlots);
    return slot >= 0 && slot < QLPlugInSupport::numSlots;
}
}

QLPlugInSupport::QLPlugInSupport() = default;

QLPlugInSupport::QLPlugInSupport (std::vector<juce::AudioProcessor*> chain)
{
    int slot = 0;
    // Processors beyond the last slot are dropped: given 30, slots 0 to 23 take the first 24. A
    // null entry still uses up a slot.
    for (auto* plugIn : chain)
        if (slot < numSlots)
            slots[(size_t) slot++] = plugIn;
}

QLPlugInSupport::~QLPlugInSupport() = default;

void QLPlugInSupport::setPlugIn (int slot, juce::AudioProcessor* plugIn, bool bypass)
{
    if (! qlIsSlot (slot))
        return;
    // Destroys a copy the slot owned, so pointers obtained for it earlier are dead from here on.
    // The processor passed in must therefore not be that same copy.
    owned[(size_t) slot].reset();
    slots[(size_t) slot] = plugIn;
    bypassed[(size_t) slot] = bypass;
}

void QLPlugInSupport::setOwnedPlugIn (int slot, std::unique_ptr<juce::AudioProcessor> plugIn, bool bypass)
{
    if (! qlIsSlot (slot))
        return;
    // The raw pointer has to be read before the move below, which leaves plugIn null. That move
    // also destroys any copy the slot owned before.
    slots[(size_t) slot] = plugIn.get();
    bypassed[(size_t) slot] = bypass;
    owned[(size_t) slot] = std::move (plugIn);
}

void QLPlugInSupport::setBypass (int slot, bool bypass)
{
    if (qlIsSlot (slot))
        bypassed[(size_t) slot] = bypass;
}

juce::AudioProcessor* QLPlugInSupport::getPlugIn (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots ? slots[(size_t) slot] : nullptr;
}

bool QLPlugInSupport::isBypassed (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots && bypassed[(size_t) slot];
}

std::vector<juce::AudioProcessor*> QLPlugInSupport::getPlugIns() const
{
    std::vector<juce::AudioProcessor*> active;
    for (int slot = 0; slot < numSlots; ++slot)
        if (slots[(size_t) slot] != nullptr && ! bypassed[(size_t) slot])
            active.push_back (slots[(size_t) slot]);
    return active;
}

bool QLPlugInSupport::isEmpty() const noexcept
{
    for (auto* plugIn : slots)
        if (plugIn != nullptr)
            return false;
    return true;
}

bool QLPlugInSupport::hasActivePlugIn (bool testEffectBypass) const
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* plugIn = slots[(size_t) slot];
        if (plugIn == nullptr || bypassed[(size_t) slot])
            continue;
        // A plug-in may also be bypassed through its own parameter, whose range is 0 to 1: at 0.7
        // the slot is skipped, at 0.2 it counts as active. A plug-in without such a parameter
        // counts as active.
        if (testEffectBypass)
            if (auto* bypass = plugIn->getBypassParameter())
                if (bypass->getValue() >= 0.5f)
                    continue;
        return true;
    }
    return false;
}

int QLPlugInSupport::getMaxEffectValue() const
{
    int widest = 0;
    // Only the slot flag excludes a processor here; one bypassed by its own parameter still
    // counts. A 2-in, 2-out effect followed by a 2-in, 6-out one gives 6.
    for (auto* plugIn : getPlugIns())
        widest = juce::jmax (widest, plugIn->getTotalNumInputChannels(), plugIn->getTotalNumOutputChannels());
    return widest;
}

// Bypassed slots are switched too. A borrowed processor is its owner's live instance, so it keeps
// this mode until it is set back.
void QLPlugInSupport::setNonRealtimeAll (bool nonRealtime)
{
    for (auto* plugIn : slots)
        if (plugIn != nullptr)
            plugIn->setNonRealtime (nonRealtime);
}

juce::ValueTree QLPlugInSupport::applySlotState() const
{
    juce::ValueTree dsp ("dsp");
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* plugIn = slots[(size_t) slot];
        if (plugIn == nullptr)
            continue;

        juce::MemoryBlock state;
        plugIn->getStateInformation (state);

        juce::ValueTree child ("plugin");
        child.setProperty ("name", plugIn->getName(), nullptr);
        child.setProperty ("state", state.toBase64Encoding(), nullptr);
        // Empty slots write no child, so the index must be stored: plug-ins in slots 0 and 3 give
        // two children with positions 0 and 3.
        child.setProperty ("position", slot, nullptr);
        child.setProperty ("bypass", bypassed[(size_t) slot], nullptr);
        dsp.appendChild (child, nullptr);
    }
    return dsp;
}

// Walks the slots as applySlotState() does, but keeps the state as raw bytes. An empty chain gives
// an empty array, not null.
boost::shared_ptr<QLCFArray> QLPlugInSupport::getStateArray() const
{
    auto states = boost::make_shared<QLCFArray>();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* plugIn = slots[(size_t) slot];
        if (plugIn == nullptr)
            continue;

        juce::MemoryBlock state;
        plugIn->getStateInformation (state);

        QLCFDictionary record;
        record.setInt (0, "audition_mode");
        record.setInt (slot, "slotnumber");
        record.setBool (bypassed[(size_t) slot], "bypass_state");
        record.setString (plugIn->getName(), "name");
        record.setData (state, "state");
        states->append (record);
    }
    return states;
}

void QLPlugInSupport::instantiateFromState (QLPlugInSupport& target, std::function<void()> done) const
{
    // Copied under the lock and called outside it, so creating plug-ins doesn't hold the mutex and
    // an instantiator could call setInstantiator() without deadlock.
    Instantiator instantiator;
    {
        const std::lock_guard<std::mutex> hold (qlInstantiatorLock);
        instantiator = qlInstantiator();
    }

    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* original = slots[(size_t) slot];
        if (original == nullptr)
        {
            // Empties the target's slot as well, so nothing it held before remains in the copied
            // chain.
            target.setPlugIn (slot, nullptr, false);
            continue;
        }

        std::unique_ptr<juce::AudioProcessor> copy;
        if (instantiator != nullptr)
            copy = instantiator (*original);

        // Also taken when the instantiator returns null for just this plug-in, so a target can mix
        // owned and borrowed slots. A borrowed original must outlive the target's use of it.
        if (copy == nullptr)
        {
            target.setPlugIn (slot, original, bypassed[(size_t) slot]);
            continue;
        }

        juce::MemoryBlock state;
        original->getStateInformation (state);
        // With no state bytes the copy stays as the instantiator made it.
        if (state.getSize() > 0)
            copy->setStateInformation (state.getData(), (int) state.getSize());
        target.setOwnedPlugIn (slot, std::move (copy), bypassed[(size_t) slot]);
    }

    // Runs on the calling thread, before this method returns and after every slot is filled.
    if (done != nullptr)
        done();
}

// Includes borrowed and bypassed processors. They stay in their slots but need preparing again
// before they process audio.
void QLPlugInSupport::releaseAll()
{
    for (auto* plugIn : slots)
        if (plugIn != nullptr)
            plugIn->releaseResources();
}

// An empty function removes the instantiator, after which copied chains borrow their processors.
void QLPlugInSupport::setInstantiator (Instantiator instantiator)
{
    const std::lock_guard<std::mutex> hold (qlInstantiatorLock);
    qlInstantiator() = std::move (instantiator);
}
