#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <functional>
#include <memory>

struct VSTPlugInSupport;

/** A sound as the sampler's slots share it: its record and its audio. */
using QLSharedAttributes = std::shared_ptr<playerAttributes>;
using QLSharedAudio = std::shared_ptr<juce::AudioBuffer<float>>;

/**
    The thread "samplerLoader" that loads sounds for the sampler's slots away from the message
    thread. The sampler processor and the application controller each own one and bind its sink;
    deleting it stops the thread, after a load under way (whose message-manager locks give up
    once the thread is asked to exit).

    Its owner hands it `playerAttributes` requests (addLoadRequest with a record): one
    pending at a time, a new one replacing it; the record, its reverse flag, slot and plug-in chain
    change hands as one under one lock, and the thread takes the request out before working on
    it. The thread works on its own copy of the record and of its metadata: it resolves the path
    (the url when no local file exists), re-expresses the "_Regions" relative to the span they
    cover ("InPoint" to "OutPoint", the original text kept in "_OriginalRegions"), decodes that
    span into memory (decodeToBuffer, through the conversion engine, which transfer_derived
    installs as the buffer converter), reverses it when asked and hands it to the sink, all on
    this thread; the progress signal reports the conversion's progress meanwhile, and -1 when a
    load ends.
*/
class QLCFDictionary;

class QLSynthLoaderThread : public juce::Thread
{
public:
    /** The loader's copy of the request, the decoded audio (null when decoding failed), the
        metadata's "SampleRate" (48000 without), slot, true, the note set (empty), -1. */
    using SoundSink = boost::function<void (QLSharedAttributes, QLSharedAudio, unsigned sampleRate, int slot, bool,
                                            const juce::BigInteger& notes, int)>;
    using ProgressFunction = std::function<void (float)>;
    /** What converts a source into memory: path, metadata, rack (may be empty), extra settings
        tree, progress function (may be empty); an empty result on failure. */
    using BufferConverter = std::function<QLSharedAudio (const juce::String&, boost::shared_ptr<QLCFDictionary>,
                                                         std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree&,
                                                         const ProgressFunction&)>;

    /** start: false for a loader that only converts on its caller's thread (never started). */
    explicit QLSynthLoaderThread (bool start = true);
    ~QLSynthLoaderThread() override;

    /** Any thread. Logs "No Audio to load" and returns false when the record names no source
        (source file, source path and url all empty); otherwise a copy of it replaces the pending
        request, with the reverse flag (non-zero: the audio is delivered reversed), the slot and
        the plug-in chain (may be null), and the thread wakes. */
    bool addLoadRequest (const playerAttributes& request, int reverse, int slot, std::shared_ptr<VSTPlugInSupport> pluginChain);

    /** Decodes the source into a float buffer in memory: "xferprefs" with "fileType" "memory",
        "sampleRate" from the metadata's "SampleRate" (48000 without), "bitDepth" 16 and the rest
        of the memory transfer's settings, the overrides on top, through the plug-in chain when
        given. Null without metadata, for a path that is neither an http address nor a sound file
        name (at once), on failure or when no converter is installed;
        the progress function gets -1 at the end of every conversion. Runs on the calling thread. */
    QLSharedAudio decodeToBuffer (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata,
                                  std::shared_ptr<VSTPlugInSupport> pluginChain, const juce::ValueTree& overrides,
                                  const ProgressFunction& progressFunction);

    /** Re-expresses the regions of the metadata's "_Regions" as fractions of the span from the
        first region's "in" to the last one's "out": "_Regions" is rewritten, "InPoint" and
        "OutPoint" give the span, "_OriginalRegions" keeps the text as it was. Regions that are no
        XML, have no children or span nothing leave "_Regions" (only "_OriginalRegions" is added).
        The regions tree, or an invalid tree when nothing was rewritten. */
    static juce::ValueTree normaliseRegions (QLCFDictionary& metadata);

    /** The settings tree convertToBuffer hands the converter. */
    static juce::ValueTree makeMemoryTransferSettings (const QLCFDictionary* metadata, const juce::ValueTree& extra);

    /** Installed once at start-up by transfer_derived (and by tests). */
    static void setBufferConverter (BufferConverter converter);
    static bool hasBufferConverter();

    SoundSink sink;

    /** 1 while a request waits to be taken, else 0. */
    int getNumPending() const;

    /** 0 to 1 while a request loads, on the loader's thread. */
    boost::signals2::signal<void (float)> progress;

    void run() override;

private:
    /** One record request with everything that goes with it, exchanged whole. */
    struct RecordRequest
    {
        std::shared_ptr<playerAttributes> attributes;
        int reverse = 0;
        int slot = 0;
        std::shared_ptr<VSTPlugInSupport> pluginChain;
    };

    void runRecordRequest (std::unique_ptr<RecordRequest> request);

    std::unique_ptr<RecordRequest> pendingRecord;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLSynthLoaderThread)
};
