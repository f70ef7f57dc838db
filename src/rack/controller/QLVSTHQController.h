#pragma once

#include "QLJuce.h"
#include "rack/hosting/QLVSTEffect.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class AudioPlugInDeleter;
class HQEffectHolder;
class QLCFArray;
class QLCFDictionary;
class QLMidiLearn;
class QLPlugInDatabase;
class QLVSTPresetDB;
struct VSTPlugInSupport;
using QLPlugInSupport = VSTPlugInSupport;

/**
    The processing rack: 24 slots (0-23), each empty or holding one hosted plug-in with its
    editor window and its state tree. It opens plug-ins into slots, closes them (deleting them
    later, on the message thread), moves them, keeps their bypass and monitor-only flags, shows,
    hides and arranges their editors, records the parameters the user touches, hands out the
    rack as a plug-in chain, and saves and recalls the whole rack (the last-state file, preset
    files, the preset database and sounds' metadata).

    The audition player keeps its chain in step with the rack through the seven callbacks below
    (slot n of the rack is slot n of the audition chain); the main window's content binds them.
    An empty callback is skipped.

    One controller for the run, held by counted references. Everything runs on the message
    thread except audioProcessorParameterChanged, which a plug-in may call from its own threads:
    it only writes atomics there, and the touched fields are brought up to date on the message
    thread (applyPendingTouches).
*/
class QLVSTHQController : public juce::ReferenceCountedObject,
                          public juce::AudioProcessorListener,
                          public juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLVSTHQController>;
    static constexpr int numSlots = 24;

    /** The controller, made on first use; it lives while someone holds it. */
    static Ptr getInstance();
    /** The controller when it has been made, else null (callers that must not make it). */
    static Ptr getInstanceIfCreated();

    ~QLVSTHQController() override;

    //==============================================================================
    // The audition chain's side.

    /** Called first thing when a slot closes. */
    std::function<void (int slot)> removePlugIn;
    std::function<void (int slot, bool bypass)> setBypass;
    /** A replace-mode move (insert is then always false). */
    std::function<void (int from, int to, bool insert)> movePlugIn;
    /** An insert-mode move: the complete new chain. */
    std::function<void (std::shared_ptr<VSTPlugInSupport> chain)> setChain;
    /** Posted after a plug-in opened; the flag is read from the slot's tree when it runs. */
    std::function<void (QLVSTEffect::Ptr effect, int slot, bool bypass)> setPlugIn;
    /** Posted when a recalled slot carries MIDI-learn mappings. */
    std::function<void (const juce::var& mappings, int slot)> setMidiLearn;
    /** A filled slot's state dictionary, as the rack state stores it. */
    std::function<boost::shared_ptr<QLCFDictionary> (int slot)> getSlotState;

    /** Emitted after every change of slots, flags, editors or a recall. */
    boost::signals2::signal<void()> rackChanged;
    /** Emitted for each slot a recall opened: name, bypassed, slot, the slot's tree. */
    boost::signals2::signal<void (const juce::String&, bool, int, const juce::ValueTree&)> rackRowChanged;

    boost::signals2::connection connectRackRowListener (std::function<void (const juce::String&, bool, int, const juce::ValueTree&)> listener);

    //==============================================================================
    // Slots.

    /** Opens the plug-in into the slot (which the caller has emptied or means to replace). A
        plug-in whose file moved is looked up in the catalogue and tried once more. */
    juce::Result openPlugInInSlot (const juce::PluginDescription& description, juce::AudioPluginFormat* format,
                                   int slot, bool showEditor, bool unify);
    void closeSlot (int slot, bool deferDelete);
    void closeAllPlugIns (bool deferDelete);
    /** Replace mode puts from's plug-in into to (closing what was there); insert mode takes it
        out and inserts it before to, shifting the others. */
    void moveSlot (int from, int to, bool insert);
    void setSlotBypass (int slot, bool bypassed);
    void setSlotMonitorOnly (int slot, bool monitorOnly);

    QLVSTEffect::Ptr getSlotEffect (int slot) const;
    bool hasAnyPlugIn() const;
    /** 24 values in slot order: void, or {"name", "bypassed", "monitoronly"}. */
    juce::var getSlotSummaries() const;
    /** The slot's tree ("pluginstate"); invalid for an empty slot. */
    juce::ValueTree getSlotStateTree (int slot) const;
    /** The slot's holder (tests and the rack rows); null for an empty slot. */
    HQEffectHolder* getHolder (int slot) const;

    /** A new chain sharing the rack's live effects and bypass flags; null when no slot is active
        unless `keepWhenInactive` asks for it even then. */
    std::shared_ptr<QLPlugInSupport> makePlugInSupport (bool keepWhenInactive = false) const;

    juce::StringArray getProgramNames (int slot) const;
    void setCurrentProgram (int slot, int program);

    /** Whether any of the 24 slots holds a plug-in (the main content's menu tick). */
    bool anySlotHoldsPlugIn() const  { return hasAnyPlugIn(); }

    //==============================================================================
    // Editors.

    void showEditor (int slot, bool unify);
    void toggleEditor (int slot);
    void closeEditor (int slot);
    void closeAllEditors();
    void showAllEditors();
    void toggleAllEditors();
    /** Packs every editor window into the main display's user area. */
    void arrangeEditorWindows();
    /** Brings every visible editor window forward, without taking the focus. */
    void bringEditorsToFront();

    //==============================================================================
    // Touched parameters and MIDI learn.

    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** Brings the holders' touched fields up to date with the touches reported since. */
    void applyPendingTouches();
    /** "touched" with each touched slot's "fx" tree plus "slot"; invalid when none has one. */
    juce::ValueTree getTouchedParameters();

    //==============================================================================
    // Rack state.

    /** Every filled slot's state dictionary (through getSlotState), with "visible" and
        "bounds" of its editor window; empty when the callback is unset. */
    boost::shared_ptr<QLCFArray> copyRackState() const;
    /** Writes the rack to "lastdspstate.plist" (through "lastdspstatebu.plist"); an empty rack
        leaves the file as it is. */
    void saveLastState();
    /** Reopens the rack from a state array: void when every plug-in opened, else an array of
        {"name", "slot", "error"}. A null array only announces a change. */
    juce::var loadRackState (boost::shared_ptr<QLCFArray> state);
    /** A rack preset file (an XML property list whose root is the array); anything else leaves
        the rack as it is. */
    void loadPresetFile (const juce::File& file);
    void loadPresetByName (const juce::String& name);
    juce::var loadPresetById (int presetId);
    /** Stores the rack's state in the preset; a save that fails is shown ("Write Error", naming
        the preset and the file) and returned. An empty rack stores nothing and succeeds. */
    juce::Result savePreset (int presetId);
    /** Opens the plug-in of the file whose unique ID (decimal text) matches, else the file's
        first plug-in. */
    juce::Result openMatchingPlugIn (const juce::String& path, const juce::String& uniqueId, int slot,
                                     bool showEditor, bool unify);

    static juce::File getLastStateFile();

    //==============================================================================
    // Presets and scans.

    QLVSTPresetDB& getPresetDatabase() const noexcept  { return *presets; }
    void importPresetDatabase (const juce::File& file);
    void deletePresetFolder (int folderId);
    void deletePreset (int presetId);
    juce::StringArray listRecentPresets();
    juce::var getPresetRecord (int presetId);
    juce::ValueTree getPresetTree();

    enum class ScanKind { newFiles, fullRescan, wavesShells };

    /** Runs the plug-in scanner with its progress window until it ends: keeping the catalogue,
        only files it lacks are examined; else every file is examined again. Returns what the
        run returned (false when it was cancelled). */
    bool scanForNewPlugIns (bool keepCatalogue);
    /** The same, keeping the catalogue, once every Waves shell's entries are forgotten. */
    bool rescanWavesShells();
    /** Runs one kind of scan: new files, a full rescan (the catalogue emptied first) or a rescan
        of the Waves shells, with its progress window or without (then waiting for it). On the
        message thread; returns when the scan has ended, with what the run returned. Counts the
        scans. */
    bool runScan (ScanKind kind, bool showProgress);
    int getNumScans() const noexcept  { return numScans; }

    //==============================================================================
    /** The main window's content: its window owns the editor windows (not owned; null clears). */
    void registerContent (juce::Component* content)  { registeredContent = content; }
    juce::Component* getRegisteredContent() const noexcept  { return registeredContent; }

    /** The plug-in format of a format name ("VST3", else VST 2). */
    juce::AudioPluginFormat* getFormat (const juce::String& formatName) const;

    void timerCallback() override;

