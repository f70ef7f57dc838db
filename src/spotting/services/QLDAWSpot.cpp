/*
 * Makes spotters by DAW name from a shared table of creator functions and keeps the process-wide
 * record of which DAWs were activated. One prototype spotter, built on first use, holds the table;
 * registerSpotter changes it and createSpotter looks names up in it, both under one mutex. A name
 * that yields no connector still gets a working dummy object. The running-DAW functions delegate
 * to QLProcess, and selectRunningDAW depends on noDAW standing first in the list they return.
 */
#include "spotting/services/QLDAWSpot.h"

#include "spotting/services/QLDAWConnections.h"
#include "spotting/services/QLProcess.h"

#include <mutex>

namespace
{
std::mutex& dawSpotRegistryLock()
{
    // A function-local static is built on first use, so registrations made during static
    // initialisation of other objects still find a constructed mutex.
    static std::mutex lock;
    return lock;
}

struct DAWActivations
{
    std::mutex lock;
    // Repeats are kept: activating the same DAW twice gives two entries.
    juce::StringArray names;
};

DAWActivations& dawActivations()
{
    static DAWActivations activations;
    return activations;
}
}

const juce::String QLDAWSpot::noDAW ("    No DAW    ");

QLDAWSpot::~QLDAWSpot()
{
    registry.clear();
    metadata.reset();
}

QLDAWSpot& QLDAWSpot::getInstance()
{
    // The built-in connectors are registered here rather than by static objects of their own
    // files: a static library drops translation units nothing refers to, and their
    // registrations with them.
    static QLDAWSpot* instance = []
    {
        // Built once even when several threads arrive together, and never deleted, so the table
        // can still be used while the program exits.
        auto* made = new QLDAWSpot();
        made->registry["Quillon Reaper Extension"] = [] { return static_cast<QLDAWSpot*> (new QLReaperSpot()); };
        made->registry["Quillon Steinberg SKI"] = [] { return static_cast<QLDAWSpot*> (new QLNuendoSKISpotter()); };
        return made;
    }();

    return *instance;
}

void QLDAWSpot::registerSpotter (const juce::String& dawName, Creator creator)
{
    auto& instance = getInstance();
    std::lock_guard<std::mutex> guard (dawSpotRegistryLock());

    // An empty creator removes the entry, and a second registration under the same name replaces
    // the first.
    if (creator)
        instance.registry[dawName] = std::move (creator);
    else
        instance.registry.erase (dawName);
}

std::unique_ptr<QLDAWSpot> QLDAWSpot::createSpotter (const juce::String& dawName)
{
    // The creator is copied out under the lock and run after its release. The mutex is not
    // recursive, so a creator that itself registered or created a spotter would otherwise
    // deadlock.
    Creator creator;
    {
        auto& instance = getInstance();
        std::lock_guard<std::mutex> guard (dawSpotRegistryLock());
        auto found = instance.registry.find (dawName);
        if (found != instance.registry.end())
            creator = found->second;
    }

    std::unique_ptr<QLDAWSpot> spotter;
    if (creator)
    {
        try
        {
            spotter.reset (creator());
        }
        catch (...)
        {
            jassertfalse;
            juce::Logger::writeToLog ("Unable to find spotting entry:" + dawName);
            spotter.reset();
        }
    }

    // Reached for an unknown name, a creator that threw and a creator that returned null alike.
    if (spotter == nullptr)
        spotter = std::make_unique<DummySpotter>();

    // The requested name is kept on a dummy too, so getName gives back what the caller asked for.
    spotter->name = dawName;

    // The window finder knows no host windows on this platform, so the window stays null.
    return spotter;
}

void QLDAWSpot::endSpotting (bool shouldActivate)
{
    if (shouldActivate)
        activate();
}

int QLDAWSpot::spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track, int spotTime)
{
    juce::ignoreUnused (regionName, startSample, stopSample, stream, track, spotTime);
    return -1;
}

void QLDAWSpot::activate()
{
    // Recorded before the window test, so an activation counts even when there is no window to
    // raise. The name must match the known list exactly.
    if (name != noDAW && QLProcess::getKnownDAWNames().contains (name))
    {
        auto& activations = dawActivations();
        const std::lock_guard<std::mutex> held (activations.lock);
        activations.names.add (name);
    }

    if (window == nullptr)
    {
        juce::Logger::writeToLog ("Unable to find activate - no valid HWND");
        return;
    }

    // A window handle is only ever set from a peer of this process (the host windows of other
    // programs are not found here): bring that peer forward.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (peer->getNativeHandle() == window)
                peer->toFront (true);
}

void QLDAWSpot::setSourceFile (const juce::File& file)
{
    jassert (file.existsAsFile());

    sourceFile = file;
}

void QLDAWSpot::setRunningDAWs (const juce::StringArray& names)
{
    // The names become keys, so a repeated name is stored once; the values stay empty.
    juce::StringPairArray byName;
    for (const auto& dawName : names)
        byName.set (dawName, {});
    QLProcess::setRunningDAWMap (byName);
}

juce::StringArray QLDAWSpot::getRunningDAWs()
{
    auto names = QLProcess::buildRunningDAWMap().getAllKeys();
    names.sortNatural();
    // Inserted after the sort, which would otherwise be free to move it from index 0.
    names.insert (0, noDAW);
    return names;
}

juce::StringArray QLDAWSpot::getActivations()
{
    auto& activations = dawActivations();
    const std::lock_guard<std::mutex> held (activations.lock);
    return activations.names;
}

void QLDAWSpot::clearActivations()
{
    auto& activations = dawActivations();
    const std::lock_guard<std::mutex> held (activations.lock);
    activations.names.clear();
}

// Copies of a juce::Value share one source, so assigning to this by-value parameter changes the
// caller's value as well.
void selectRunningDAW (juce::Value choice)
{
    const auto running = QLDAWSpot::getRunningDAWs();
    if (! running.contains (choice.toString()))
        choice = running[0];
}
