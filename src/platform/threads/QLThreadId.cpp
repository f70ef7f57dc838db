/*
 * Asks the kernel for the calling thread's id on each call.
 */
#include "platform/threads/QLThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

std::int64_t qlCurrentThreadId() noexcept
{
    return (std::int64_t) ::syscall (SYS_gettid);
}
