/*
 * Runs load requests one after another on a thread of its own and passes the results to callbacks.
 * Callers leave work under `lock`, either as an entry of the queue or in the single place for a
 * record, and wake `run`, which serves a waiting record before the queue. A record goes through
 * `convertToBuffer` to the converter that all loaders share; a queued entry goes to `loader`.
 * Neither lock is held while a conversion or a callback runs.
 */
#include "sampler/engine/services/QLSynthLoaderThread.h"

#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

namespace
{
QLSynthLoaderThread::BufferConverter& samplerBufferConverter()
{
    static QLSynthLoaderThread::BufferConverter converter;
    return converter;
}

juce::CriticalSection& samplerBufferConverterLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Both the settings tree and the completion callback take their rate from here, so the rate
// reported matches the rate asked for.
int samplerRequestRate (const QLCFDictionary* metadata)
{
    return metadata != nullptr ? metadata->getInt ("SampleRate", 48000) : 48000;
}
}

QLSynthLoaderThread::QLSynthLoaderThread (bool start)
    : juce::Thread ("samplerLoader")
{
    // Above the message thread's loads, below audio (priority 8 on JUCE's former 0-10 scale).
    if (start)
        startThread (juce::Thread::Priority::high);
}

QLSynthLoaderThread::~QLSynthLoaderThread()
{
    // The flag goes up before the wake-up, because `run` rereads it only once its unlimited wait
    // ends.
    signalThreadShouldExit();
    notify();
    // A conversion in progress finishes first; the slots it loads into outlive this thread.
    stopThread (-1);
}

void QLSynthLoaderThread::setBufferConverter (BufferConverter converter)
{
    const juce::ScopedLock sl (samplerBufferConverterLock());
    samplerBufferConverter() = std::move (converter);
}

bool QLSynthLoaderThread::hasBufferConverter()
{
    const juce::ScopedLock sl (samplerBufferConverterLock());
    return samplerBufferConverter() != nullptr;
}

bool QLSynthLoaderThread::addLoadRequest (const juce::var& request, bool, int slot, boost::shared_ptr<void> chain)
{
    if (request.getProperty ("sourcePath", {}).toString().isEmpty())
    {
        juce::Logger::writeToLog ("No Audio to load");
        return false;
    }

    {
        const juce::ScopedLock sl (lock);
        // The deep copy keeps later edits of the caller's object out of the queued request.
        pending.push_back ({ request.clone(), slot, std::move (chain) });
    }

    notify();
    return true;
}

bool QLSynthLoaderThread::addLoadRequest (const playerAttributes& request, std::shared_ptr<VSTPlugInSupport> rack,
                                          bool reverse, int slot)
{
    if (request.sourceFile == juce::File() && request.sourcePath.isEmpty() && request.url.isEmpty())
    {
        juce::Logger::writeToLog ("No Audio to load");
        return false;
    }

    jassert (request.metadata != nullptr);

    {
        // Record, rack and slot change under one lock, so the thread cannot pair a new record with
        // an older rack or slot.
        const juce::ScopedLock sl (lock);
        pendingRecord = std::make_unique<playerAttributes> (request);
        pendingRack = std::move (rack);
        pendingReverse = reverse;
        pendingSlot = slot;
    }

    notify();
    return true;
}

int QLSynthLoaderThread::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return (int) pending.size() + (pendingRecord != nullptr ? 1 : 0);
}

juce::ValueTree QLSynthLoaderThread::makeMemoryTransferSettings (const QLCFDictionary* metadata, const juce::ValueTree& extra)
{
    juce::ValueTree settings ("xferprefs");
    settings.setProperty ("fileType", "memory", nullptr);
    settings.setProperty ("sampleRate", samplerRequestRate (metadata), nullptr);
    settings.setProperty ("bitDepth", 16, nullptr);
    settings.setProperty ("processThruPlugins", 1, nullptr);

    // Extra properties go in last and win over the defaults: a `bitDepth` of 24 replaces the 16.
    // Children of the extra tree are not taken.
    if (extra.isValid())
        for (int i = 0; i < extra.getNumProperties(); ++i)
        {
            const auto name = extra.getPropertyName (i);
            settings.setProperty (name, extra[name], nullptr);
        }
    return settings;
}

QLSharedAudio QLSynthLoaderThread::convertToBuffer (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata,
                                                    std::shared_ptr<VSTPlugInSupport> rack, const juce::ValueTree& extraSettings,
                                                    const ProgressFunction& progressFunction)
{
    BufferConverter converter;
    {
        const juce::ScopedLock sl (samplerBufferConverterLock());
        // Copied out so that the lock is not held for the length of a conversion.
        converter = samplerBufferConverter();
    }

    if (converter == nullptr)
    {
        jassertfalse; // no conversion engine installed
        return {};
    }

    const auto settings = makeMemoryTransferSettings (metadata.get(), extraSettings);
    return converter (path, std::move (metadata), std::move (rack), settings, progressFunction);
}

void QLSynthLoaderThread::runRecordRequest()
{
    std::unique_ptr<playerAttributes> request;
    std::shared_ptr<VSTPlugInSupport> rack;
    int slot = 0;
    {
        // Taking the record empties its place, so a request that arrives during the conversion is
        // kept for the next round.
        const juce::ScopedLock sl (lock);
        request = std::move (pendingRecord);
        rack = std::move (pendingRack);
        slot = pendingSlot;
    }

    // A record without metadata ends here, with no call to the completion callback.
    if (request == nullptr || request->metadata == nullptr)
        return;

    // The slot keeps this dictionary; the caller may go on changing its own.
    request->metadata = boost::make_shared<QLCFDictionary> (*request->metadata);

    auto record = std::make_shared<playerAttributes> (*request);
    // An existing source file wins over the source path, and the URL serves only when the chosen
    // path is empty.
    const auto path = record->sourceFile.existsAsFile() ? record->sourceFile.getFullPathName() : record->sourcePath;
    auto audio = convertToBuffer (path.isNotEmpty() ? path : record->url, record->metadata, rack, {},
                                  [this] (float value) { progress (value); });

    // The callback also runs when the conversion gave no audio. The rate is read through
    // `request`, as `record` is moved away in the same call.
    if (completionCallback)
        completionCallback (std::move (record), std::move (audio), samplerRequestRate (request->metadata.get()), slot, true, {}, -1);
}

void QLSynthLoaderThread::run()
{
    while (! threadShouldExit())
    {
        bool hasRecord = false;
        Pending next;
        bool found = false;
        {
            const juce::ScopedLock sl (lock);
            hasRecord = pendingRecord != nullptr;
            if (! hasRecord && ! pending.empty())
            {
                next = std::move (pending.front());
                pending.pop_front();
                found = true;
            }
        }

        if (hasRecord)
        {
            runRecordRequest();
            continue;
        }

        if (! found)
        {
            // A notify that came between the check and this wait stays signalled, so the wait
            // returns at once and no request is missed.
            wait (-1);
            continue;
        }

        progress (0.0f);
        if (loader)
            loader (next.request, next.slot, next.chain, resultCallback);
        progress (1.0f);
    }
}
