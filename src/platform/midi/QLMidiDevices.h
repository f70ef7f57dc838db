#pragma once

#include "QLJuce.h"

#include <map>
#include <memory>
#include <mutex>

/** One open MIDI input. Messages go to the callback given at opening once it is started;
    deleting it closes the device. */
class QLMidiInputPort
{
public:
    virtual ~QLMidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual juce::String getName() const = 0;
};

/**
    The one place that lists and opens MIDI inputs. The program goes through juce::MidiInput
    (the ALSA sequencer on Linux); tests install a recording form with a device list of their own,
    as a test machine may have no sequencer.
*/
class QLMidiDevices
{
public:
    virtual ~QLMidiDevices() = default;

    /** Input device names in the system's order. */
    virtual juce::StringArray getInputNames() = 0;
    /** Opens the input of that name for the callback (not owned); null when it cannot. */
    virtual std::unique_ptr<QLMidiInputPort> openInput (const juce::String& name, juce::MidiInputCallback* callback) = 0;

    /** The installed devices, or the system's when none are installed. */
    static QLMidiDevices& current();
};

/** The system's MIDI inputs through juce::MidiInput. */
class QLJuceMidiDevices final : public QLMidiDevices
{
public:
    juce::StringArray getInputNames() override;
    std::unique_ptr<QLMidiInputPort> openInput (const juce::String& name, juce::MidiInputCallback* callback) override;
};

/** Devices for tests: a list of names, some of which may refuse to open; remembers what was
    opened and started, and delivers messages to a started input as its device would. */
class QLRecordingMidiDevices final : public QLMidiDevices
{
public:
    explicit QLRecordingMidiDevices (const juce::StringArray& names, const juce::StringArray& failing = {});

    juce::StringArray getInputNames() override;
    std::unique_ptr<QLMidiInputPort> openInput (const juce::String& name, juce::MidiInputCallback* callback) override;

    /** Every successful opening, in order. */
    juce::StringArray getOpened() const;
    /** Names of the inputs open and started now. */
    juce::StringArray getRunning() const;
    /** Hands the message to the running input of that name, stamped with the time it arrives
        unless it carries a time already; false when none runs. */
    bool send (const juce::String& name, const juce::MidiMessage& message);

private:
    class Port;
    friend class Port;

    juce::StringArray names, failing, opened;
    std::map<Port*, juce::MidiInputCallback*> running;
    std::map<Port*, juce::String> open;
    mutable std::recursive_mutex lock;
};

/** Installs devices for the lifetime of the object and puts the earlier ones back after. */
class QLScopedMidiDevices
{
public:
    explicit QLScopedMidiDevices (QLMidiDevices& devices);
    ~QLScopedMidiDevices();

private:
    QLMidiDevices* previous;
    QLScopedMidiDevices (const QLScopedMidiDevices&) = delete;
    QLScopedMidiDevices& operator= (const QLScopedMidiDevices&) = delete;
};
