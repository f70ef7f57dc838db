#pragma once

#include <cstdint>

/**
    The process-wide 15-bit random generator of the sampler's modulation: a linear congruential
    sequence (s = s x 214013 + 2531011, value = (s >> 16) & 0x7fff), so every value lies in
    0 .. 32767 on every platform. The state is one atomic word, advanced with a compare-exchange:
    any thread may draw, none ever waits on a lock, and no value is handed out twice.
*/
namespace qlrandom15
{
constexpr int maximum = 0x7fff;

/** The next value, 0 .. 32767. */
int next() noexcept;
/** The next value scaled by 1 / 32767: 0 .. 1, both ends included. */
float nextUnit() noexcept;
/** Restarts the sequence (tests use it to repeat a run). */
void seed (uint32_t state) noexcept;
}
