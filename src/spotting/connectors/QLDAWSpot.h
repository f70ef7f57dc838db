#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>

class QLCFDictionary;
class QLProcess;

/**
    The one interface through which the program spots sounds into a DAW. Each DAW that can
    receive spots has a connector derived from it, made by name through the registry
    (createSpotter); a name without a usable entry gives a DummySpotter, which spots nothing.

    A spotter lives for one batch or one query: the caller creates it, calls beginSpotting, sets
    the file and metadata and calls spot for each written file, calls endSpotting and deletes it.

    createSpotter gives the spotter the window of the running host that the window finder
    (QLProcess) names so; activate brings it to the front. Bringing a known DAW forward is also
    recorded by name (tests read it).
*/
class QLDAWSpot
{
public:
    using Creator = std::function<QLDAWSpot*()>;

    QLDAWSpot() = default;
    virtual ~QLDAWSpot();

    /** The registry object, made on first use with the built-in connectors registered. */
    static QLDAWSpot& getInstance();

    /** Stores a creator under the DAW name; a second registration of a name replaces the first
        (tests put their own connectors in this way). An empty creator removes the entry. */
    static void registerSpotter (const juce::String& dawName, Creator creator);

    /** A new spotter for the name, owned by the caller; never null. Unknown names, and creators
        that throw, give a DummySpotter. */
    static std::unique_ptr<QLDAWSpot> createSpotter (const juce::String& dawName);
    /** The same, with the host's window taken from a look at the running hosts the caller made
        already (each look lists every window of the desktop). */
    static std::unique_ptr<QLDAWSpot> createSpotter (const juce::String& dawName, const QLProcess& running);

    /** The choice that stands for no DAW; always the first of the running names. */
    static const juce::String noDAW;

    /** What the user is told when files were written and no DAW took them: no DAW is chosen
        (`daw` empty or noDAW), or the one chosen has no connector. */
    static juce::String notSpottedText (const juce::String& daw, int written, const juce::String& folder);

    /** The hosts a fresh window finder names (QLProcess), sorted ignoring case, noDAW first;
        setRunningDAWs adds names without a window (the program's stand-ins, tests). */
    static void setRunningDAWs (const juce::StringArray& names);
    static juce::StringArray getRunningDAWs();

    /** Every known DAW brought forward so far (by name), oldest first; tests read and clear it. */
    static juce::StringArray getActivations();
    static void clearActivations();

    /** The name the spotter was made for. */
    const juce::String& getName() const noexcept  { return name; }

    /** 0 spots onto tracks, 1 into the region bin only. */
    virtual void beginSpotting (int regionBinOnly)  { juce::ignoreUnused (regionBinOnly); }
    /** Brings the DAW to the front when activate is true. */
    virtual void endSpotting (bool activate);
    /** Places the current source file's region; 0 for success. */
    virtual int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
                      int spotTime);
    virtual void activate();
    virtual bool canSpot()  { return false; }
    virtual bool isSpotTarget()  { return canSpot(); }
    /** The folder of the DAW's current session; empty when the DAW does not tell. */
    virtual juce::String getSessionPath()  { return {}; }
    virtual void revealFile (const juce::String& path)  { juce::ignoreUnused (path); }
    /** True for the fallback spotter (no connector for the name). */
    virtual bool isDummy() const  { return false; }

    void setSourceFile (const juce::File& file);
    void setMetadata (boost::shared_ptr<QLCFDictionary> newMetadata)  { metadata = std::move (newMetadata); }
    const juce::File& getSourceFile() const noexcept  { return sourceFile; }
    boost::shared_ptr<QLCFDictionary> getMetadata() const  { return metadata; }

    /** The host's top-level window, when the window finder knows it; null otherwise. */
    void setWindow (void* nativeWindow) noexcept  { window = nativeWindow; }
    void* getWindow() const noexcept  { return window; }

private:
    juce::String name;
    juce::File sourceFile;
    boost::shared_ptr<QLCFDictionary> metadata;
    std::map<juce::String, Creator> registry;
    void* window = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLDAWSpot)
};

/** When `choice` names no running DAW, sets it to the first running one (noDAW). */
void selectRunningDAW (juce::Value choice);
/** The same against a look at the running hosts the caller made already. */
void selectRunningDAW (juce::Value choice, const QLProcess& running);

/** The registry's creators, one object of each connector. */
QLDAWSpot* createAvidSpotter();
QLDAWSpot* createMagixSpotter();
QLDAWSpot* createNuendoSpotter();
QLDAWSpot* createProToolsSpotter();
QLDAWSpot* createPyramixSpotter();
QLDAWSpot* createReaperSpotter();

/** The spotter of a DAW without a connector: spots nothing (every spot answers -1). */
class DummySpotter : public QLDAWSpot
{
public:
    bool isDummy() const override  { return true; }
};
