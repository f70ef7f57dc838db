#pragma once

#include "rack/hosting/QLVSTEffect.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <functional>
#include <memory>

class QLCFArray;

/**
    A chain of 24 plug-in slots passed around as one value: a snapshot of the rack that a file
    transfer, the sampler's loader or the audition chain takes and runs on its own. It only holds
    counted references (a chain built from the rack shares the rack's live effects); only
    `instantiateCopies` makes new plug-in instances, which it keeps in `copies`.

    A slot is active when it holds an effect, its bypass flag is clear and the effect is not
    monitor-only. Not locked: a chain is filled before it is shared and then only read.
*/
struct VSTPlugInSupport
{
    static constexpr int numSlots = 24;

    VSTPlugInSupport();
    virtual ~VSTPlugInSupport();

    /** A slot above 23 is asserted and changes nothing. */
    void setSlot (QLVSTEffect::Ptr effect, juce::uint8 slot, bool bypass);
    QLVSTEffect::Ptr getSlot (int slot) const;
    bool isBypassed (int slot) const noexcept;

    void setNonRealtimeAll (bool isNonRealtime);
    /** A slot holds an effect that is not bypassed (and, when asked, not monitor-only). */
    bool hasActivePlugIn (bool excludeMonitorOnly) const;
    /** The widest output of the active slots; 0 when none is active. */
    int getMaxOutputChannels() const;

    /** "dsp" with each filled slot's description tree plus "position" and "bypass". */
    juce::ValueTree getDescriptionTree() const;
    /** Each filled slot's state dictionary plus "slotnumber", "bypass_state" and
        "audition_mode"; null when no slot gives one. */
    boost::shared_ptr<QLCFArray> getStateArray() const;

    /** Fills the empty `target` with new instances of the active slots' plug-ins, each given its
        original's state and layouts, packed into slots 0, 1, ... without bypass. Blocks until
        every creation has called back (on the message thread it keeps the message loop running),
        then posts `completion` to the message thread. A plug-in that cannot be made is logged
        ("Instantiate Error:") and left out. */
    void instantiateCopies (std::shared_ptr<VSTPlugInSupport> target, std::function<void()> completion);

    /** Unprepares every filled slot. */
    void releaseAll();

    std::array<QLVSTEffect::Ptr, numSlots> slots;
    std::array<bool, numSlots> bypass {};
    juce::ReferenceCountedArray<QLVSTEffect> copies;

    /** Adds plug-in formats beyond JUCE's default ones to the copies' format manager (tests
        register a format for their in-process plug-ins). */
    static void setExtraFormats (std::function<void (juce::AudioPluginFormatManager&)> adder);

    JUCE_DECLARE_NON_COPYABLE (VSTPlugInSupport)
};

/** What the sampler's loader stores under "_SamplerDSPRack": exactly `getStateArray`. */
boost::shared_ptr<QLCFArray> copyPlugInSupportState (const VSTPlugInSupport& chain);
