#pragma once

#include "QLTestSupport.h"

namespace qlsamplertest
{
/** Counts the heap allocations the calling thread makes while it lives. */
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();
    long count() const noexcept;
};

/** Number of JUCE assertion lines the capture holds. */
inline int countAssertions (const qltest::LogCapture& log)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++n;
    return n;
}
}
