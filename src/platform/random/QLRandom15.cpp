/*
 * Draws and reseeding share one atomic word, which starts at 1 until a seed replaces it.
 */
#include "platform/random/QLRandom15.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> qlRandomState { 1u };

constexpr uint32_t step (uint32_t s) noexcept
{
    return s * 214013u + 2531011u;
}
}

namespace qlrandom15
{
int next() noexcept
{
    uint32_t s = qlRandomState.load (std::memory_order_relaxed);
    while (! qlRandomState.compare_exchange_weak (s, step (s), std::memory_order_relaxed))
    {
    }
    // s still holds the state this call replaced, so step repeats the value just stored: state 1
    // gives 2745024, and the draw is 41.
    return (int) ((step (s) >> 16) & (uint32_t) maximum);
}

float nextUnit() noexcept
{
    return (float) next() * (1.0f / (float) maximum);
}

void seed (uint32_t state) noexcept
{
    qlRandomState.store (state, std::memory_order_relaxed);
}
}
