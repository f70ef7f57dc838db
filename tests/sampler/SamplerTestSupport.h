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

/** Makes every heap allocation of the calling thread fail while it lives (operator new then
    throws std::bad_alloc): what code does when memory runs out. */
class FailingAllocationScope
{
public:
    FailingAllocationScope();
    ~FailingAllocationScope();

    /** False under AddressSanitizer, whose operator new takes its blocks without malloc: there
        the scope fails malloc, calloc and realloc alone. */
    static bool reachesOperatorNew() noexcept;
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
