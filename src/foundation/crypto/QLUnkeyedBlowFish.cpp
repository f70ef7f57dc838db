#include "foundation/crypto/QLUnkeyedBlowFish.h"

#include <vector>

namespace
{
// Fixed-point numbers of one integer word and `fractionWords` 32-bit fraction words, most
// significant first: enough for the 1,042 words of fraction that the tables take, plus guard
// words for the rounding of the series.
constexpr size_t unkeyedTableWords = 18 + 4 * 256;
constexpr size_t unkeyedFractionWords = unkeyedTableWords + 4;

using UnkeyedFixed = std::vector<juce::uint32>;

bool unkeyedIsZero (const UnkeyedFixed& x)
{
    for (auto w : x)
        if (w != 0)
            return false;
    return true;
}

void unkeyedDivide (UnkeyedFixed& x, juce::uint32 divisor)
{
    juce::uint64 remainder = 0;
    for (auto& w : x)
    {
        const auto current = (remainder << 32) | w;
        w = (juce::uint32) (current / divisor);
        remainder = current % divisor;
    }
}

void unkeyedAdd (UnkeyedFixed& x, const UnkeyedFixed& y)
{
    juce::uint64 carry = 0;
    for (size_t i = x.size(); i-- > 0;)
    {
        const auto sum = (juce::uint64) x[i] + y[i] + carry;
        x[i] = (juce::uint32) sum;
        carry = sum >> 32;
    }
}

void unkeyedSubtract (UnkeyedFixed& x, const UnkeyedFixed& y)
{
    juce::int64 borrow = 0;
    for (size_t i = x.size(); i-- > 0;)
    {
        auto difference = (juce::int64) x[i] - y[i] - borrow;
        borrow = difference < 0 ? 1 : 0;
        if (difference < 0)
            difference += (juce::int64) 1 << 32;
        x[i] = (juce::uint32) difference;
    }
}

void unkeyedMultiply (UnkeyedFixed& x, juce::uint32 factor)
{
    juce::uint64 carry = 0;
    for (size_t i = x.size(); i-- > 0;)
    {
        const auto product = (juce::uint64) x[i] * factor + carry;
        x[i] = (juce::uint32) product;
        carry = product >> 32;
    }
}

// arctan (1 / x) = 1/x - 1/(3 x^3) + 1/(5 x^5) - ...
UnkeyedFixed unkeyedArctanInverse (juce::uint32 x)
{
    UnkeyedFixed power (unkeyedFractionWords + 1, 0), sum (unkeyedFractionWords + 1, 0), term;
    power[0] = 1;
    unkeyedDivide (power, x);
    const auto xSquared = x * x;
    for (juce::uint32 k = 0; ! unkeyedIsZero (power); ++k)
    {
        term = power;
        unkeyedDivide (term, 2 * k + 1);
        if ((k & 1) == 0)
            unkeyedAdd (sum, term);
        else
            unkeyedSubtract (sum, term);
        unkeyedDivide (power, xSquared);
    }
    return sum;
}

// The Blowfish round function and one block in either direction.
juce::uint32 unkeyedF (const QLUnkeyedBlowFish::Tables& t, juce::uint32 x)
{
    return ((t.s[0][x >> 24] + t.s[1][(x >> 16) & 0xff]) ^ t.s[2][(x >> 8) & 0xff]) + t.s[3][x & 0xff];
}

void unkeyedBlock (const QLUnkeyedBlowFish::Tables& t, juce::uint32& left, juce::uint32& right, bool encrypt)
{
    auto l = left, r = right;
    for (int i = 0; i < 16; ++i)
    {
        l ^= t.p[(size_t) (encrypt ? i : 17 - i)];
        r ^= unkeyedF (t, l);
        std::swap (l, r);
    }
    std::swap (l, r);
    r ^= t.p[encrypt ? 16u : 1u];
    l ^= t.p[encrypt ? 17u : 0u];
    left = l;
    right = r;
}

void unkeyedRun (void* data, size_t numBytes, bool encrypt)
{
    const auto& tables = QLUnkeyedBlowFish::getTables();
    auto* bytes = static_cast<juce::uint8*> (data);
    for (size_t i = 0; i + 8 <= numBytes; i += 8)
    {
        auto left = juce::ByteOrder::bigEndianInt (bytes + i);
        auto right = juce::ByteOrder::bigEndianInt (bytes + i + 4);
        unkeyedBlock (tables, left, right, encrypt);
        for (int k = 0; k < 4; ++k)
        {
            bytes[i + (size_t) k] = (juce::uint8) (left >> (24 - 8 * k));
            bytes[i + 4 + (size_t) k] = (juce::uint8) (right >> (24 - 8 * k));
        }
    }
}
}

const QLUnkeyedBlowFish::Tables& QLUnkeyedBlowFish::getTables()
{
    static const Tables tables = []
    {
        // pi = 16 arctan (1/5) - 4 arctan (1/239) (Machin); the tables are its fraction's words.
        auto pi = unkeyedArctanInverse (5);
        unkeyedMultiply (pi, 16);
        auto second = unkeyedArctanInverse (239);
        unkeyedMultiply (second, 4);
        unkeyedSubtract (pi, second);

        Tables made {};
        size_t word = 1;   // word 0 holds the integer part, 3
        for (auto& p : made.p)
            p = pi[word++];
        for (auto& box : made.s)
            for (auto& s : box)
                s = pi[word++];
        return made;
    }();
    return tables;
}

std::unique_ptr<juce::MemoryBlock> QLUnkeyedBlowFish::decryptMemoryBlock (const juce::MemoryBlock& block)
{
    if (block.getSize() <= 4)
        return nullptr;
    const auto n = (size_t) juce::ByteOrder::bigEndianInt (block.getData());
    const size_t cipherSize = block.getSize() - 4;
    if (n == 0 || n > cipherSize || cipherSize % 8 != 0)
        return nullptr;

    juce::MemoryBlock copy (static_cast<const char*> (block.getData()) + 4, cipherSize);
    unkeyedRun (copy.getData(), copy.getSize(), false);
    copy.setSize (n);
    return std::make_unique<juce::MemoryBlock> (std::move (copy));
}

juce::MemoryBlock QLUnkeyedBlowFish::encryptBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};
    juce::MemoryBlock block (4 + ((numBytes + 7) & ~(size_t) 7), true);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int k = 0; k < 4; ++k)
        bytes[k] = (juce::uint8) (numBytes >> (24 - 8 * k));
    block.copyFrom (data, 4, numBytes);
    unkeyedRun (bytes + 4, block.getSize() - 4, true);
    return block;
}

void QLUnkeyedBlowFish::encryptBlock (const Tables& tables, juce::uint32& left, juce::uint32& right)
{
    unkeyedBlock (tables, left, right, true);
}
