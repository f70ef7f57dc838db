/*
 * Turns a number into a short text id that is the same for the same number on each run.
 * Construction prepares a shuffled alphabet once through setUp, and encode shuffles a copy of it
 * again with a key that depends on the number. When the setup fails or memory runs out, encode
 * falls back to the plain decimal number.
 */
#include "sampler/presets/ids/QLHashID.h"

#include <cmath>
#include <new>

namespace
{
const char* const qlHashAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
const char* const qlHashSeparators = "cfhistuCFHISTU";
const char* const qlHashSalt = "50738216";
constexpr double qlSeparatorRatio = 3.5;
constexpr double qlGuardRatio = 12.0;
constexpr size_t qlSmallestAlphabet = 16;
}

QLHashID::QLHashID()
{
    try
    {
        valid = setUp (qlHashAlphabet, qlHashSeparators, qlHashSalt);
    }
    catch (const std::bad_alloc&)
    {
        valid = false;
    }
}

void QLHashID::consistentShuffle (std::string& text, const std::string& key)
{
    // An empty key would divide by zero below, and an empty text would make size() - 1 wrap
    // around.
    if (key.empty() || text.size() < 2)
        return;
    size_t v = 0, p = 0;
    for (size_t i = text.size() - 1; i > 0; --i, ++v)
    {
        v %= key.size();
        const auto k = (size_t) (unsigned char) key[v];
        p += k;
        // The index is taken modulo i, so a character swaps with an earlier one. "abc" with the
        // key "1" (code 49) becomes "cba", then "bca".
        std::swap (text[i], text[(k + v + p) % i]);
    }
}

bool QLHashID::setUp (const std::string& alphabetIn, const std::string& separatorsIn, const std::string& saltIn)
{
    salt = saltIn;

    alphabet.clear();
    for (const char c : alphabetIn)
    {
        if (c == '\t')
        {
            jassertfalse;
            return false;
        }
        if (c == ' ')
            return false;
        if (alphabet.find (c) == std::string::npos)
            alphabet += c;
    }
    if (alphabet.size() < qlSmallestAlphabet)
        return false;

    // Separators that the alphabet holds leave it, in separator order.
    separators.clear();
    for (const char c : separatorsIn)
    {
        const auto at = alphabet.find (c);
        if (at != std::string::npos)
        {
            separators += c;
            alphabet.erase (at, 1);
        }
    }
    consistentShuffle (separators, salt);

    // With the constants above, 14 separators leave 48 letters; 48 / 14 is about 3.43, so this
    // step is skipped.
    if (separators.empty() || (double) alphabet.size() / (double) separators.size() > qlSeparatorRatio)
    {
        auto wanted = (size_t) std::ceil ((double) alphabet.size() / qlSeparatorRatio);
        if (wanted == 1)
            wanted = 2;
        if (wanted > separators.size())
        {
            const auto missing = wanted - separators.size();
            separators += alphabet.substr (0, missing);
            alphabet.erase (0, missing);
        }
        else
        {
            separators.resize (wanted);
        }
    }
    consistentShuffle (alphabet, salt);

    // 48 letters give 4 guards, and encode works with the remaining 44.
    const auto guardCount = (size_t) std::ceil ((double) alphabet.size() / qlGuardRatio);
    if (alphabet.size() < 3)
    {
        guards = separators.substr (0, guardCount);
        separators.erase (0, guardCount);
    }
    else
    {
        guards = alphabet.substr (0, guardCount);
        alphabet.erase (0, guardCount);
    }
    return true;
}

juce::String QLHashID::encode (std::uint64_t n) const
{
    if (! valid)
        return juce::String ((juce::uint64) n);

    try
    {
        const auto length = alphabet.size();
        const char lottery = alphabet[(size_t) ((n % 100) % length)];

        std::string key (1, lottery);
        key += salt;
        key += alphabet;
        // The key is cut to the alphabet's length: the lottery character, the salt, then as much
        // of the alphabet as fits.
        key.resize (length);
        auto shuffled = alphabet;
        consistentShuffle (shuffled, key);

        std::string digits;
        auto rest = n;
        // Testing at the end gives 0 one digit. For 100 and 44 letters the digits are shuffled[2]
        // and shuffled[12], after the lottery character alphabet[0].
        do
        {
            digits.insert (digits.begin(), shuffled[(size_t) (rest % length)]);
            rest /= length;
        }
        while (rest > 0);

        // With a minimum length of 0 no guards or padding are ever added.
        return juce::String::charToString ((juce::juce_wchar) (unsigned char) lottery) + juce::String (digits);
    }
    catch (const std::bad_alloc&)
    {
        return juce::String ((juce::uint64) n);
    }
}

juce::String QLHashID::encodeNumber (std::uint64_t n)
{
    // Repeats the whole setup on each call.
    return QLHashID().encode (n);
}
