/*
 * Collects plug-in references under a lock and lets them go in one batch; add only queues, so its
 * caller must also trigger the update.
 */
#include "rack/controller/AudioPlugInDeleter.h"

AudioPlugInDeleter::~AudioPlugInDeleter()
{
    cancelPendingUpdate();
    const juce::ScopedLock sl (lock);
    effects.clear();
}

void AudioPlugInDeleter::add (QLVSTEffect::Ptr effect)
{
    const juce::ScopedLock sl (lock);
    effects.add (std::move (effect));
}

int AudioPlugInDeleter::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return effects.size();
}

void AudioPlugInDeleter::handleAsyncUpdate()
{
    juce::Logger::writeToLog ("AudioPlugInDeleter::handleAsyncUpdate");

    // Released outside the lock: a plug-in's destructor may take its time.
    juce::ReferenceCountedArray<QLVSTEffect> released;
    {
        const juce::ScopedLock sl (lock);
        // The swap leaves the member list empty, so later additions wait for the next update.
        released.swapWith (effects);
    }
    released.clear();
}
