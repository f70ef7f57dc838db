#pragma once

/**
    Whether durations in the results list are shown with their fraction of a second. One
    process-wide flag: the application controller sets it from the preference
    "preciseDuration", the list's cells read it while painting. On until set.
*/
class QLPreciseDuration
{
public:
    static bool isOn() noexcept;
    static void set (bool shouldBeOn) noexcept;
};
