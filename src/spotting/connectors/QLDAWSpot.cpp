/*
 * Keeps one process-wide table of connector creators and turns a DAW name into a spotter ready for
 * use. createSpotter looks the creator up, runs it, falls back to DummySpotter, then fills in the
 * name and host window that activate later relies on. The table and the log of activations each
 * have their own mutex. Questions about running hosts are passed on to QLProcess.
 */
#include "spotting/connectors/QLDAWSpot.h"

#include "platform/hostwindows/QLHostWindows.h"
#include "spotting/connectors/QLDAWConnections.h"
#include "spotting/connectors/QLMagixSpot.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/connectors/QLPtSpot.h"
#include "spotting/connectors/QLPyramix.h"

#include <mutex>

namespace
{
std::mutex& dawSpotRegistryLock()
{
    static std::mutex lock;
    return lock;
}

// The names and the mutex that guards them stay together; the accessors below hold it for each
// read or change.
struct DAWActivations
{
    std::mutex lock;
    juce::StringArray names;
};

DAWActivations& dawActivations()
{
    static DAWActivations activations;
    return activations;
}
}

const juce::String QLDAWSpot::noDAW ("    No DAW    ");

// Both names are trimmed because noDAW is padded with spaces. With untranslated texts, "Pyramix",
// 3 and "/a" give "Pyramix took no spots: 3 files copied to /a"; only a count of 1 takes the
// singular, so 0 reads "0 files".
juce::String QLDAWSpot::notSpottedText (const juce::String& daw, int written, const juce::String& folder)
{
    const auto name = daw.trim();
    return (name.isEmpty() || name == noDAW.trim() ? TRANS ("No DAW is chosen") : name + " " + TRANS ("took no spots")) + ": "
           + juce::String (written) + " " + TRANS (written == 1 ? "file copied to" : "files copied to") + " " + folder;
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
        // Never deleted, so the table stays usable while other static objects are being destroyed.
        // The enclosing static initialiser runs once even when several threads arrive together.
        auto* made = new QLDAWSpot();
        made->registry["Avid"] = createAvidSpotter;
        made->registry["Magix"] = createMagixSpotter;
        made->registry["Quillon Steinberg SKI"] = createNuendoSpotter;
        made->registry["Pro Tools"] = createProToolsSpotter;
        made->registry["Pyramix"] = createPyramixSpotter;
        made->registry["Quillon Reaper Extension"] = createReaperSpotter;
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
    return createSpotter (dawName, QLProcess());
}

std::unique_ptr<QLDAWSpot> QLDAWSpot::createSpotter (const juce::String& dawName, const QLProcess& running)
{
    // The creator is copied under the lock and run after it is released. The mutex is not
    // recursive, so a creator that registers a spotter would otherwise deadlock, and a slow
    // constructor would hold up every other lookup.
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
        // An exception from a connector's constructor ends here, so the caller still gets a
        // spotter.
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

    // Reached for an unknown name, a creator that threw and one that returned null alike.
    if (spotter == nullptr)
        spotter = std::make_unique<DummySpotter>();

    // The dummy gets the requested name too, so getName answers what the caller asked for.
    spotter->name = dawName;

    // Starts at 0 so that the spotter's window is null when the finder sets nothing.
    std::uintptr_t window = 0;
    running.getWindowForDAW (dawName, window);
    spotter->window = (void*) window;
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
    // Recorded before the window check, so a known DAW without a window still appears in the list.
    // Repeated activations add the name again.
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

    QLHostWindows::activate ((std::uintptr_t) window);
}

void QLDAWSpot::setSourceFile (const juce::File& file)
{
    // Checked in debug builds only; the file is stored either way, so a connector has to test it
    // again before reading.
    jassert (file.existsAsFile());

    sourceFile = file;
}

void QLDAWSpot::setRunningDAWs (const juce::StringArray& names)
{
    // Keys compare ignoring case by default, so "Pyramix" and "pyramix" become one entry. The
    // values stay empty, as only names are given.
    juce::StringPairArray byName;
    for (const auto& dawName : names)
        byName.set (dawName, {});
    QLProcess::setRunningDAWMap (byName);
}

juce::StringArray QLDAWSpot::getRunningDAWs()
{
    return QLProcess().getRunningDAWNames();
}

juce::StringArray QLDAWSpot::getActivations()
{
    auto& activations = dawActivations();
    const std::lock_guard<std::mutex> held (activations.lock);
    // The copy is made before the guard releases the lock, so the caller can read it freely.
    return activations.names;
}

void QLDAWSpot::clearActivations()
{
    auto& activations = dawActivations();
    const std::lock_guard<std::mutex> held (activations.lock);
    activations.names.clear();
}

// Passing the Value by value is enough: copies of a juce::Value refer to the same source, so a
// correction reaches the caller's choice.
void selectRunningDAW (juce::Value choice)
{
    QLProcess::validateDAWChoice (choice);
}

void selectRunningDAW (juce::Value choice, const QLProcess& running)
{
    running.validateChoice (choice);
}

// Each creator returns a raw pointer that createSpotter takes into a unique_ptr at once.
QLDAWSpot* createAvidSpotter()     { return new QLAvid(); }
QLDAWSpot* createMagixSpotter()    { return new QLMagixSpot(); }
QLDAWSpot* createNuendoSpotter()   { return new QLNuendoSKISpotter(); }
QLDAWSpot* createProToolsSpotter() { return new QLPtSpot(); }
QLDAWSpot* createPyramixSpotter()  { return new QLPyramix(); }
QLDAWSpot* createReaperSpotter()   { return new QLReaperSpot(); }
