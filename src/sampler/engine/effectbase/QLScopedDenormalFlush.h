#pragma once

#include <cstdint>

/**
    Flushes denormal operands and results to zero on the calling thread for the length of a
    scope. Only the two denormal controls of the SSE control register (flush-to-zero and
    denormals-are-zero) change; rounding and exception bits stay as they are, and on leaving,
    also by an exception, those two bits return to what the scope found, so scopes nest.

    Construct it on the stack of the audio thread around the work of one block.
*/
class QLScopedDenormalFlush
{
public:
    QLScopedDenormalFlush() noexcept;
    ~QLScopedDenormalFlush() noexcept;

    static constexpr uint32_t flushToZeroBit = 0x8000;
    static constexpr uint32_t denormalsAreZeroBit = 0x0040;
    static constexpr uint32_t denormalControlMask = flushToZeroBit | denormalsAreZeroBit;

    /** The thread's current control word (0 where the platform has none). */
    static uint32_t getControlWord() noexcept;
    static void setControlWord (uint32_t word) noexcept;

    QLScopedDenormalFlush (const QLScopedDenormalFlush&) = delete;
    QLScopedDenormalFlush& operator= (const QLScopedDenormalFlush&) = delete;

private:
    uint32_t saved;
};
