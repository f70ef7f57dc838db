#include "foundation/views/ViewTextHelpers.h"

juce::String invalidTypeName (const juce::String& name)
{
    return name + "invalid";
}

std::wstring intToWString (int value)
{
    // The magnitude is taken in 64 bits, so the smallest int has one too.
    auto magnitude = value < 0 ? -(long long) value : (long long) value;
    std::wstring digits;

    do
    {
        digits.insert (digits.begin(), (wchar_t) (L'0' + magnitude % 10));
        magnitude /= 10;
    }
    while (magnitude > 0);

    if (value < 0)
        digits.insert (digits.begin(), L'-');

    return digits;
}
