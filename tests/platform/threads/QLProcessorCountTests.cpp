#include "platform/threads/QLProcessorCount.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

namespace
{
/** The calling thread's affinity mask, given back when the test ends. */
struct KeptAffinity
{
    KeptAffinity()   { CPU_ZERO (&mask); ok = sched_getaffinity (0, sizeof (mask), &mask) == 0; }
    ~KeptAffinity()  { if (ok) sched_setaffinity (0, sizeof (mask), &mask); }

    std::vector<int> processors() const
    {
        std::vector<int> found;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET (cpu, &mask))
                found.push_back (cpu);
        return found;
    }

    cpu_set_t mask;
    bool ok = false;
};
}

TEST (ProcessorCount, CountsTheProcessorsOfTheAffinityMaskNotTheOnlineOnes)
{
    KeptAffinity kept;
    ASSERT_TRUE (kept.ok);
    const auto allowed = kept.processors();
    ASSERT_FALSE (allowed.empty());
    EXPECT_EQ (qlUsableProcessorCount(), (int) allowed.size());

    // Masks of one and of two of the allowed processors, as `taskset -c 0` and `-c 0,1` give.
    for (size_t wanted : { (size_t) 1, (size_t) 2 })
    {
        if (wanted > allowed.size())
            continue;
        cpu_set_t narrowed;
        CPU_ZERO (&narrowed);
        for (size_t i = 0; i < wanted; ++i)
            CPU_SET (allowed[i], &narrowed);
        ASSERT_EQ (sched_setaffinity (0, sizeof (narrowed), &narrowed), 0);

        EXPECT_EQ (qlUsableProcessorCount(), (int) wanted);
        // A thread started now inherits the mask, as a pool's workers do.
        int seenByAThread = 0;
        std::thread ([&] { seenByAThread = qlUsableProcessorCount(); }).join();
        EXPECT_EQ (seenByAThread, (int) wanted);
        if (std::thread::hardware_concurrency() > wanted)
            EXPECT_LT (qlUsableProcessorCount(), (int) std::thread::hardware_concurrency());
    }
}
