/*
 * Matches the text by hand against a decimal grammar, one index moving through sign, mantissa and
 * exponent, and has strtod convert it only once the whole text has matched.
 */
#include "search/query/CriterionNumber.h"

#include <cmath>
#include <cstdlib>
#include <string>

bool parseCriterionNumber (const juce::String& text, double& number)
{
    const auto trimmed = text.trim().toStdString();
    size_t i = 0;
    const auto digitsAt = [&trimmed] (size_t& at)
    {
        const auto start = at;
        while (at < trimmed.size() && trimmed[at] >= '0' && trimmed[at] <= '9')
            ++at;
        return at - start;
    };

    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
        ++i;

    auto mantissaDigits = digitsAt (i);

    if (i < trimmed.size() && trimmed[i] == '.')
    {
        ++i;
        mantissaDigits += digitsAt (i);
    }

    // Digits on both sides of the point count together, so "5." and ".5" pass while "+" and "."
    // fail.
    if (mantissaDigits == 0)
        return false;

    if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E'))
    {
        ++i;
        if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
            ++i;
        if (digitsAt (i) == 0)
            return false;
    }

    if (i != trimmed.size())
        return false;

    // "1e999" fits the grammar but overflows to infinity, so the result is false.
    number = std::strtod (trimmed.c_str(), nullptr);
    return std::isfinite (number);
}


juce::String criterionNumberSQL (double number)
{
    // The bound keeps the cast within int64. 12.0 gives "12"; 2.5 goes through "2.500000" to
    // "2.5".
    const bool whole = number == std::floor (number) && std::abs (number) < 1.0e15;
    return whole ? juce::String ((juce::int64) number) : juce::String (number, 6).trimCharactersAtEnd ("0");
}
