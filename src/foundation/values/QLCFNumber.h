#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/** Owns one runtime number, created with the kind of the constructor's argument type. */
class QLCFNumber
{
public:
    /** Retains the given number. */
    explicit QLCFNumber (CFNumberRef number);
    explicit QLCFNumber (int value);         // kind int
    explicit QLCFNumber (juce::int64 value); // kind long long
    explicit QLCFNumber (float value);       // kind float
    explicit QLCFNumber (double value);      // kind double
    QLCFNumber (const QLCFNumber& other);
    QLCFNumber& operator= (const QLCFNumber& other);
    virtual ~QLCFNumber();

    /** The number's text; empty when the wrapper holds nothing. */
    juce::String toString() const;

    /** Text of any runtime number: floating-point kinds (5, 6, 12, 13) with "." and at most six
        fraction digits ("0.333333", "2.5", "1"), every other kind as a plain integer ("1000000"). */
    static juce::String toString (CFNumberRef number);

    CFNumberRef getNumberRef() const noexcept  { return number; }

private:
    CFNumberRef number = nullptr;
};
