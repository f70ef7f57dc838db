#pragma once

// Where a thread spends a stall: a watchdog that, while the watched thread has not called beat()
// for a threshold, interrupts it with a signal at short intervals and keeps its call stack. What
// it reports is what ran (or waited) on that thread during each long gap, whether on the
// processor or blocked, which a profiler's processor samples alone do not tell, and how much of
// each gap the thread (and the framework's timer thread, which wakes it) spent waiting for a
// processor.
//
// Symbols come from the executable's dynamic table: the program links with ENABLE_EXPORTS.
// Linux only (tgkill, glibc's backtrace).

#include "ThreadTimes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qlbench
{
class StallSampler
{
public:
    /** Watches the calling thread: a gap of thresholdMs without a beat starts sampling its stack
        every intervalMs until the next beat. */
    explicit StallSampler (double thresholdMs = 40.0, double intervalMs = 5.0)
        : threshold (thresholdMs), interval (intervalMs), watched ((pid_t) ::syscall (SYS_gettid))
    {
        void* warm[4];
        ::backtrace (warm, 4);   // loads the unwinder now, not inside the first signal
        instance = this;
        struct sigaction action {};
        action.sa_handler = &StallSampler::onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber(), &action, nullptr);
        beat();
        watchdog = std::thread ([this] { watch(); });
    }

    ~StallSampler()  { stop(); }

    /** Ends the watching; report() gives what it kept. */
    void stop()
    {
        if (! watchdog.joinable())
            return;
        running = false;
        watchdog.join();
        std::signal (signalNumber(), SIG_DFL);
        instance = nullptr;
    }

    /** Called by the watched thread whenever its loop turns. */
    void beat() noexcept  { lastBeat = steadyNowMs(); }

    /** Every gap of at least minimumMs, longest first (at most `most`), with its distinct
        stacks and how many samples fell in each. */
    void report (double minimumMs, int most = 8, int frames = 28) const
    {
        std::vector<const Stall*> long_;
        {
            const std::lock_guard<std::mutex> held (lock);
            for (auto& stall : stalls)
                if (stall.end - stall.start >= minimumMs)
                    long_.push_back (&stall);
        }
        std::sort (long_.begin(), long_.end(), [] (auto* a, auto* b) { return a->end - a->start > b->end - b->start; });
        std::printf ("  stalls of %.0f ms or more: %d\n", minimumMs, (int) long_.size());

        for (int i = 0; i < (int) long_.size() && i < most; ++i)
        {
            const auto& stall = *long_[(size_t) i];
            const auto length = stall.end - stall.start;
            const auto running = stall.until.runMs - stall.from.runMs, waiting = stall.until.waitMs - stall.from.waitMs;
            std::printf ("  --- stall of %.1f ms, %d samples; the thread ran %.1f ms, waited for a processor %.1f ms, slept or "
                         "blocked %.1f ms\n", length, (int) stall.samples.size(), running, waiting,
                         std::max (0.0, length - running - waiting));
            std::printf ("      the timer thread ran %.1f ms, waited for a processor %.1f ms\n",
                         stall.until.timerRunMs - stall.from.timerRunMs, stall.until.timerWaitMs - stall.from.timerWaitMs);
            std::map<std::vector<void*>, int> distinct;
            for (auto& sample : stall.samples)
                ++distinct[std::vector<void*> (sample.begin(), sample.begin() + std::min ((int) sample.size(), frames))];
            for (auto& [stack, count] : distinct)
            {
                std::printf ("    %d sample(s):\n", count);
                std::unique_ptr<char*, decltype (&std::free)> names (::backtrace_symbols (stack.data(), (int) stack.size()), &std::free);
                for (size_t f = 2; f < stack.size(); ++f)   // the handler and the signal frame first
                    std::printf ("      %s\n", demangled (names.get()[f]).c_str());
            }
        }
    }

private:
    /** The watched thread's processor time and its time runnable but not running, from the
        kernel's scheduler statistics. */
    struct Times
    {
        double runMs = 0.0, waitMs = 0.0;
        double timerRunMs = 0.0, timerWaitMs = 0.0;   // the framework's timer thread, which wakes the loop
    };

    Times readTimes()
    {
        Times times;
        qlbench::readSchedStat (watched, times.runMs, times.waitMs);
        if (timerThread == 0)
            timerThread = qlbench::findThread ("JUCE Timer");
        if (timerThread != 0)
            qlbench::readSchedStat (timerThread, times.timerRunMs, times.timerWaitMs);
        return times;
    }

    pid_t timerThread = 0;

    struct Stall
    {
        double start = 0.0, end = 0.0;
        Times from, until;
        std::vector<std::vector<void*>> samples;
    };

    static int signalNumber()  { return SIGRTMIN + 5; }
    static void onSignal (int)
    {
        if (auto* self = instance)
        {
            self->captured = ::backtrace (self->frames, maxFrames);
            self->taken = true;
        }
    }

    void watch()
    {
        Stall current;
        bool inStall = false;
        auto beforeStall = readTimes();
        while (running)
        {
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (interval * 1000.0)));
            const auto beatAt = lastBeat.load();
            const auto now = steadyNowMs();
            const auto times = readTimes();

            if (now - beatAt < threshold)
            {
                if (inStall)
                {
                    current.end = beatAt;
                    current.until = times;
                    const std::lock_guard<std::mutex> held (lock);
                    stalls.push_back (std::move (current));
                    current = {};
                    inStall = false;
                }
                beforeStall = times;
                continue;
            }

            if (! inStall)
            {
                inStall = true;
                current.start = beatAt;
                current.from = beforeStall;
            }

            taken = false;
            ::syscall (SYS_tgkill, ::getpid(), watched, signalNumber());
            for (int wait = 0; wait < 200 && ! taken; ++wait)
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            if (taken)
                current.samples.emplace_back (frames, frames + captured);
        }
    }

    static std::string demangled (const char* symbol)
    {
        std::string text (symbol);
        const auto open = text.find ('('), plus = text.find ('+', open);
        if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
            return text;
        const auto mangled = text.substr (open + 1, plus - open - 1);
        int status = 0;
        std::unique_ptr<char, decltype (&std::free)> plain (abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status), &std::free);
        return status == 0 && plain != nullptr ? std::string (plain.get()).substr (0, 160) : text;
    }

    static constexpr int maxFrames = 64;
    static inline StallSampler* instance = nullptr;

    const double threshold, interval;
    const pid_t watched;
    std::atomic<double> lastBeat { 0.0 };
    std::atomic<bool> running { true }, taken { false };
    void* frames[maxFrames] {};
    int captured = 0;
    mutable std::mutex lock;
    std::vector<Stall> stalls;
    std::thread watchdog;
};
} // namespace qlbench
