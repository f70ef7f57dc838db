#pragma once

#include "controller/services/playerAttributes.h"
#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/threads/BoostVoidSignalMessage.h"
#include "sampler/engine/services/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"

#include <boost/signals2.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QLApplication;
class QLCFDictionary;
class QLSamplerMainPage;
class QLSynthesiser;


/**
    The sampler's audio engine: eight slots (QLSynthesiser), the loader thread that converts
    sounds for them, and the hand-over of what the loader and the audio thread produce to the
    message thread, where the page, the processor's Values and its signals live.

    What the audition player needs of it stays as it was: an audio processor it can run on the
    output while sampler mode is on, its state restored from bytes, the store of recordings, the
    MIDI device names and the prepared flag that stopping clears. The block processing (voices,
    modulation evaluation, mixing) is not built yet: blocks render silence, after draining the
    control queue.

    The audio thread (processBlock, drainControlQueue, processMidiControllers) never touches the
    Values, the signals or the page: it posts the actions that do.
*/
class QLSamplerAudioProcessor : public QLPlainAudioProcessor,
                                private juce::Value::Listener,
                                private juce::ValueTree::Listener
{
public:
    static constexpr int numSlots = 8;

    QLSamplerAudioProcessor();
    ~QLSamplerAudioProcessor() override;

    const juce::String getName() const override  { return "Ferrite"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool acceptsMidi() const override  { return true; }
    /** The state of every slot, as a SamplerPreset. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Renders the current slot offline at the note and returns the result text (the written
        file's path); empty while the engine cannot render. */
    virtual juce::String render (int note, QLCFDictionary* properties);

    /** The engine offers one of its sounds as the program's current sound (fired by the engine,
        on any thread); the application controller makes it current. */
    boost::signals2::signal<void (const playerAttributes&)> soundAnnounced;

    /** Adds a recorded file to the sampler's recordings. */
    virtual void addRecording (const juce::String& path, const QLCFDictionary* metadata);

    /** Messages of the secondary MIDI device (at most 3 bytes each), on a MIDI input thread. The
        engine maps them to its controls; this base only counts them. */
    virtual void handleSecondaryMidi (juce::MidiInput* source, const juce::MidiMessage& message);
    int getNumSecondaryMessages() const noexcept  { return secondaryMessages; }

    /** The names of the primary (notes) and secondary (controls) MIDI input devices; the MIDI
        support opens whatever they name. */
    juce::Value primaryMidiDevice, secondaryMidiDevice;

    /** The bytes of the last setStateInformation. */
    const juce::MemoryBlock& getRestoredState() const noexcept  { return state; }
    int getNumRecordings() const noexcept  { return recordings.size(); }
    const juce::StringArray& getRecordings() const noexcept  { return recordings; }

    std::atomic<bool> prepared { false };

    //==============================================================================
    QLSynthesiser& getSlot (int index) const  { return *slots[(size_t) index]; }

    /** The slot the page shows and MIDI channel 1 plays (message thread). */
    juce::Value currentSlot;
    int getCurrentSlotIndex() const noexcept  { return currentSlotIndex.load(); }

    boost::signals2::signal<void (int)> loadControllerPressed, controller104Pressed, controller105Pressed;

    QLSynthLoaderThread& getLoader() const noexcept  { return *loader; }
    /** How state restores read a sound's audio; loadAudioNow unless replaced. */
    std::function<QLSharedAudio (QLSharedAttributes)> audioLoader;

    /** Queues a load of the sound into the slot on the loader thread. */
    void loadIntoSlot (const playerAttributes& request, int slot);

    /** The loader's completion (loader thread): into the slot, or through the sound preset the
        file carries. */
    void handleLoadedSound (QLSharedAttributes request, QLSharedAudio audio, int sampleRate, const juce::String& text,
                            bool flag, int slot, int last);

    /** Message thread: rebuilds the slot from the SoundPreset bytes with the loaded audio. */
    static void applySoundPreset (QLSamplerAudioProcessor* processor, std::shared_ptr<juce::MemoryBlock> bytes, int slot,
                                  QLSharedAudio audio, QLSharedAttributes request);

    /** Converts the record's sound on the calling thread (for state restores). */
    QLSharedAudio loadAudioNow (QLSharedAttributes attributes);

    /** Shows load progress on the open page; any thread. */
    void postProgress (float value);

    /** Writes the state to the file of that name in the "libraryPath" folder, when it is one. */
    void saveStateToLibraryFolder (const juce::String& fileName);

    /** Builds the sampler page (900 x 620), connects the loader's progress to it and re-sends the
        current slot; the caller owns the page. */
    std::unique_ptr<QLSamplerMainPage> createSamplerPage();
    QLSamplerMainPage* getOpenPage() const noexcept;

    /** Clears slot i and shows it on the page. */
    void clearSlot (int index);

    /** Audio thread (or the message thread while no block runs): applies the control queue. */
    void drainControlQueue();
    /** Audio thread: the controllers that start message-thread actions. */
    void processMidiControllers (const juce::MidiBuffer& midi);
    int getControlTarget() const noexcept  { return controlTarget.load(); }

    /** The "addrecording" hook of "fe88callbacks" calls this. */
    static juce::var addRecordingHook (QLSamplerAudioProcessor* processor, const juce::var::NativeFunctionArgs& args);

private:
    void valueChanged (juce::Value&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void readControllerPreferences();
    void post (std::function<void()> action);
    void showLayerOnPage (int slot);
    void applyControlRecord (const QLSamplerControlQueue::Record& record);

    std::vector<std::unique_ptr<QLSynthesiser>> slots;
    std::atomic<int> currentSlotIndex { 0 };
    std::unique_ptr<QLSynthLoaderThread> loader;
    std::atomic<int> loadController { 109 }, targetController { -1 }, controlTarget { -1 };
    juce::ReferenceCountedObjectPtr<QLApplication> application;
    juce::ValueTree samplerPrefs, callbacks;
    juce::Component::SafePointer<QLSamplerMainPage> page;

    juce::MemoryBlock state;
    juce::StringArray recordings;
    std::atomic<int> secondaryMessages { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLSamplerAudioProcessor)
};
