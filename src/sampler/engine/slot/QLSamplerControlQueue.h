#pragma once

#include "QLJuce.h"

#include <atomic>
#include <cstdint>
#include <functional>

/**
    Marks the calling thread as the sampler's audio side for a scope: the audio callback while it
    drains the control queue and processes its block, or the message thread while it drains the
    queues itself because no block runs. Only a thread in this role takes a slot parameter's
    immediate path, so the change queue and the audio tree keep one writer each.
*/
class QLSamplerAudioRole
{
public:
    QLSamplerAudioRole() noexcept;
    ~QLSamplerAudioRole() noexcept;
    static bool isActive() noexcept;

private:
    bool previous;
    JUCE_DECLARE_NON_COPYABLE (QLSamplerAudioRole)
};

/**
    The sampler's control queue: parameter changes from the message thread to the audio thread,
    as preallocated 16-byte records {slot, hash of the parameter id, value, flag}, up to 2048
    waiting; every processor has its own. One producer (the message thread) and one consumer. The flag is 0 or 1 in an int32,
    so its first byte is the flag and the three after it are zero: a reader of a bool, a byte or
    an int32 reads the same.

    A consumer runs while blocks are processed (setConsumerRunning: the processor from its first
    block until it is released), and the records wait for the next block. While none runs, the
    message thread applies each record it pushes at once, through the applier that the processor
    installs, as the queue's only user then; when the push comes from under the consumer lock
    (a slot restore holds it), the queue is applied as soon as the message thread is free of it.

    A push onto a full queue is logged as an assertion, and the producer never moves the read
    position while a consumer runs: the message thread waits, in short yields and under no lock,
    until the consumer frees a place; the audio thread never waits (its record is lost). No
    record is dropped on the message thread; only a push that can neither wait nor drain (no
    consumer and no applier) loses its record. A zero hash is logged and queued all the same.
*/
class QLSamplerControlQueue : private juce::AsyncUpdater
{
public:
    struct Record
    {
        int32_t slot = 0;
        int32_t idHash = 0;
        float value = 0.0f;
        /** 1: the change is announced to the pages (the layer rack's own buttons); 0 from the
            panels' controls. */
        int32_t notify = 0;
    };
    static_assert (sizeof (Record) == 16, "a control record is sixteen bytes");

    /** Records that can wait at once. */
    static constexpr int capacity = 2048;

    QLSamplerControlQueue();

    /** The queue of slots made without a processor (a slot on its own). Each processor owns a
        queue of its own, which its slots and their panels push to, so no processor applies
        another's records. */
    static QLSamplerControlQueue& getInstance();

    /** False only when the record was lost (see above). Allocates nothing and takes no lock. */
    bool push (const Record& record);

    /** Consumer side: hands every pending record to the function, oldest first. Returns the count. */
    template <class Function>
    int drain (Function&& apply)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)  apply (records[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)  apply (records[(size_t) (scope.startIndex2 + i)]);
        return scope.blockSize1 + scope.blockSize2;
    }

    int getNumPending() const noexcept  { return fifo.getNumReady(); }

    /** Whether a consumer drains the queue before each block (the processor, while prepared). */
    void setConsumerRunning (bool running) noexcept  { consumerRunning = running; }
    bool isConsumerRunning() const noexcept          { return consumerRunning; }

    /** What applies a record when the producer drains the queue itself (message thread). */
    void setApplier (std::function<void (const Record&)> function);

    /** Applies every pending record through the applier in the audio role, under the consumer
        lock; what the producer does while no consumer runs. False without an applier. */
    bool drainOnProducer();

    /** A lock the consumer holds while it drains; a drain on the producer's side takes it too,
        so that the two never read the queue at once. */
    void setConsumerLock (juce::SpinLock* lock) noexcept  { consumerLock = lock; }

    /** Empties the queue without applying anything; only for the consumer (or a test). */
    void clear()  { drain ([] (const Record&) {}); }

private:
    void applyPending();
    void applyWithoutConsumer();
    void handleAsyncUpdate() override;

    juce::AbstractFifo fifo { capacity + 1 };   // one place always stays free
    std::vector<Record> records;
    std::atomic<bool> consumerRunning { false };
    std::function<void (const Record&)> applier;
    std::atomic<juce::SpinLock*> consumerLock { nullptr };

    JUCE_DECLARE_NON_COPYABLE (QLSamplerControlQueue)
};
