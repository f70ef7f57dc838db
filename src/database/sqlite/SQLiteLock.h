#pragma once

#include "QLJuce.h"

/** The one recursive lock that serialises every SQLite call of the process, whichever file it
    touches. Busy waits release it around their sleeps so that the work holding a file busy,
    possibly on another thread of this process, can finish. When a caller also holds a
    connection's own lock, that lock is always taken first. */
juce::CriticalSection& getSQLiteLock() noexcept;
