#pragma once

// What a thread's time went on, from the kernel's scheduler statistics: on a processor, or
// runnable and waiting for one. A gap of a message loop on a loaded machine is often neither the
// program's work nor its waits but its threads queued behind other processes; these tell which.
// Linux only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace qlbench
{
/** The steady clock in milliseconds, for every timing of these helpers. */
inline double steadyNowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** A thread's processor time and its time runnable but not running since it started, in ms. */
inline bool readSchedStat (pid_t thread, double& runMs, double& waitMs)
{
    const auto path = "/proc/self/task/" + std::to_string (thread) + "/schedstat";
    bool read = false;
    if (auto* file = std::fopen (path.c_str(), "r"))
    {
        unsigned long long run = 0, wait = 0;
        read = std::fscanf (file, "%llu %llu", &run, &wait) == 2;
        if (read)
        {
            runMs = (double) run / 1.0e6;
            waitMs = (double) wait / 1.0e6;
        }
        std::fclose (file);
    }
    return read;
}

/** The calling thread's processor time in ms, exact to the call (the scheduler's statistics of a
    running thread lag by up to a tick). */
inline double threadProcessorMs()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** The thread of this process named `name`, or 0. */
inline pid_t findThread (const char* name)
{
    pid_t found = 0;
    if (auto* tasks = ::opendir ("/proc/self/task"))
    {
        const auto wanted = std::string (name) + "\n";
        while (auto* entry = ::readdir (tasks))
        {
            char comm[64] = {};
            const auto path = std::string ("/proc/self/task/") + entry->d_name + "/comm";
            if (auto* file = std::fopen (path.c_str(), "r"))
            {
                if (std::fgets (comm, sizeof (comm), file) != nullptr && wanted == comm)
                    found = (pid_t) std::atoi (entry->d_name);
                std::fclose (file);
            }
        }
        ::closedir (tasks);
    }
    return found;
}

/** The plain form of a message loop's timer: a ticker thread wakes a waiting thread every
    period, as the framework's timer thread wakes the message thread, with no work on either.
    Run beside a measured loop, its longest interval is what the machine alone leaves of the
    same wake-up chain at the same time. */
class PlainWakeChain
{
public:
    explicit PlainWakeChain (int periodMs = 5)
        : period (periodMs), ticker ([this] { tick(); }), waiter ([this] { wait(); }) {}

    ~PlainWakeChain()  { stop(); }

    void stop()
    {
        if (! ticker.joinable())
            return;
        running = false;
        {
            const std::lock_guard<std::mutex> held (lock);
            ++ticks;
        }
        woken.notify_all();
        ticker.join();
        waiter.join();
    }

    double longestMs() const  { return longest.load(); }

private:
    void tick()
    {
        while (running)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (period));
            {
                const std::lock_guard<std::mutex> held (lock);
                ++ticks;
            }
            woken.notify_one();
        }
    }

    void wait()
    {
        long long seen = 0;
        double last = 0.0;
        while (running)
        {
            std::unique_lock<std::mutex> held (lock);
            woken.wait (held, [&] { return ticks != seen; });
            seen = ticks;
            held.unlock();
            const auto now = steadyNowMs();
            if (last > 0.0 && now - last > longest.load())
                longest = now - last;
            last = now;
        }
    }

    const int period;
    std::atomic<bool> running { true };
    std::atomic<double> longest { 0.0 };
    std::mutex lock;
    std::condition_variable woken;
    long long ticks = 0;
    std::thread ticker, waiter;
};
} // namespace qlbench
