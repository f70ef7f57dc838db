#include "spotting/services/QLDAWSpot.h"

#include "spotting/services/QLDAWConnections.h"

#include <mutex>

namespace
{
std::mutex& dawSpotRegistryLock()
{
    static std::mutex lock;
    return lock;
}
}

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

    if (creator)
        instance.registry[dawName] = std::move (creator);
    else
        instance.registry.erase (dawName);
}

std::unique_ptr<QLDAWSpot> QLDAWSpot::createSpotter (const juce::String& dawName)
{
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

    if (spotter == nullptr)
        spotter = std::make_unique<DummySpotter>();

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
