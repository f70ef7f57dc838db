#pragma once

#include "controller/loadedsound/playerAttributes.h"
#include "foundation/threads/BoostVoidSignalMessage.h"
#include "sampler/engine/midi/QLSamplerMidiMonitor.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/fx/dsp/VUMeterBank.h"

#include <boost/function.hpp>
#include <boost/signals2.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QLApplication;
class QLCFDictionary;
class QLSamplerDB;
class QLSamplerMainPage;
class SamplerPreset;


/**
    The sampler's audio engine: its slots (QLSynthesiser, eight by default), the loader thread
    that converts sounds for them, and the hand-over of what the loader and the audio thread
    produce to the message thread, where the page, the processor's Values and its signals live.

    Audio thread (processBlock): drains the control queue and the secondary MIDI queue, takes the
    main input's notes and fixed controllers, runs every slot's modulation sources into their
    destinations, renders the side-chain senders and then the other slots into the output, with
    two stem channels per slot, applies the master gain and meters the result. It never touches
    the Values, the signals or the page: it posts the actions that do.

    Message thread: slot management and restores, under slotLock, which the audio thread holds
    for the whole of a block's slot work.
*/
class QLSamplerAudioProcessor : public juce::AudioProcessor,
                                private juce::Value::Listener,
                                private juce::ValueTree::Listener
{
public:
    static constexpr int defaultSlots = 8;
    static constexpr int maxSlots = 128;
    static constexpr int secondaryCapacity = 100;

    QLSamplerAudioProcessor();
    ~QLSamplerAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override  { return "Quillon Ferrite"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return true; }
    bool producesMidi() const override  { return true; }
    /** The sampler page (createSamplerPage) in an editor that owns it, for a host of the
        processor; the player keeps the page itself instead. None, and no editor, while no page
        maker is installed. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    /** Appends the whole sampler as one serialised SamplerPreset: output gain, the identity of
        the state last loaded (a new uuid when it had none) and one container per slot. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Message thread: replaces the whole sampler by the state the bytes hold (8 slots at the
        least). Bytes that do not parse change nothing. A slot nothing has changed since it was
        made (QLSynthesiser::isAsNew) serves as the new slot at its index, and the new slots take
        the voices no note has used from the slots that go. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    /** Renders the current patch offline at the note and returns the result text (the written
        file's path); empty when nothing was written or no renderer is installed. */
    virtual juce::String render (int note, QLCFDictionary* properties);

    /** What render runs: the offline render of the sampler presets, which stands above the
        engine and installs itself at start-up. Message thread. */
    using Renderer = std::function<juce::String (QLSamplerAudioProcessor&, int note, QLCFDictionary* properties)>;
    static void setRenderer (Renderer renderer);

    /** Message thread: lists a finished recording first in the recordings tree (an existing file
        only), with its settings when given. */
    virtual void addRecording (const juce::File& file, boost::shared_ptr<QLCFDictionary> settings);
    /** The settings stored for a recording; null without a store or for an id not above 0. */
    boost::shared_ptr<QLCFDictionary> getRecordingSettings (int recid);
    void clearRecordings();
    /** The recordings store's tree (type "1"; one child of type "0" per recording, newest first). */
    juce::ValueTree getRecordingsTree() const  { return recordingsTree; }

    /** One message (at most 3 bytes) from the secondary MIDI input, on its thread. A full queue
        drops the message (only the audio thread empties the queue). */
    void pushSecondaryMidi (const juce::MidiMessage& message);
    int getNumSecondaryMessages() const noexcept  { return secondaryMessages; }

    /** The names of the primary (notes) and secondary (controls) MIDI input devices; the MIDI
        support opens whatever they name. */
    juce::Value primaryMidiDevice, secondaryMidiDevice;

    /** The bytes of the last setStateInformation, whether they parsed or not. */
    const juce::MemoryBlock& getRestoredState() const noexcept  { return state; }
    int getNumRecordings() const noexcept  { return recordingsTree.getNumChildren(); }

    //==============================================================================
    // The identity of the current preset, kept from the state last loaded and written with
    // every state.
    const SamplerPreset& getPreset() const noexcept  { return *preset; }
    /** The preset's file (empty when unset). */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& path);
    bool carriesPreservedText() const;
    /** The tags as JSON text. */
    void setPresetTags (const juce::var& tags);
    void setPresetUuid (const char* uuid);
    /** Forgets the preset: every field, its file and identity included. */
    void clearPreset();

    /** Audio by reference, for restores (set by the preset loader while it restores). */
    std::function<QLSharedAudio (const juce::String&)> referenceProvider;
    /** Decodes a sound's source for restores; the loader's decoding unless replaced. */
    std::function<QLSharedAudio (QLSharedAttributes)> sourceProvider;

    std::atomic<bool> prepared { false };
    void clearPrepared() noexcept  { prepared = false; }

    //==============================================================================
    // Signals for the player and the pages (emitted on the message thread).
    boost::signals2::signal<void (int)> loadControllerSignal, controller104Signal, controller105Signal;
    /** A sound the sampler gives back to the program (the page's recall); the application
        controller makes it the player's current sound, on the message thread whichever thread
        emits it. */
    boost::signals2::signal<void (const playerAttributes&)> playerAttributesSignal;
    boost::signals2::signal<juce::File (std::shared_ptr<QLCFDictionary>)> recordingFileSignal;
    std::function<playerAttributes()> playerHook;
    /** The sound selected in the DAW (REAPER's selected item, through its extension), with its
        in and out points; a record without a source when there is none. Installed by the
        application controller; "Load Current Sound From REAPER" stays off while it is empty. */
    std::function<playerAttributes()> dawSoundProvider;

    //==============================================================================
    // Slots (message thread).
    int getNumSlots() const noexcept  { return slots.size(); }
    QLSynthesiser* getSlot (int index) const noexcept  { return slots[index]; }
    void addSlot (QLSamplerMainPage* page);
    void duplicateSlot (int index, QLSamplerMainPage* page);
    void removeSlot (int index);
    void removeAllSlots();
    void createDefaultSlots (QLSamplerMainPage* page);
    void clearSlot (int index);
    void restoreSlotFromContainer (const class SamplerContainer& container, int index);
    void allNotesOff();

    /** The slots' own saved forms (QLSamplerAudioProcessorState.cpp). Slot 0 written into a
        container (false without slots); the current slot's "synth" tree restored (then its
        parameters follow its current sound) or written under `parent` (nothing without a
        current slot); the tree "items" with one regions tree per slot that has a sound, in slot
        order (what the REAPER export lays out). */
    bool writeFirstSlotToContainer (class SamplerContainer& container);
    void restoreCurrentSlotFromTree (const juce::ValueTree& synthTree);
    void writeCurrentSlotToTree (juce::ValueTree& parent);
    juce::ValueTree createItemsTree() const;

    /** The slot the page shows and MIDI channel 1 plays. */
    juce::Value currentSlot;
    int getCurrentSlotIndex() const noexcept  { return currentSlotIndex.load(); }
    /** The master volume slider's value, 0..1 (0.5 is unity). */
    juce::Value masterVolume;
    juce::Value sampleRateValue, slotCount;
    float getMasterGain() const noexcept  { return masterGain.load(); }
    void setMasterGain (float gain) noexcept  { masterGain = gain; }

    //==============================================================================
    // Sounds.
    void loadIntoSlot (const playerAttributes& request, int slot);
    /** Message thread: loads item index of the slot's load history (0 the newest, the sound the
        slot holds) into the slot again. The item leaves the history, which the load puts first
        again. False, loading nothing, when the slot or the item is not there. */
    bool loadFromHistory (int slot, int index);
    /** Message thread: what the load controller does for the slot it addresses. After controller
        108 stepped back into the slot's load history (its depth above 0), the sound that far back
        is loaded (the oldest kept when the steps went past it) and the depth starts again at 0;
        with no step taken or no earlier sound kept, loadControllerSignal asks for the program's
        current sound, as the slot's LOAD button does. */
    void loadControllerPressed (int slot);
    /** The loader's sink (loader thread): into the slot, or through the sound preset the file
        carries. */
    void handleLoadedSound (QLSharedAttributes request, QLSharedAudio audio, unsigned sampleRate, const juce::BigInteger& notes,
                            bool resetControls, int slot, int rootNote);
    /** Message thread: rebuilds the slot from the SoundPreset bytes with the loaded audio. */
    static void applySoundPreset (QLSamplerAudioProcessor* processor, std::shared_ptr<juce::MemoryBlock> bytes, int slot,
                                  QLSharedAudio audio, QLSharedAttributes request);
    /** Converts the record's sound on the calling thread (for state restores). */
    QLSharedAudio loadAudioNow (QLSharedAttributes attributes);
    QLSynthLoaderThread& getLoader() const noexcept  { return *loader; }

    void scaleSlotSound (int slot, float factor);
    juce::String saveSlotSound (int slot, int sound, const juce::File& target);
    juce::String getSlotSoundHash (int slot, int sound) const;
    juce::String getSlotOriginalSoundHash (int slot, int sound) const;
    std::shared_ptr<juce::MemoryBlock> getSlotSoundAudio (int slot, int sound) const;
    std::shared_ptr<juce::MemoryBlock> getSlotOriginalSoundAudio (int slot, int sound) const;
    QLSharedAttributes getSlotFirstSoundAttributes (int slot) const;
    juce::var getSlotEnvelope (int slot) const;
    bool anySlotLooping() const;
    bool anySlotReleaseTriggered() const;
    bool anySlotHasSound() const;
    bool allSlotsSilent() const;

    //==============================================================================
    // Parameters and positions.
    float getLayerParameter (const juce::String& id, int slot) const;
    /** The last MIDI message a block received, for three seconds after it came (the pages'
        monitor); an empty message otherwise. Message thread. */
    juce::MidiMessage getLastMidiMessage()  { return midiMonitor.getLastMessage(); }
    QLSamplerMidiMonitor& getMidiMonitor() noexcept  { return midiMonitor; }
    void setFirstSlotParameter (const juce::String& id, float value);
    /** The 128 entries every slot maps note velocities through (the identity at first). The
        page writes them in place on the message thread; each is one byte the audio thread may
        read meanwhile. */
    juce::uint8* getVelocityTable() noexcept  { return noteMap; }
    void getTimelineAPosition (int slot, const boost::function<void (float)>& callback) const;
    void getTimelineBPosition (int slot, const boost::function<void (float)>& callback) const;
    void getVoicePositions (int slot, const boost::function<void (const juce::ValueTree&)>& callback) const;
    void setTargetController (int cc);
    int getTargetController() const noexcept  { return targetController.load(); }
    /** What a message of the target controller moves: the parameter of that id in that slot,
        to value / 127. An empty id clears it (the controller then acts like any other).
        Any thread; the move itself happens on the message thread. */
    void setControlTarget (int slot, const juce::String& parameterId);
    std::pair<int, juce::String> getControlTarget() const;
    float getMasterLevel (int channel) const noexcept;
    float getMasterClip (int channel) const noexcept;
    juce::AudioBuffer<float>& getStemsBuffer() noexcept  { return stemsBuffer; }
    /** The processor's own control queue: its slots and their panels push to it, its blocks drain it. */
    QLSamplerControlQueue* getControlQueue() const noexcept  { return controlQueue.get(); }
    float getSlotLevel (int slot) const noexcept  { return juce::isPositiveAndBelow (slot, maxSlots) ? slotLevels[slot] : 0.0f; }
    bool offlineRender = false;

    //==============================================================================
    // MIDI recording (message thread).
    void startMidiRecording();
    std::shared_ptr<juce::MemoryBlock> stopMidiRecording();
    /** Ticks of 0.523 ms. */
    static constexpr double millisecondsPerTick = 0.523;
    /** The tick a message recorded at nowMs lands on. */
    static double ticksSince (double startMs, double nowMs) noexcept  { return (nowMs - startMs) / millisecondsPerTick; }

    //==============================================================================
    /** Writes the state to the file of that name in the "libraryPath" folder, when that is a
        folder: through a temporary file beside it, so that a failed write keeps the old file. */
    void saveStateToLibrary (const juce::String& fileName);

    /** Builds the sampler page (900 x 620) through the installed page maker, with a layer panel
        per slot, connects the loader's progress to it and re-sends the current slot; the caller
        owns the page. None while no maker is installed. */
    std::unique_ptr<QLSamplerMainPage> createSamplerPage();
    QLSamplerMainPage* getOpenPage() const noexcept;
    void postProgress (float value);

    /** Audio thread (or the message thread while no block runs): applies the control queue. */
    void drainControlQueue();
    /** The "addrecording" hook of "fe88callbacks" calls this. */
    static juce::var addRecordingHook (QLSamplerAudioProcessor* processor, const juce::var::NativeFunctionArgs& args);

    //==============================================================================
    // Audio-thread steps (exposed for their tests).
    void handleIncomingMidi (juce::MidiBuffer& midi);
    void drainSecondaryMidiQueue();
    void buildSlotMidi (int slot);
    bool slotHasHeldNotes (int slot) const;
    bool isRetriggerPending (int slot) const;
    bool prepareRetriggerMidi (int slot);
    void buildRetriggerMidi (int slot, int mode);
    void updateSlotModulation (int slot, int numSamples, juce::MidiBuffer& midi, bool retriggered);
    void feedControllerSource (int slot, int source, float value);

    juce::BigInteger heldNotesMain, heldNotesSecondary;
    juce::uint8 velocitiesMain[128] {}, velocitiesSecondary[128] {};
    const juce::MidiBuffer& getSlotMidi() const noexcept        { return slotMidi; }
    const juce::MidiBuffer& getPerSlotMidi() const noexcept     { return perSlotMidi; }
    const juce::MidiBuffer& getRetriggerMidi() const noexcept   { return retriggerMidi; }
    const juce::MidiBuffer& getRackControlMidi() const noexcept { return rackControlMidi; }
    /** The last slot's work buffer of the last block. */
    const juce::AudioBuffer<float>& getSlotBuffer() const noexcept  { return slotBuffer; }
    int getRetriggerMode (int slot) const noexcept  { return juce::isPositiveAndBelow (slot, maxSlots) ? retriggerModes[slot] : 0; }

    /** Held by the audio thread for a block's slot work and by every change of the slot array. */
    juce::SpinLock slotLock;

