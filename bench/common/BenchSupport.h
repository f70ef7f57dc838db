#pragma once

// Small helpers the benchmark programs share: a clock in milliseconds, the process's processor
// time and memory figures and a logger that keeps the programs' own log lines out of their figures.

#include "QLJuce.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/resource.h>

namespace qlbench
{
/** JUCE's high-resolution millisecond counter. */
inline double nowMs()  { return juce::Time::getMillisecondCounterHiRes(); }

/** The shortest of `runs` runs of `run`, in milliseconds: on a shared machine one run alone may
    wait for a processor for as long as it works. */
template <typename Run>
double bestMs (int runs, Run&& run)
{
    double best = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = nowMs();
        run();
        const auto taken = nowMs() - start;
        best = i == 0 ? taken : juce::jmin (best, taken);
    }
    return best;
}

/** Processor seconds of every thread of the program so far: on a busy machine they leave out the
    time the threads waited for a processor (or the disk), which wall time counts. */
inline double processorSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec / 1.0e6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec / 1.0e6;
}

/** Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM"); 0 when it is not there. */
inline long procStatusKB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::atol (line.c_str() + std::strlen (field) + 1);
    return 0;
}

/** A fresh folder "<name>-XXXXXX" in the temporary folder, made atomically, so that two runs
    of benchmarks at the same time never share a library, a support folder or a lock. The
    temporary folder is the benchmark's home's (BenchHome.cpp), so the folder goes with the home
    at the end; QL_BENCH_KEEP_HOME keeps both, for a look at what the run wrote. */
inline juce::File runFolder (const char* name)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (name) + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (1);
    }
    return juce::File (pattern);
}

/** Ends the program at once, with a line saying why, when no X display can be opened (DISPLAY
    unset or its server gone): the framework's windows would fail their assertions and crash. */
inline void requireDisplay (const char* program)
{
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    void* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    auto open = x11 != nullptr ? reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay")) : nullptr;
    auto close = x11 != nullptr ? reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay")) : nullptr;
    void* display = open != nullptr ? open (nullptr) : nullptr;
    if (display == nullptr)
    {
        std::fprintf (stderr, "%s needs an X display (DISPLAY=%s cannot be opened): run it under xvfb-run -a\n",
                      program, std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "");
        std::exit (2);
    }
    if (close != nullptr)
        close (display);
}

/** A logger that drops every message. */
struct SilentBenchLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace qlbench
