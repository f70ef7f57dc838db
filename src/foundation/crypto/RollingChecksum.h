#pragma once

#include "QLJuce.h"

/** A weak 32-bit running checksum (rsync style, character offset 31) of data that arrives in pieces.
    Its hexadecimal text is what callers store and compare, so the arithmetic must stay as it is. */
class RollingChecksum
{
public:
    RollingChecksum() = default;

    void reset() noexcept;
    void update (const void* bytes, size_t length) noexcept;

    juce::uint32 getValue() const noexcept  { return (b << 16) | (a & 0xffffu); }
    juce::String toString() const;

private:
    juce::uint32 count = 0, a = 0, b = 0;
};
