#pragma once

#include "QLJuce.h"

/** A zlib Adler-32 value with its hexadecimal text. */
class Adler32Checksum
{
public:
    Adler32Checksum() noexcept  { reset(); }

    void reset() noexcept;
    void update (const void* bytes, size_t length) noexcept;

    juce::uint32 getValue() const noexcept  { return value; }
    juce::String toString() const;

private:
    juce::uint32 value = 1;
};
