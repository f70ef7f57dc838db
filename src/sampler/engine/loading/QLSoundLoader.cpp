/*
 * Forwards each load to one process-wide function that has to be installed first; a lock guards
 * its replacement and its copying.
 */
#include "sampler/engine/loading/QLSoundLoader.h"

namespace
{
juce::CriticalSection soundLoaderLock;

QLSoundMemoryLoader& soundLoaderSlot()
{
    // Built on first use, so installing a loader does not depend on the order of static
    // initialisation.
    static QLSoundMemoryLoader loader;
    return loader;
}
}

void setSoundMemoryLoader (QLSoundMemoryLoader loader)
{
    const juce::ScopedLock sl (soundLoaderLock);
    soundLoaderSlot() = std::move (loader);
}

QLSoundBuffer loadSoundIntoMemory (const juce::String& source, boost::shared_ptr<QLCFDictionary> metadata,
                                   boost::shared_ptr<QLCFDictionary>& extra, const juce::ValueTree& options,
                                   std::function<void (float)> progress)
{
    QLSoundMemoryLoader loader;
    {
        // The function is copied under the lock and called outside it, so a long load does not
        // hold up setSoundMemoryLoader or other loads.
        const juce::ScopedLock sl (soundLoaderLock);
        loader = soundLoaderSlot();
    }
    if (! loader)
    {
        juce::Logger::writeToLog ("loadSoundIntoMemory: no loader installed for " + source);
        return {};
    }
    return loader (source, std::move (metadata), extra, options, std::move (progress));
}
