// Counts heap allocations of the thread that asks (qlsamplertest::AllocationScope), so that
// tests can show that audio-thread code allocates nothing. Every allocation of the program goes
// through malloc, calloc or realloc (operator new included), which forward to glibc's own.

#include "SamplerTestSupport.h"

#include <cstddef>

namespace
{
thread_local bool qlCountingAllocations = false;
thread_local long qlAllocations = 0;
thread_local bool qlFailingAllocations = false;
}

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    if (qlCountingAllocations)
        ++qlAllocations;
    if (qlFailingAllocations)
        return nullptr;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (qlCountingAllocations)
        ++qlAllocations;
    if (qlFailingAllocations)
        return nullptr;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (qlCountingAllocations)
        ++qlAllocations;
    if (qlFailingAllocations && size > 0)
        return nullptr;
    return __libc_realloc (block, size);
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
}
