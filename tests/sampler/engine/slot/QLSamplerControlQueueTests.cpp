#include "SlotTestSupport.h"

#include <atomic>

namespace
{
TEST (SamplerControlQueue, AFullQueueWaitsForARunningConsumerAndLosesNothing)
{
    qltest::LogCapture log;
    QLSamplerControlQueue queue;
    queue.setConsumerRunning (true);

    std::vector<int> received;
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        // A consumer that falls behind: it reads a burst now and then.
        while (! stop)
        {
            queue.drain ([&] (const QLSamplerControlQueue::Record& r) { received.push_back (r.idHash); });
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        queue.drain ([&] (const QLSamplerControlQueue::Record& r) { received.push_back (r.idHash); });
    });

    for (int i = 1; i <= 6000; ++i)
        ASSERT_TRUE (queue.push ({ 0, i, 0.5f, false }));
    stop = true;
    audio.join();

    ASSERT_EQ (received.size(), 6000u);
    for (int i = 0; i < 6000; ++i)
        ASSERT_EQ (received[(size_t) i], i + 1);
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
}

TEST (SamplerControlQueue, WithoutAConsumerTheProducerAppliesEachRecordAtOnce)
{
    qltest::LogCapture log;
    QLSamplerControlQueue queue;
    juce::SpinLock consumerLock;
    queue.setConsumerLock (&consumerLock);

    std::vector<int> applied;
    bool inAudioRole = true;
    queue.setApplier ([&] (const QLSamplerControlQueue::Record& r)
    {
        inAudioRole = inAudioRole && QLSamplerAudioRole::isActive();
        applied.push_back (r.idHash);
    });

    // No block runs: nothing is left waiting for one, and the queue never fills.
    for (int i = 1; i <= 5000; ++i)
    {
        ASSERT_TRUE (queue.push ({ 1, i, 0.0f, true }));
        ASSERT_EQ ((int) applied.size(), i);
    }
    EXPECT_EQ (queue.getNumPending(), 0);
    EXPECT_TRUE (inAudioRole);
    for (size_t i = 0; i < applied.size(); ++i)
        ASSERT_EQ (applied[i], (int) i + 1);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 0) << log.lines().joinIntoString ("\n");

    // Pushed from under the consumer lock (a slot restore holds it), the records are applied as
    // soon as the message thread is free of it, in their order.
    applied.clear();
    {
        const juce::SpinLock::ScopedLockType sl (consumerLock);
        ASSERT_TRUE (queue.push ({ 1, 7, 0.0f, true }));
        ASSERT_TRUE (queue.push ({ 1, 8, 0.0f, true }));
        EXPECT_TRUE (applied.empty());
    }
    qltest::deliverPostedMessages();
    EXPECT_EQ (applied, (std::vector<int> { 7, 8 }));

    // Once blocks run, records wait for the next one.
    applied.clear();
    queue.setConsumerRunning (true);
    ASSERT_TRUE (queue.push ({ 1, 9, 0.0f, true }));
    qltest::deliverPostedMessages();
    EXPECT_TRUE (applied.empty());
    EXPECT_EQ (queue.getNumPending(), 1);

    // With nobody to wait for and nothing to apply with, the record is refused, not hidden.
    QLSamplerControlQueue orphan;
    for (int i = 1; i <= QLSamplerControlQueue::capacity; ++i)
        ASSERT_TRUE (orphan.push ({ 0, i, 0.0f, false }));
    EXPECT_FALSE (orphan.push ({ 0, 1, 0.0f, false }));
    EXPECT_EQ (orphan.getNumPending(), QLSamplerControlQueue::capacity);
}
}
