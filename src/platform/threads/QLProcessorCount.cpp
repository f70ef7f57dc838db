#include "platform/threads/QLProcessorCount.h"

#include <sched.h>

#include <thread>

int qlUsableProcessorCount() noexcept
{
    // Read on every call: a process's mask may change while it runs (taskset -p).
    cpu_set_t mask;
    CPU_ZERO (&mask);
    if (sched_getaffinity (0, sizeof (mask), &mask) == 0)
        if (const int count = CPU_COUNT (&mask); count > 0)
            return count;

    const auto online = (int) std::thread::hardware_concurrency();
    return online > 0 ? online : 1;
}
