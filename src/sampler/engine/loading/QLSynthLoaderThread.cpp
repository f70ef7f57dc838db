/*
 * Loads sounds for the sampler one at a time on a background thread. addLoadRequest fills a single
 * pending slot and wakes run, which takes the request and hands it to runRecordRequest. That
 * copies the record, rescales its regions, converts the sound through the installed converter,
 * reverses it if asked and passes the result to the sink. A newer request replaces one still
 * waiting, while one already taken runs to its end. The converter is shared by all instances and
 * has its own lock.
 */
#include "sampler/engine/loading/QLSynthLoaderThread.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <vector>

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

// Gives 48000 when there is no dictionary or no entry. The conversion settings and the rate told
// to the sink both come from here, so that they agree.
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
    // The exit flag is set before the wake-up, so the waiting loop sees it instead of going back
    // to sleep.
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

bool QLSynthLoaderThread::addLoadRequest (const playerAttributes& request, int reverse, int slot,
                                          std::shared_ptr<VSTPlugInSupport> pluginChain)
{
    // One of the three sources is enough; a request is refused only when all are empty.
    if (request.sourceFile == juce::File() && request.sourcePath.isEmpty() && request.url.isEmpty())
    {
        juce::Logger::writeToLog ("No Audio to load");
        return false;
    }

    jassert (request.metadata != nullptr);

    auto next = std::make_unique<RecordRequest>();
    next->attributes = std::make_shared<playerAttributes> (request);
    next->reverse = reverse;
    next->slot = slot;
    next->pluginChain = std::move (pluginChain);

    // Declared outside the locked block so that a displaced request, with what it owns, is
    // destroyed after the lock is released.
    std::unique_ptr<RecordRequest> replaced;
    {
        const juce::ScopedLock sl (lock);
        replaced = std::move (pendingRecord);
        pendingRecord = std::move (next);
    }

    notify();
    return true;
}

int QLSynthLoaderThread::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return pendingRecord != nullptr ? 1 : 0;
}

juce::ValueTree QLSynthLoaderThread::makeMemoryTransferSettings (const QLCFDictionary* metadata, const juce::ValueTree& extra)
{
    juce::ValueTree settings ("xferprefs");
    settings.setProperty ("fileType", "memory", nullptr);
    settings.setProperty ("sampleRate", samplerRequestRate (metadata), nullptr);
    settings.setProperty ("filenameScheme", "Filename:1", nullptr);
    settings.setProperty ("interleaved", true, nullptr);
    settings.setProperty ("bitDepth", 16, nullptr);
    settings.setProperty ("embedMetadataOnXfers", false, nullptr);
    settings.setProperty ("xferOption", 0, nullptr);
    settings.setProperty ("processThruPlugins", 1, nullptr);
    settings.setProperty ("useSourceRateDepth", false, nullptr);

    // Extra properties are applied last and win: a "bitDepth" of 24 replaces the 16 above, and
    // names not set above are added.
    if (extra.isValid())
        for (int i = 0; i < extra.getNumProperties(); ++i)
        {
            const auto name = extra.getPropertyName (i);
            settings.setProperty (name, extra[name], nullptr);
        }
    return settings;
}

QLSharedAudio QLSynthLoaderThread::decodeToBuffer (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata,
                                                   std::shared_ptr<VSTPlugInSupport> pluginChain, const juce::ValueTree& overrides,
                                                   const ProgressFunction& progressFunction)
{
    if (metadata == nullptr || path.isEmpty() || ! isMediaFileOrURL (path))
    {
        // Refused at once; the end of the load is still told.
        if (progressFunction)
            progressFunction (-1.0f);
        return {};
    }

    // Copied under the lock and run outside it, so a long conversion does not block
    // setBufferConverter.
    BufferConverter converter;
    {
        const juce::ScopedLock sl (samplerBufferConverterLock());
        converter = samplerBufferConverter();
    }

    QLSharedAudio audio;
    if (converter == nullptr)
    {
        jassertfalse; // no conversion engine installed
    }
    else
    {
        // Built before the call because the metadata pointer is moved in the argument list, where
        // the order of evaluation is not fixed.
        const auto settings = makeMemoryTransferSettings (metadata.get(), overrides);
        audio = converter (path, std::move (metadata), std::move (pluginChain), settings, progressFunction);
    }

    // Sent after success, failure or a missing converter alike, so a progress display can rely on
    // -1 as the end.
    if (progressFunction)
        progressFunction (-1.0f);
    return audio;
}

