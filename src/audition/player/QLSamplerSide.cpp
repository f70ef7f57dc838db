/*
 * Keeps one maker for the whole process behind a mutex; install replaces it, and make runs it to
 * build a sampler side.
 */
#include "audition/player/QLSamplerSide.h"

#include <mutex>

namespace
{
std::mutex& samplerSideLock()
{
    static std::mutex lock;
    return lock;
}

QLSamplerSide::Maker& samplerSideMaker()
{
    static QLSamplerSide::Maker maker;
    return maker;
}
}

void QLSamplerSide::install (Maker maker)
{
    const std::lock_guard<std::mutex> held (samplerSideLock());
    samplerSideMaker() = std::move (maker);
}

std::unique_ptr<QLSamplerSide> QLSamplerSide::make (QLSamplerAudioProcessor& sampler, PlayerLinks links)
{
    Maker maker;
    {
        const std::lock_guard<std::mutex> held (samplerSideLock());
        // Copied under the lock but called after its release, so a maker may itself call install
        // or make without deadlock.
        maker = samplerSideMaker();
    }
    return maker != nullptr ? maker (sampler, std::move (links)) : nullptr;
}
