#pragma once

#include "QLJuce.h"

#include <array>
#include <memory>

/** Blowfish in its initial state, before any key schedule: the P-array and S-boxes filled with
    the hexadecimal digits of pi and never keyed. Earlier versions enciphered script data this
    way when a script's key was longer than 56 bytes (the key was silently not applied), so such
    blocks are still deciphered with it; nothing new is ever enciphered unkeyed. The tables are
    computed once, on first use, and shared read-only. */
class QLUnkeyedBlowFish
{
public:
    /** Deciphers a length-prefixed block (4-byte big-endian plain length, then whole 8-byte
        blocks, each half big-endian); null when the layout does not hold. */
    static std::unique_ptr<juce::MemoryBlock> decryptMemoryBlock (const juce::MemoryBlock& block);

    /** The same layout enciphered, for tests that need an old block. */
    static juce::MemoryBlock encryptBytes (const void* data, size_t numBytes);

    struct Tables
    {
        std::array<juce::uint32, 18> p;
        std::array<std::array<juce::uint32, 256>, 4> s;
    };
    static const Tables& getTables();

    /** One block through the 16 rounds of the given tables (tests key a copy with them). */
    static void encryptBlock (const Tables& tables, juce::uint32& left, juce::uint32& right);
};