// Rewrites region times as fractions of the stretch from the first region's in to the last one's
// out. Regions 10 to 15 and 20 to 30 give a span of 20 and become 0 to 0.25 and 0.5 to 1, with
// InPoint 10 and OutPoint 30. An invalid tree is returned when there is nothing to rescale.
juce::ValueTree QLSynthLoaderThread::normaliseRegions (QLCFDictionary& metadata)
{
    if (metadata.getValueType ("_Regions") == 0)
        return {};

    const auto text = metadata.getString ("_Regions", {});
    juce::Logger::writeToLog ("Ferrite Regions:" + text);
    // The value comes first and the key second. The text is kept before parsing, so it is stored
    // even when the XML turns out unusable.
    metadata.setString (text, "_OriginalRegions");

    const auto xml = parseJuceXml (text);
    if (xml == nullptr)
        return {};
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getNumChildren() == 0)
        return {};

    // The bounds come from the first and last child, not from a search for the extremes, so the
    // regions are expected in time order.
    const double t = (double) tree.getChild (0).getProperty ("in", 0.0);
    const double o = (double) tree.getChild (tree.getNumChildren() - 1).getProperty ("out", 1.0);
    const double span = o - t;

    // A span of nothing (one region with in = out, or a first in at or past the last out) would
    // give infinite fractions: the whole file is loaded with its regions as they were.
    std::vector<std::pair<double, double>> fractions;
    bool finite = std::isfinite (span) && span > 0.0;
    // All fractions are worked out before any region is changed, so one bad value leaves
    // "_Regions", "InPoint" and "OutPoint" as they were.
    for (int i = 0; finite && i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        const double in = ((double) child.getProperty ("in", 0.0) - t) / span;
        const double out = ((double) child.getProperty ("out", 1.0) - t) / span;
        finite = std::isfinite (in) && std::isfinite (out);
        fractions.emplace_back (in, out);
    }
    if (! finite)
    {
        juce::Logger::writeToLog ("Ferrite Regions: no span to load from " + juce::String (t) + " to " + juce::String (o));
        jassertfalse;
        return {};
    }

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        const auto [in, out] = fractions[(size_t) i];
        jassert (in >= 0.0 && in <= 1.0 && out >= 0.0 && out <= 1.0);
        child.setProperty ("in", in, nullptr);
        child.setProperty ("out", out, nullptr);
    }

    metadata.setString (tree.toXmlString(), "_Regions");
    metadata.setFloat ((float) t, "InPoint");
    metadata.setFloat ((float) o, "OutPoint");
    return tree;
}

void QLSynthLoaderThread::runRecordRequest (std::unique_ptr<RecordRequest> taken)
{
    if (taken == nullptr || taken->attributes == nullptr || taken->attributes->metadata == nullptr)
        return;

    // The loader's own record and dictionary: the caller may go on changing its own.
    auto request = std::make_shared<playerAttributes> (*taken->attributes);
    request->metadata = boost::make_shared<QLCFDictionary> (*taken->attributes->metadata);

    if (request->sourcePath.isEmpty() && request->sourceFile.existsAsFile())
        request->sourcePath = request->sourceFile.getFullPathName();

    auto path = request->sourcePath;
    // The url takes over when the path is neither a web address nor an existing absolute file. A
    // bare "take.wav" with a url set therefore loads from the url. The absolute check comes first
    // because juce::File expects a full path.
    if (request->url.isNotEmpty() && ! path.startsWith ("http") && ! (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()))
        path = request->url;

    // When nothing was rescaled, the record keeps the regions it came with.
    if (auto regions = normaliseRegions (*request->metadata); regions.isValid())
        request->regions = regions;

    // The path and the rescaled metadata go in together, so the converter sees the new in and out
    // points.
    auto audio = decodeToBuffer (path, request->metadata, taken->pluginChain, {}, [this] (float value) { progress (value); });

    // Each channel is reversed over its full length, after conversion and in place.
    if (taken->reverse != 0 && audio != nullptr)
        for (int channel = 0; channel < audio->getNumChannels(); ++channel)
            audio->reverse (channel, 0, audio->getNumSamples());

    // The sink is called even when the audio is null, so the receiver also hears of a failed load.
    if (sink)
        sink (request, std::move (audio), (unsigned) samplerRequestRate (request->metadata.get()), taken->slot, true,
              juce::BigInteger(), -1);
}

void QLSynthLoaderThread::run()
{
    while (! threadShouldExit())
    {
        // The request is moved into a local so that the lock is free during the load and
        // addLoadRequest can queue the next one.
        std::unique_ptr<RecordRequest> record;
        {
            const juce::ScopedLock sl (lock);
            record = std::move (pendingRecord);
        }

        // After a load the slot is checked again before waiting. A notify that arrives between the
        // check and the wait is not lost, since the thread's event stays signalled until a wait
        // consumes it.
        if (record != nullptr)
            runRecordRequest (std::move (record));
        else
            wait (-1);
    }
}
