#include "platform/threads/QLBriefLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST (QLBriefLock, ExcludesOtherThreadsWhetherTheySpinOrSleep)
{
    // Four threads on a count that is not atomic: holds short enough to be waited out spinning,
    // and some (a yield inside) long enough that the waiters sleep.
    QLBriefLock lock;
    long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&lock, &count, t]
        {
            for (int i = 0; i < 50000; ++i)
            {
                const std::lock_guard<QLBriefLock> held (lock);
                const long seen = count;
                if (i % 1000 == t)
                    std::this_thread::yield();
                count = seen + 1;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (count, 4L * 50000);

    std::unique_lock<QLBriefLock> mine (lock);
    std::atomic<bool> tookIt { true };
    std::thread other ([&] { tookIt = lock.try_lock(); });
    other.join();
    EXPECT_FALSE (tookIt.load());
    mine.unlock();
    EXPECT_TRUE (lock.try_lock());
    lock.unlock();
}
