/*
 * Keeps one process-wide maker behind a lock: setMaker replaces it, and create runs a copy of it.
 */
#include "mysql/handler/QLMySQLWaveformBuilder.h"

namespace
{
juce::CriticalSection& waveformBuilderMakerLock()
{
    static juce::CriticalSection lock;
    return lock;
}

QLMySQLWaveformBuilder::Maker& waveformBuilderMaker()
{
    static QLMySQLWaveformBuilder::Maker maker;
    return maker;
}
}

std::unique_ptr<QLMySQLWaveformBuilder> QLMySQLWaveformBuilder::create (MySQLHandler& handler, int threadCount)
{
    // The maker is copied under the lock and called after its release, so a slow maker holds up no
    // setMaker call.
    Maker maker;
    {
        const juce::ScopedLock sl (waveformBuilderMakerLock());
        maker = waveformBuilderMaker();
    }
    return maker ? maker (handler, threadCount) : nullptr;
}

void QLMySQLWaveformBuilder::setMaker (Maker maker)
{
    const juce::ScopedLock sl (waveformBuilderMakerLock());
    waveformBuilderMaker() = std::move (maker);
}
