#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLCFArray;

/**
    A chain of 24 plug-in slots, each with a bypass flag, as an offline conversion takes the rack:
    made by the rack controller (QLVSTHQController::makePlugInSupport) and shared through shared
    pointers by the conversions and sampler loads that use it.

    A slot either borrows a processor (the rack's own instances, which stay the rack's) or owns
    one (the copies instantiateFromState makes for a conversion of its own). The chain takes no
    lock: it is filled before a conversion starts and only read while it runs.
*/
class QLPlugInSupport
{
public:
    static constexpr int numSlots = 24;

    /** Makes a new instance of a plug-in for another chain (the same plug-in, its state not yet
        set). The rack installs it once plug-ins are hosted; the processors of our own double of
        a plug-in in tests install theirs. */
    using Instantiator = std::function<std::unique_ptr<juce::AudioProcessor> (juce::AudioProcessor& original)>;

    /** An empty chain. */
    QLPlugInSupport();
    /** The processors in slots 0, 1, ... in order, none bypassed, all borrowed. */
    explicit QLPlugInSupport (std::vector<juce::AudioProcessor*> chain);
    ~QLPlugInSupport();

    /** Borrows the processor (null empties the slot). Slots outside 0..23 are ignored (asserted). */
    void setPlugIn (int slot, juce::AudioProcessor* plugIn, bool bypass);
    /** Takes ownership of the processor. */
    void setOwnedPlugIn (int slot, std::unique_ptr<juce::AudioProcessor> plugIn, bool bypass);
    void setBypass (int slot, bool bypass);

    juce::AudioProcessor* getPlugIn (int slot) const noexcept;
    bool isBypassed (int slot) const noexcept;

    /** The filled, not bypassed slots' processors in slot order. */
    std::vector<juce::AudioProcessor*> getPlugIns() const;
    /** No slot holds a processor. */
    bool isEmpty() const noexcept;

    /** A slot holds a processor that is not bypassed; with testEffectBypass also the effect's own
        bypass parameter must be off. */
    bool hasActivePlugIn (bool testEffectBypass = true) const;

    /** The largest channel count (inputs or outputs) of the active slots' processors; 0 when none. */
    int getMaxEffectValue() const;

    /** Every processor to non-realtime (offline) processing, or back. */
    void setNonRealtimeAll (bool nonRealtime);

    /** The chain's state as a tree "dsp": one child "plugin" per filled slot with "name", the
        processor's state bytes as base-64 "state", and "position" (slot index) and "bypass". */
    juce::ValueTree applySlotState() const;

    /** The slot records of the filled slots: "audition_mode" (0: a transfer chain), "slotnumber",
        "bypass_state", "name" and the state bytes "state". */
    boost::shared_ptr<QLCFArray> getStateArray() const;

    /** Fills the target with new instances of this chain's plug-ins (each given this one's state
        and bypass flag, owned by the target) and then calls done. Without an installed
        instantiator (plug-ins are not hosted yet) the target borrows this chain's processors. */
    void instantiateFromState (QLPlugInSupport& target, std::function<void()> done) const;

    /** Releases (unprepares) every filled slot. */
    void releaseAll();

    static void setInstantiator (Instantiator instantiator);

private:
    std::array<juce::AudioProcessor*, numSlots> slots {};
    std::array<bool, numSlots> bypassed {};
    std::array<std::unique_ptr<juce::AudioProcessor>, numSlots> owned;

    JUCE_DECLARE_NON_COPYABLE (QLPlugInSupport)
};
