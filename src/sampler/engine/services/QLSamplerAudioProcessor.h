#pragma once

#include "controller/services/playerAttributes.h"
#include "foundation/audio/QLPlainAudioProcessor.h"

#include <boost/signals2.hpp>

#include <atomic>

class QLCFDictionary;

/**
    What the audition player needs of the sampler engine: an audio processor it can run on the
    output while sampler mode is on, its rack state restored from bytes, the store of recordings,
    and the prepared flag that stopping clears. The sampler subsystem derives its engine from this
    class; until then it renders silence and keeps the state bytes it was given.
*/
class QLSamplerAudioProcessor : public QLPlainAudioProcessor
{
public:
    QLSamplerAudioProcessor();
    ~QLSamplerAudioProcessor() override;

    const juce::String getName() const override  { return "Ferrite"; }
    void prepareToPlay (double, int) override  { prepared = true; }
    void releaseResources() override  { prepared = false; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override  { buffer.clear(); }

    bool acceptsMidi() const override  { return true; }
    void getStateInformation (juce::MemoryBlock& destData) override  { destData = state; }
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

    std::atomic<bool> prepared { false };

private:
    juce::MemoryBlock state;
    juce::StringArray recordings;
    std::atomic<int> secondaryMessages { 0 };
};
