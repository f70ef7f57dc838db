#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <functional>
#include <memory>

class QLCFArray;
class QLCFDictionary;
struct VSTPlugInSupport;
using QLPlugInSupport = VSTPlugInSupport;
class QLVSTEffect;

/**
    The plug-in rack's controller as the main window sees it: the rack window's slot operations go
    to the callbacks below, which the main content binds to the audition player, and the rack's
    state is read through them at close. One controller for the run, held by counted references;
    the content drops its reference at quit (before the player goes).
*/
class QLVSTHQController : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLVSTHQController>;

    /** The controller, made on first use; it lives while someone holds it. */
    static Ptr getInstance();
    /** The controller when it has been made, else null (callers that must not make it). */
    static Ptr getInstanceIfCreated();

    std::function<void (juce::ReferenceCountedObjectPtr<QLVSTEffect> effect, int slot, bool bypass)> setPlugIn;
    std::function<void (int slot)> removePlugIn;
    std::function<void (int slot, bool bypass)> setBypass;
    std::function<void (std::shared_ptr<VSTPlugInSupport> chain)> setChain;
    std::function<void (int from, int to)> movePlugIn;
    std::function<void (const juce::var& assignments, int slot)> setMidiLearn;
    /** Stops and restarts playback around a step that changes nothing else. */
    std::function<void()> restartPlayback;
    std::function<boost::shared_ptr<QLCFDictionary> (int slot)> getSlotState;
    /** The state of every slot, as the rack stores it; null or empty when the rack is empty. */
    std::function<boost::shared_ptr<QLCFArray>()> getRackState;
    /** Loads a verified rack state (recall of a transferred file); unset while no rack is shown. */
    std::function<void (boost::shared_ptr<QLCFArray>)> loadRackState;

    boost::shared_ptr<QLCFArray> copyRackState() const;

    //==============================================================================
    // The rack window's side.

    enum class ScanKind { newFiles, fullRescan, wavesShells };

    /** Runs the plug-in scanner for new files (with its progress window when asked); counts the
        scans. */
    void scanForNewPlugIns (bool showProgress);
    /** Runs one kind of scan: new files, a full rescan (the catalogue emptied first) or a rescan
        of the Waves shells. On the message thread; returns when the scan has ended. */
    void runScan (ScanKind kind, bool showProgress);
    int getNumScans() const noexcept  { return numScans; }

    /** Whether any of the 24 slots holds a plug-in. */
    bool anySlotHoldsPlugIn() const;

    /** The main window's content the rack reports to (not owned; null clears). */
    void registerContent (juce::Component* content)  { registeredContent = content; }
    juce::Component* getRegisteredContent() const noexcept  { return registeredContent; }

    /** The owner's stored function (no arguments). */
    std::function<void()> storedFunction;
    /** Imports a preset database file into the rack's preset database; false when it cannot. */
    std::function<bool (const juce::File&)> importPresetDatabase;

    /** The rack's current chain (24 slots) for an offline conversion; null until the rack binds
        `makeChain`, and null when no slot is active unless `keep` asks for the chain even then
        (the region exporter does not). */
    std::shared_ptr<QLPlugInSupport> makePlugInSupport (bool keep = false) const;
    std::function<std::shared_ptr<QLPlugInSupport> (bool keep)> makeChain;

private:
    QLVSTHQController() = default;

    int numScans = 0;
    juce::Component* registeredContent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLVSTHQController)
};
