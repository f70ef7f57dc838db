#include "transfer/derived/QLSamplerBufferConversion.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "rack/state/QLPlugInRecall.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "transfer/conversion/QLFileConversion.h"

namespace
{
QLSharedAudio samplerConvertToMemory (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata,
                                      std::shared_ptr<VSTPlugInSupport> rack, const juce::ValueTree& settings,
                                      const QLSynthLoaderThread::ProgressFunction& progress)
{
    QLFileConversion conversion (false, settings);

    // A copy of the loader's function, so that the conversion never refers back to the request.
    if (progress)
        conversion.progressCallback = [progress] (float value) { progress (value); };
    if (rack != nullptr)
        conversion.setPlugIns (rack);

    // A memory transfer writes no file; the folder only gives its naming somewhere to stand.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    const auto error = conversion.setupSound (path, metadata, folder, QLFileConversion::uniqueName);
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Sampler load: " + error);
        jassertfalse;
        return {};
    }

    // A chain with a used slot goes with the sound: its signed state in the sound's metadata.
    if (rack != nullptr)
    {
        const auto state = copyPlugInSupportState (*rack);
        if (metadata != nullptr && state != nullptr && state->count() > 0)
        {
            metadata->setInt (1, "_SamplerDSPRack");
            QLPlugInRecall::storeRackState (*state, metadata);
        }
    }

    try
    {
        // The conversion runs on the caller's thread, except on the message thread, which it must
        // not block with its own loop: there it runs on the converter's thread and is waited for.
        const auto frames = juce::MessageManager::existsAndIsCurrentThread() ? conversion.runAndWait (nullptr)
                                                                             : conversion.runOnCallingThread();
        auto audio = frames > 0 ? conversion.getMemoryResult() : QLSharedAudio();
        if (audio != nullptr && metadata != nullptr)
            metadata->setInt (audio->getNumSamples(), "TransferredFrames");
        return audio;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Sampler load: " + QLUTF8Text::toString (e.what()));
        jassertfalse;
    }
    catch (const juce::String& text)
    {
        juce::Logger::writeToLog ("Sampler load: " + text);
        jassertfalse;
    }
    return {};
}
}

void QLSamplerBufferConversion::install()
{
    QLSynthLoaderThread::setBufferConverter (samplerConvertToMemory);
}
