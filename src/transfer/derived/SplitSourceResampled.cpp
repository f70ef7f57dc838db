/*
 * Builds an owning playback chain from a path or URL and registers it, with the other
 * transfer-side stages, in the table the audition engine calls through. Ownership moves upwards as
 * the chain grows, from decoders to split source, resampler and final source, so deleting the
 * returned object deletes everything. The request receives plain pointers to the decoders, which
 * are valid only as long as that chain, and its list is emptied when a chain that had decoders is
 * given up.
 */
#include "transfer/derived/SplitSourceResampled.h"

#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "foundation/files/FileNameHelpers.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"
#include "transfer/derived/QLCompositeTransfer.h"
#include "transfer/derived/QLConversionRecords.h"
#include "transfer/conversion/QLFileConversion.h"
#include "transfer/relink/QLFileLinker.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"

namespace
{
constexpr int qlSrcSincFastest = 2;
constexpr int qlSrcLinear = 4;
}

std::unique_ptr<QLFinalAudioSource> openSplitSourceResampled (const juce::String& pathOrUrl, float wantedRate,
                                                              QLSplitSourceRequest& request)
{
    try
    {
        auto split = std::make_unique<SplitAudioSource>();

        // A web address goes straight to the single-decoder fallback below, as does a relative
        // path or a missing file.
        if (! pathOrUrl.startsWith ("http") && juce::File::isAbsolutePath (pathOrUrl) && juce::File (pathOrUrl).existsAsFile())
        {
            juce::StringArray members, channels;
            findSplitChannelSiblings (juce::File (pathOrUrl), members, channels);

            for (auto& member : members)
            {
                auto decoder = QTManager::createProcessor (member, false, 0);
                if (decoder == nullptr || decoder->getNumChannels() == 0)
                    continue;
                // Noted before release(), while the unique_ptr still owns the decoder, so that an
                // exception from push_back cannot leak it.
                request.decoders.push_back (decoder.get());
                split->addSource (decoder.release());
            }
        }

        if (split->getNumSources() == 0)
            if (auto decoder = QTManager::createProcessor (pathOrUrl, false, 0))
            {
                request.decoders.push_back (decoder.get());
                split->addSource (decoder.release());
            }

        // Set before the empty check, so the caller gets the count even when null is returned.
        request.numChannels = split->getNumChannels();
        if (split->getNumSources() == 0)
            return nullptr;

        auto* first = split->getSource (0);
        const double rate = wantedRate > 0.0f ? (double) wantedRate : (double) first->getSampleRate();
        // Source frames per output frame: a 96,000 Hz source wanted at 48,000 gives 2.0, and
        // without a wanted rate the ratio is 1.0.
        const double ratio = (double) first->getSampleRate() / rate;
        // Read now because split is null after release() below; first stays usable, as the object
        // itself lives on in the resampler.
        const int channels = split->getNumChannels();

        std::unique_ptr<juce::AudioSource> resampler;
        if (request.resamplerKind == 0)
        {
            auto src = std::make_unique<SampleRateProcessor> (split.release(), true, channels,
                                                              request.bestQuality ? qlSrcSincFastest : qlSrcLinear);
            src->setSpeed ((float) ratio);
            resampler = std::move (src);
        }
        else if (request.resamplerKind == 1)
        {
            auto juceResampler = std::make_unique<juce::ResamplingAudioSource> (split.release(), true, 2);
            juceResampler->setResamplingRatio (ratio);
            resampler = std::move (juceResampler);
        }
        else
        {
            jassertfalse;
            // The split source is still held here and takes its decoders with it on return, so the
            // request must not keep their pointers.
            request.decoders.clear();
            return nullptr;
        }

        auto final = std::make_unique<QLFinalAudioSource> (resampler.release(), true);
        final->foldToMono = true;
        return final;
    }
    catch (...)
    {
        jassertfalse;
        // Unwinding has already destroyed the chain, so the noted pointers would refer to deleted
        // decoders.
        request.decoders.clear();
        return nullptr;
    }
}

void installReadChainStages()
{
    // While a conversion runs the sampler wrapper leaves the output alone.
    QLSamplerWrapperAudioProcessor::setConversionCounter (&QLFileConversion::getNumRunning);
    // A reference to the shared table, so the assignments below reach its other users. Each one
    // overwrites its entry with the same function, which makes a repeated call harmless.
    auto& stages = readChainStages();
    stages.makeSplitSource = [] { return std::make_unique<SplitAudioSource>(); };
    stages.makeFinalStage = [] (juce::AudioSource* input, bool ownsInput)
    {
        return std::make_unique<QLFinalAudioSource> (input, ownsInput);
    };
    // The wrapper is needed for the return type: it converts the pointer to the concrete final
    // source into one to QLFinalStage, the type the table's users see.
    stages.openSplitSourceResampled = [] (const juce::String& pathOrUrl, float wantedRate, QLSplitSourceRequest& request)
        -> std::unique_ptr<QLFinalStage>
    {
        return openSplitSourceResampled (pathOrUrl, wantedRate, request);
    };
    // The linker is looked up at each call, not when the table is filled.
    stages.locateLinkedFile = [] (const juce::String& storedPath) { return fileLinkOptionsInstance().locateFile (storedPath); };
    // The sampler's loading into memory is a conversion, which stands above the sampler.
    installSoundMemoryLoader();
    // The conversions' rows of the transfer log and the rack state their files carry.
    installConversionRecords();
}
