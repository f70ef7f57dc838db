#pragma once

#include <cstdint>

/** The operating system's id of the calling thread (gettid), widened to 64 bits: what the
    multi-user server's request ids and probe answers carry, unique among the process's live
    threads. */
std::int64_t qlCurrentThreadId() noexcept;
