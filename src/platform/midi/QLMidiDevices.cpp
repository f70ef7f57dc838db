/*
 * Picks between the system's MIDI inputs and an installed substitute, and opens inputs by name as
 * ports. Both forms follow the same course: openInput ties a callback to a port, start lets
 * messages through and stop holds them back. The recording form keeps its ports in maps under one
 * lock, and send looks up a started port there to call its callback directly. Its ports refer back
 * to it, so it must outlive them.
 */
#include "platform/midi/QLMidiDevices.h"

#include <atomic>

namespace
{
std::atomic<QLMidiDevices*> installedMidiDevices { nullptr };

class JuceMidiPort final : public QLMidiInputPort
{
public:
    explicit JuceMidiPort (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
    void start() override  { input->start(); }
    void stop() override   { input->stop(); }
    juce::String getName() const override  { return input->getName(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};
} // namespace

QLMidiDevices& QLMidiDevices::current()
{
    if (auto* devices = installedMidiDevices.load())
        return *devices;
    // Built on the first call that finds nothing installed, then kept for the rest of the program.
    static QLJuceMidiDevices system;
    return system;
}

juce::StringArray QLJuceMidiDevices::getInputNames()
{
    juce::StringArray result;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        result.add (device.name);
    return result;
}

std::unique_ptr<QLMidiInputPort> QLJuceMidiDevices::openInput (const juce::String& name, juce::MidiInputCallback* callback)
{
    // Names need not be unique: when one device of that name fails to open, the loop goes on to
    // the next with the same name.
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (device.name == name)
            if (auto input = juce::MidiInput::openDevice (device.identifier, callback))
                return std::make_unique<JuceMidiPort> (std::move (input));
    return {};
}

//==============================================================================
class QLRecordingMidiDevices::Port final : public QLMidiInputPort
{
public:
    Port (QLRecordingMidiDevices& d, const juce::String& n, juce::MidiInputCallback* c) : devices (d), name (n), callback (c) {}

    // Without these erasures send and getRunning would follow a pointer to a deleted port.
    ~Port() override
    {
        const std::lock_guard<std::recursive_mutex> sl (devices.lock);
        devices.running.erase (this);
        devices.open.erase (this);
    }

    void start() override
    {
        const std::lock_guard<std::recursive_mutex> sl (devices.lock);
        // Keyed by port, so starting twice still leaves one entry and a single stop ends it.
        devices.running[this] = callback;
    }

    void stop() override
    {
        const std::lock_guard<std::recursive_mutex> sl (devices.lock);
        devices.running.erase (this);
    }

    juce::String getName() const override  { return name; }

private:
    QLRecordingMidiDevices& devices;
    const juce::String name;
    juce::MidiInputCallback* callback;
};

QLRecordingMidiDevices::QLRecordingMidiDevices (const juce::StringArray& n, const juce::StringArray& f) : names (n), failing (f) {}

juce::StringArray QLRecordingMidiDevices::getInputNames()
{
    const std::lock_guard<std::recursive_mutex> sl (lock);
    return names;
}

std::unique_ptr<QLMidiInputPort> QLRecordingMidiDevices::openInput (const juce::String& name, juce::MidiInputCallback* callback)
{
    const std::lock_guard<std::recursive_mutex> sl (lock);
    if (! names.contains (name) || failing.contains (name))
        return {};
    auto port = std::make_unique<Port> (*this, name, callback);
    open[port.get()] = name;
    // Closing a port leaves this list alone; a name opened twice appears twice.
    opened.add (name);
    return port;
}

juce::StringArray QLRecordingMidiDevices::getOpened() const
{
    const std::lock_guard<std::recursive_mutex> sl (lock);
    return opened;
}

juce::StringArray QLRecordingMidiDevices::getRunning() const
{
    const std::lock_guard<std::recursive_mutex> sl (lock);
    juce::StringArray result;
    for (const auto& [port, callback] : running)
        result.add (port->getName());
    // The map is ordered by port address, which varies from run to run; sorting gives a repeatable
    // result.
    result.sort (false);
    return result;
}

bool QLRecordingMidiDevices::send (const juce::String& name, const juce::MidiMessage& message)
{
    const std::lock_guard<std::recursive_mutex> sl (lock);
    for (const auto& [port, callback] : running)
        if (port->getName() == name && callback != nullptr)
        {
            // A device stamps each message with the time it arrived, in seconds on the
            // millisecond counter; the players place messages in their blocks by it.
            auto stamped = message;
            // A time of 0 counts as unstamped. With the counter at 12500 ms the message gets 12.5.
            if (stamped.getTimeStamp() == 0.0)
                stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            // Called with the lock held, which is recursive so that the callback may stop or
            // delete its port on this thread. That erases the entry the loop stands on, hence the
            // return straight after. The source is null, so a callback must not dereference it.
            callback->handleIncomingMidiMessage (nullptr, stamped);
            return true;
        }
    return false;
}

// Nested scopes must end in reverse order, as each puts back what it found.
QLScopedMidiDevices::QLScopedMidiDevices (QLMidiDevices& devices) : previous (installedMidiDevices.exchange (&devices)) {}
QLScopedMidiDevices::~QLScopedMidiDevices()  { installedMidiDevices.store (previous); }
