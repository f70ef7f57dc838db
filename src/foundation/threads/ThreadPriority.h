#pragma once

#include "QLJuce.h"

/** Maps the classic 0..10 thread priority scale (5 normal, 10 highest) that callers pass onto
    the priority classes of juce::Thread. */
inline juce::Thread::Priority juceThreadPriority (int priority) noexcept
{
    if (priority >= 9)  return juce::Thread::Priority::highest;
    if (priority >= 7)  return juce::Thread::Priority::high;
    if (priority >= 4)  return juce::Thread::Priority::normal;
    if (priority >= 2)  return juce::Thread::Priority::low;
    return juce::Thread::Priority::background;
}
