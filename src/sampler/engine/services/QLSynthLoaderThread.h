#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <deque>
#include <functional>
#include <memory>

struct VSTPlugInSupport;

/** A sound as the sampler's slots share it: its record and its audio. */
using QLSharedAttributes = std::shared_ptr<playerAttributes>;
using QLSharedAudio = std::shared_ptr<juce::AudioBuffer<float>>;

/**
    The thread "samplerLoader" that loads sounds for the sampler's slots away from the message
    thread. The application controller makes it at construction, binds its result callback to
    the audition player and deletes it (which stops the thread) when it goes.

    The sampler processor hands it `playerAttributes` requests (addLoadRequest with a record):
    one pending at a time, a new one replacing it. Each is converted into a float buffer in
    memory (convertToBuffer, through the conversion engine, which the transfer services install
    as the buffer converter) and handed to the completion callback, all on this thread; the
    progress signal reports the conversion's progress meanwhile.

    The controller's requests are var objects with at least "sourcePath" (one without is refused
    with "No Audio to load"); their loading reaches the thread through `loader`, and without a
    loader such a request is taken and dropped.
*/
class QLCFDictionary;

class QLSynthLoaderThread : public juce::Thread
{
public:
    using SharedBlock = boost::shared_ptr<juce::MemoryBlock>;
    /** Left and right sample data, the request, the sound's name, slot, sample rate, looped. */
    using Result = boost::function<void (SharedBlock, SharedBlock, const juce::var&, const juce::String&, int, int, bool)>;
    /** Loads one request into its slot and hands the sound to the result callback. */
    using Loader = boost::function<void (const juce::var& request, int slot, boost::shared_ptr<void> chain, const Result&)>;

    /** Request, converted audio (empty when nothing came), sample rate, slot, true, "", -1. */
    using CompletionCallback = boost::function<void (QLSharedAttributes, QLSharedAudio, int sampleRate, int slot, bool,
                                                     const juce::String&, int)>;
    using ProgressFunction = std::function<void (float)>;
    /** What converts a source into memory: path, metadata, rack (may be empty), extra settings
        tree, progress function (may be empty); an empty result on failure. */
    using BufferConverter = std::function<QLSharedAudio (const juce::String&, boost::shared_ptr<QLCFDictionary>,
                                                         std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree&,
                                                         const ProgressFunction&)>;

    /** start: false for a loader that only converts on its caller's thread (never started). */
    explicit QLSynthLoaderThread (bool start = true);
    ~QLSynthLoaderThread() override;

    /** Logs "No Audio to load" and returns false when the request names no source (source
        file, source path and alternative path all empty); otherwise replaces the pending
        request with a copy of this one and wakes the thread. */
    bool addLoadRequest (const playerAttributes& request, std::shared_ptr<VSTPlugInSupport> rack, bool reverse, int slot);

    /** Converts the source into a float buffer in memory: "xferprefs" with "fileType" "memory",
        "sampleRate" from the metadata's "SampleRate" (48000 without), "bitDepth" 16 and
        "processThruPlugins" 1, the rack as its plug-in chain when given. Empty on failure or
        when no converter is installed. Runs on the calling thread. */
    QLSharedAudio convertToBuffer (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata,
                                   std::shared_ptr<VSTPlugInSupport> rack, const juce::ValueTree& extraSettings,
                                   const ProgressFunction& progressFunction);

    /** The settings tree convertToBuffer hands the converter. */
    static juce::ValueTree makeMemoryTransferSettings (const QLCFDictionary* metadata, const juce::ValueTree& extra);

    /** Installed once at start-up by the transfer services (and by tests). */
    static void setBufferConverter (BufferConverter converter);
    static bool hasBufferConverter();

    CompletionCallback completionCallback;

    /** Queues a copy of the request for the slot and wakes the thread; false when refused. */
    bool addLoadRequest (const juce::var& request, bool flag, int slot, boost::shared_ptr<void> chain);

    int getNumPending() const;

    Result resultCallback;
    Loader loader;
    /** 0 to 1 while a request loads, on the loader's thread. */
    boost::signals2::signal<void (float)> progress;

    void run() override;

private:
    struct Pending
    {
        juce::var request;
        int slot = 0;
        boost::shared_ptr<void> chain;
    };

    void runRecordRequest();

    std::deque<Pending> pending;
    std::unique_ptr<playerAttributes> pendingRecord;
    std::shared_ptr<VSTPlugInSupport> pendingRack;
    bool pendingReverse = false;
    int pendingSlot = 0;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLSynthLoaderThread)
};