private:
    QLVSTHQController();

    bool isSlot (int slot) const;
    void emitRackChanged();
    void mirrorInstances();
    juce::AudioPluginFormat* formatFor (const juce::PluginDescription& description) const;
    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription& description,
                                                            juce::AudioPluginFormat& format) const;
    bool resolveAgainstCatalogue (QLPlugInDatabase& catalogue, juce::PluginDescription& description) const;
    void recallEntry (QLPlugInDatabase& catalogue, QLCFDictionary& entry, int index, juce::Array<juce::var>& failures);
    void recallOldEntry (QLPlugInDatabase& catalogue, QLCFDictionary& entry, int index, juce::Array<juce::var>& failures);
    void recallCurrentEntry (QLPlugInDatabase& catalogue, QLCFDictionary& entry, int index, juce::Array<juce::var>& failures);

    std::array<boost::shared_ptr<HQEffectHolder>, numSlots> slots;
    std::unique_ptr<AudioPlugInDeleter> deleter;
    std::unique_ptr<QLVSTPresetDB> presets;
    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    juce::ReferenceCountedObjectPtr<QLMidiLearn> midiLearn;

    // What the plug-ins' threads see of the rack: each slot's instance, and the touches they
    // reported (the last index and the touched bits of the first parameters) for the message
    // thread to take over.
    static constexpr int touchWords = 64;
    std::array<std::atomic<juce::AudioProcessor*>, numSlots> slotInstances;
    std::array<std::atomic<int>, numSlots> pendingTouchIndex;
    std::array<std::array<std::atomic<juce::uint64>, touchWords>, numSlots> pendingTouchBits;
    std::atomic<int> lastTouchedSlot { -1 };

    int numScans = 0;
    juce::Component* registeredContent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLVSTHQController)
};