private:
    struct SecondaryRecord
    {
        int32_t target = 0;
        juce::uint8 length = 0;
        juce::uint8 bytes[3] {};
    };

    void valueChanged (juce::Value&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void readControllerPreferences();
    void post (std::function<void()> action);
    void showLayerOnPage (int slot);
    void prepareAgain();
    void applyControlRecord (const QLSamplerControlQueue::Record& record);
    void applySolo (int slot, float value);
    int getSlotMidiMode (int slot) const;
    void applyDestination (int slot, int source, const ModulationSettings& routing, float value, bool gainCurve,
                           juce::MidiBuffer& output);
    juce::MidiMessage rebuildSecondary (const SecondaryRecord& record) const;
    void postHistorySignal (boost::signals2::signal<void (int)> QLSamplerAudioProcessor::* signal, int slot);
    void renderSlot (int slot);

    // Declared before the slots, whose layers push to it: it outlives them.
    std::unique_ptr<QLSamplerControlQueue> controlQueue { std::make_unique<QLSamplerControlQueue>() };
    juce::OwnedArray<QLSynthesiser> slots;
    std::atomic<int> currentSlotIndex { 0 };
    std::unique_ptr<QLSynthLoaderThread> loader;
    std::atomic<int> loadController { 109 }, targetController { -1 };
    juce::CriticalSection controlTargetLock;
    int controlTargetSlot = 0;
    juce::String controlTargetId;
    std::atomic<bool> hasControlTarget { false };
    void moveControlTarget (float value);
    std::atomic<float> masterGain { 1.0f };
    juce::ReferenceCountedObjectPtr<QLApplication> application;
    juce::ValueTree samplerPrefs, controllersTree, callbacks;
    juce::Component::SafePointer<QLSamplerMainPage> page;

    juce::AudioBuffer<float> slotBuffer, sideChainBus, stemsBuffer;
    juce::MidiBuffer slotMidi, retriggerMidi, perSlotMidi, rackControlMidi;
    VUMeterBank masterMeters;
    float meterValues[8] {};
    float* meterPointers[8] {};
    float masterPeaks[2] {};
    double currentSampleRate = 48000.0;
    int blockSize = 512;
    bool retriggerMain = false, retriggerSecondary = false;
    float slotLevels[maxSlots] {};
    int retriggerModes[maxSlots] {};
    bool rendered[maxSlots] {};
    juce::uint8 noteMap[128] {};

    // Solo toggles of controller 20, applied first by the next drain: the control queue keeps
    // the message thread as its one producer.
    std::array<QLSamplerControlQueue::Record, 16> pendingSolo {};
    int numPendingSolo = 0;

    juce::AbstractFifo secondaryQueue { secondaryCapacity };
    std::array<SecondaryRecord, secondaryCapacity> secondaryStore {}, secondaryDrained {};
    int numSecondaryDrained = 0;

    std::atomic<juce::MidiMessageSequence*> midiRecording { nullptr };
    QLSamplerMidiMonitor midiMonitor;
    std::atomic<bool> recordingInUse { false };
    double midiRecordingStart = 0.0;

    juce::MemoryBlock state;
    std::unique_ptr<SamplerPreset> preset;
    std::unique_ptr<QLSamplerDB> recordingsStore;
    juce::ValueTree recordingsTree;
    std::atomic<int> secondaryMessages { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLSamplerAudioProcessor)
};
