#include "foundation/crypto/Adler32Checksum.h"

#include <zlib.h>

void Adler32Checksum::reset() noexcept
{
    value = (juce::uint32) adler32 (0L, Z_NULL, 0);
}

void Adler32Checksum::update (const void* bytes, size_t length) noexcept
{
    value = (juce::uint32) adler32_z (value, static_cast<const Bytef*> (bytes), length);
}

juce::String Adler32Checksum::toString() const
{
    return juce::String::toHexString ((juce::int64) value);
}
