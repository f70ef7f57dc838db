#include "transfer/services/QLSamplerBufferConversion.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/services/QLSynthLoaderThread.h"
#include "transfer/services/QLFileConversion.h"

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
        conversion.setPlugIns (std::move (rack));

    // A memory transfer writes no file; the folder only gives its naming somewhere to stand.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    const auto error = conversion.setupSound (path, std::move (metadata), folder, QLFileConversion::uniqueName);
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Sampler load: " + error);
        return {};
    }

    // The conversion runs on the caller's thread, except on the message thread, which it must
    // not block with its own loop: there it runs on the converter's thread and is waited for.
    const auto frames = juce::MessageManager::existsAndIsCurrentThread() ? conversion.runAndWait (nullptr)
                                                                         : conversion.runOnCallingThread();
    return frames > 0 ? conversion.getMemoryResult() : QLSharedAudio();
}
}

void QLSamplerBufferConversion::install()
{
    QLSynthLoaderThread::setBufferConverter (samplerConvertToMemory);
}
