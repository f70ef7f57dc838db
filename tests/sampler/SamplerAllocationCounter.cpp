// Counts heap allocations of the thread that asks (qlsamplertest::AllocationScope), so that
// tests can show that audio-thread code allocates nothing. Every allocation of the program goes
// through malloc, calloc or realloc (operator new included), which forward to glibc's own (to
// AddressSanitizer's in a sanitized build).

#include "SamplerTestSupport.h"

#include <cstddef>

namespace
{
thread_local bool qlCountingAllocations = false;
thread_local long qlAllocations = 0;
thread_local bool qlFailingAllocations = false;
}

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QL_ALLOCATIONS_THROUGH_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define QL_ALLOCATIONS_THROUGH_ASAN 1
#endif

extern "C"
{
#if QL_ALLOCATIONS_THROUGH_ASAN
// Under AddressSanitizer every block must come from its allocator: its free takes every block
// back, and it refuses (at start-up already) one that glibc handed out.
void* __interceptor_malloc (std::size_t);
void* __interceptor_calloc (std::size_t, std::size_t);
void* __interceptor_realloc (void*, std::size_t);
 #define QL_FORWARD(name) __interceptor_##name
#else
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
 #define QL_FORWARD(name) __libc_##name
#endif

void* malloc (std::size_t size)
{
    if (qlCountingAllocations)
        ++qlAllocations;
    if (qlFailingAllocations)
        return nullptr;
    return QL_FORWARD (malloc) (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (qlCountingAllocations)
        ++qlAllocations;
    if (qlFailingAllocations)
        return nullptr;
    return QL_FORWARD (calloc) (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (qlCountingAllocations)
        ++qlAllocations;
    if (qlFailingAllocations && size > 0)
        return nullptr;
    return QL_FORWARD (realloc) (block, size);
}
}

namespace qlsamplertest
{
AllocationScope::AllocationScope()
{
    qlAllocations = 0;
    qlCountingAllocations = true;
}

AllocationScope::~AllocationScope()
{
    qlCountingAllocations = false;
}

long AllocationScope::count() const noexcept
{
    return qlAllocations;
}

FailingAllocationScope::FailingAllocationScope()
{
    qlFailingAllocations = true;
}

FailingAllocationScope::~FailingAllocationScope()
{
    qlFailingAllocations = false;
}

bool FailingAllocationScope::reachesOperatorNew() noexcept
{
#if QL_ALLOCATIONS_THROUGH_ASAN
    return false;
#else
    return true;
#endif
}
}
