#pragma once

#include "QLJuce.h"

#include <cstdint>
#include <string>

/**
    Short identifiers of letters and digits for numbers, by the published Hashids algorithm with
    the program's fixed alphabet, separators and salt (minimum length 0): one lottery character
    and the number in base 44 over the salted alphabet. The sampler names its project exports
    with the id of the current time in milliseconds.

    Each encodeNumber makes its own state, so ids need no shared object and any thread may ask.
*/
class QLHashID
{
public:
    /** Sets the encoder up from the fixed parameters; isValid() is false when that failed. */
    QLHashID();

    bool isValid() const noexcept  { return valid; }
    /** The id of n; the number's decimal text when the encoder could not be set up. */
    juce::String encode (std::uint64_t n) const;

    static juce::String encodeNumber (std::uint64_t n);

    /** What the setup left: the working alphabet, the separators and the guards. */
    const std::string& getAlphabet() const noexcept    { return alphabet; }
    const std::string& getSeparators() const noexcept  { return separators; }
    const std::string& getGuards() const noexcept      { return guards; }

    /** The algorithm's shuffle of text keyed by key (in place; a key of length 0 does nothing). */
    static void consistentShuffle (std::string& text, const std::string& key);

private:
    bool setUp (const std::string& alphabetIn, const std::string& separatorsIn, const std::string& saltIn);

    std::string alphabet, separators, guards, salt;
    bool valid = false;
};
