#include "sampler/engine/slot/QLSamplerControlQueue.h"

namespace
{
thread_local bool samplerAudioRoleActive = false;
}

QLSamplerAudioRole::QLSamplerAudioRole() noexcept : previous (samplerAudioRoleActive)
{
    samplerAudioRoleActive = true;
}

QLSamplerAudioRole::~QLSamplerAudioRole() noexcept
{
    samplerAudioRoleActive = previous;
}

bool QLSamplerAudioRole::isActive() noexcept
{
    return samplerAudioRoleActive;
}

//==============================================================================
QLSamplerControlQueue::QLSamplerControlQueue()
    : records ((size_t) capacity)
{
}

QLSamplerControlQueue& QLSamplerControlQueue::getInstance()
{
    static QLSamplerControlQueue queue;
    return queue;
}

void QLSamplerControlQueue::setApplier (std::function<void (const Record&)> function)
{
    applier = std::move (function);
}

bool QLSamplerControlQueue::drainOnProducer()
{
    if (! applier)
        return false;

    const QLSamplerAudioRole role;
    if (auto* lock = consumerLock.load())
    {
        const juce::SpinLock::ScopedLockType sl (*lock);
        drain ([this] (const Record& r) { applier (r); });
    }
    else
    {
        drain ([this] (const Record& r) { applier (r); });
    }
    return true;
}

bool QLSamplerControlQueue::push (const Record& record)
{
    if (record.idHash == 0)
        jassertfalse;

    // Never reset the FIFO from this side: the consumer may be reading it at this moment. A full
    // queue waits for the consumer, or is applied here when no consumer runs.
    bool waitLogged = false;
    while (fifo.getFreeSpace() == 0)
    {
        if (! consumerRunning)
        {
            // The queue's only user now: applying it here is the ordinary course, not a fault.
            if (drainOnProducer())
                continue;

            jassertfalse; // no consumer and no applier: the record is lost
            return false;
        }

        if (! waitLogged)
        {
            jassertfalse; // the control queue is full while blocks run: the producer waits for room
            waitLogged = true;
        }
        juce::Thread::yield();
    }

    const auto scope = fifo.write (1);
    records[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = record;
    return true;
}
