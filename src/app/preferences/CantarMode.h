#pragma once

#include <atomic>

/** Mirror of the preference "cantarMode": when set, numbered suffixes such as _1 and _2 mark the
    channels of a split multi-mono set. The main content component sets it whenever the preference
    changes; it is false until then. Read from scanner and worker threads, hence atomic. */
extern std::atomic<bool> cantarMode;
