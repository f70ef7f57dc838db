#pragma once

#include "QLTestSupport.h"

namespace qltest
{
/** Number of JUCE assertion lines the capture holds. */
inline int countAssertions (const LogCapture& log)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++n;
    return n;
}

/** Number of captured lines that are exactly the text. */
inline int countLines (const LogCapture& log, const juce::String& text)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line == text)
            ++n;
    return n;
}
}
