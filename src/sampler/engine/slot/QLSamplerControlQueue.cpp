#include "sampler/engine/slot/QLSamplerControlQueue.h"

namespace
{
thread_local bool samplerAudioRoleActive = false;

// The queue's logged assertions keep the source and lines that support tools match on.
constexpr const char* queueSource = "QLSamplerControlQueue.cpp";
constexpr int zeroHashLine = 49, fullQueueLine = 58;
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
    : records ((size_t) capacity + 1)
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
        juce::logAssertion (queueSource, zeroHashLine);   // queued all the same

    // The producer never moves the read position: the consumer may be reading at this moment. A
    // full queue is logged once per push; then the message thread waits for the consumer, or
    // applies the queue itself (as its only user) when none runs. The audio side never waits.
    if (fifo.getFreeSpace() == 0)
    {
        juce::logAssertion (queueSource, fullQueueLine);

        while (fifo.getFreeSpace() == 0)
        {
            if (QLSamplerAudioRole::isActive())
                return false;   // the audio thread never waits: the record is lost

            if (! consumerRunning)
            {
                if (drainOnProducer())
                    continue;
                return false;   // no consumer and no applier: the record is lost
            }
            juce::Thread::yield();
        }
    }

    const auto scope = fifo.write (1);
    records[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = record;
    return true;
}
