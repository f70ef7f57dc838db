#include "foundation/crypto/RollingChecksum.h"

void RollingChecksum::reset() noexcept
{
    count = a = b = 0;
}

void RollingChecksum::update (const void* bytes, size_t length) noexcept
{
    auto data = static_cast<const juce::uint8*> (bytes);
    count += (juce::uint32) length;

    // Sixteen bytes at a time: the offsets of 31 per byte are added once per block
    // (16 * 31 to a, 31 * (16 + 15 + ... + 1) = 4216 to b), which equals the byte-by-byte rule.
    size_t i = 0;
    for (; i + 16 <= length; i += 16)
    {
        juce::uint32 blockA = 0, blockB = 0;
        for (size_t k = 0; k < 16; ++k)
        {
            blockA += data[i + k];
            blockB += blockA;
        }
        b += 16u * a + blockB + 4216u;
        a += blockA + 16u * 31u;
    }

    for (; i < length; ++i)
    {
        a += (juce::uint32) data[i] + 31u;
        b += a;
    }
}

juce::String RollingChecksum::toString() const
{
    return juce::String::toHexString ((juce::int64) getValue());
}
