#pragma once

#include "QLTestSupport.h"

namespace qlsamplertest
{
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
