#pragma once

#include "sampler/audition/QLMidiCallback.h"
#include "sampler/audition/QLSecondaryMidiDevice.h"
#include "platform/midi/QLMidiDevices.h"

#include <memory>
#include <vector>

class QLSamplerAudioProcessor;

/**
    The MIDI side of the sampler: opens the primary input (notes, through QLMidiCallback) and the
    secondary input (controls and the recording trigger, through QLSecondaryMidiDevice) named by
    the sampler's two device values, remembers the choices as "lastMidiDevice" and
    "secondaryMidiDevice" of the sampler preferences, and reopens both when either changes. With
    no stored primary it picks the first device that looks like a keyboard. Owned by the player;
    runs on the message thread, the callbacks on the MIDI input threads.
*/
class QLSamplerSupport : private juce::Value::Listener
{
public:
    explicit QLSamplerSupport (QLSamplerAudioProcessor& sampler);
    ~QLSamplerSupport() override;

    /** Starts every open input. */
    void startInputs();

    QLMidiCallback& getMidiCallback() noexcept                { return *callback; }
    QLSecondaryMidiDevice& getSecondaryDevice() noexcept      { return *secondary; }
    /** The keyboard listener the sampler page plays through. */
    juce::MidiKeyboardStateListener& getKeyboardListener() noexcept  { return *callback; }

    boost::signals2::signal<void (const juce::MidiMessage&)>& primaryMidi()    { return callback->messageReceived; }
    boost::signals2::signal<void (const juce::MidiMessage&)>& secondaryMidi()  { return secondary->messageReceived; }

    bool hasSecondaryDevice() const;
    void sendSustain (bool on)  { callback->sendSustain (on); }

    /** Whether the automatic choice passes over a device of this name (network and inter-app
        buses, control-surface bridges, the system's MIDI loopback). */
    static bool isPassedOverAutomatically (const juce::String& name);

private:
    void valueChanged (juce::Value& value) override;
    void closeInputs();

    juce::Value primaryName, secondaryName;
    std::vector<std::unique_ptr<QLMidiInputPort>> inputs;
    std::unique_ptr<QLMidiCallback> callback;
    std::unique_ptr<QLSecondaryMidiDevice> secondary;
    juce::String openSecondary;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerSupport)
};
