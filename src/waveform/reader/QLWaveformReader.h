#pragma once

#include "QLJuce.h"

#include "audition/cache/QLSpectroDBase.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <functional>

class QLWaveformThread;

/**
    Gets the per-channel overview blocks of one sound file: from its ".qlwf" sidecar, the overview
    cache database, the owner's provider or the Caches folder's channel files, else from a
    background build whose result is stored in the database for next time. Results are announced
    through blocksReady (for display) and blocksDelivered (for keeping); loads carry the requested
    path, builds the file location.

    The waveform cache owns one for the results list; the application controller owns others for
    the overview display. Loads announce on the calling thread; a build announces blocksDelivered
    on its own thread, so its handlers must be thread-safe.
*/
class QLWaveformReader
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    QLWaveformReader();
    virtual ~QLWaveformReader();

    std::function<void (Block)> channelHook;
    boost::signals2::signal<void (const Blocks&, const juce::String&)> blocksReady;
    boost::signals2::signal<void (const Blocks&, const juce::String&)> blocksDelivered;
    boost::signals2::signal<void (const juce::String&)> unavailable;
    std::function<Blocks (const juce::String&)> provider;

    /** Finds or builds the data of the file at location, announcing it for path. */
    void readWaveformFile (const juce::String& location, const juce::String& path);
    void restart (const juce::String& location, const juce::String& path);

    bool loadFromSidecarFile (const juce::File& file, const juce::String& path);
    bool loadFromDatabase (const juce::String& path);
    bool loadFromProvider (const juce::String& path);
    bool loadFromCacheFolder (const juce::String& path);

    /** Keeps built or provided blocks under path; REX loops are never stored. */
    void storeInDatabase (const Blocks& blocks, const juce::String& location, const juce::String& path);

    void cancel();
    bool isBusy() const;
    juce::String currentPath() const;

    /** "Thunder.wav" -> "Thunder.qlwf" beside it. */
    static juce::File sidecarFileFor (const juce::File& audioFile);

    /** Held by readWaveformFile and cancel; owners hold it while they replace the build. */
    mutable juce::CriticalSection lock;

    /** Stops and releases the running build; call under lock. */
    void releaseBuild();

private:
    void announce (const Blocks& blocks, const juce::String& path, bool callHooks);

    boost::shared_ptr<QLWaveformThread> build;
    boost::signals2::connection storeConnection, forwardConnection;
    QLSpectroDBase::Ptr database;

    JUCE_DECLARE_NON_COPYABLE (QLWaveformReader)
};
