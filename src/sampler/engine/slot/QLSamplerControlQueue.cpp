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

void QLSamplerControlQueue::applyPending()
{
    const QLSamplerAudioRole role;
    drain ([this] (const Record& r) { applier (r); });
}

bool QLSamplerControlQueue::drainOnProducer()
{
    if (! applier)
        return false;

    if (auto* lock = consumerLock.load())
    {
        const juce::SpinLock::ScopedLockType sl (*lock);
        applyPending();
    }
    else
    {
        applyPending();
    }
    return true;
}

void QLSamplerControlQueue::applyWithoutConsumer()
{
    if (! applier)
        return;

    auto* lock = consumerLock.load();
    if (lock == nullptr)
    {
        applyPending();
        return;
    }

    // The thread that pushed may hold the consumer lock itself (a slot restore does): then the
    // queue is applied as soon as the message thread is free of it.
    const juce::SpinLock::ScopedTryLockType tl (*lock);
    if (tl.isLocked())
        applyPending();
    else
        triggerAsyncUpdate();
}

void QLSamplerControlQueue::handleAsyncUpdate()
{
    if (! consumerRunning)
        drainOnProducer();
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

    {
        const auto scope = fifo.write (1);
        records[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = record;
    }

    // No block runs to drain it (no sound device, another source playing, a device that never
    // calls back): a record left waiting would never reach the slot, nor the state a save
    // writes. The producer is the queue's only user then and applies it at once.
    if (! consumerRunning && ! QLSamplerAudioRole::isActive() && juce::MessageManager::existsAndIsCurrentThread())
        applyWithoutConsumer();
    return true;
}
