#pragma once

// Small helpers the benchmark programs share: a clock in milliseconds, the process's memory
// figures and a logger that keeps the programs' own log lines out of their figures.

#include "QLJuce.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace qlbench
{
/** JUCE's high-resolution millisecond counter. */
inline double nowMs()  { return juce::Time::getMillisecondCounterHiRes(); }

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

/** A logger that drops every message. */
struct SilentBenchLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace qlbench
