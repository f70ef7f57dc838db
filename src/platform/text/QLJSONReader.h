#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/**
    The program's one JSON grammar, for every reader of stored or outside JSON text. The
    framework's own reader (juce::JSON) is never given such text: its numbers overflow on long
    digit runs, and it takes forms no writer of ours makes.

    Strict where stored records could be misread: no leading zeros or plus signs, no trailing
    commas, no bad escapes or raw control characters, nesting at most maxDepth deep. Lenient where
    old exports rely on it: separating commas may be missing and text after the first value is
    ignored. Strings that are not well-formed UTF-8 read as QLUTF8Text reads them. "\a", which
    juce::JSON::toString writes for BEL, fails like any other unknown escape ("Illegal escape
    sequence") unless the reader reads text the framework's writer made (Escapes::frameworkWriter):
    outside text never gets that leniency.

    Here in the platform layer so that the libraries below the foundation (app/preferences, search/documents) read JSON with it too;
    the foundation's QLJSONParser gives the same grammar's runtime values as records.
*/
class QLJSONReader
{
public:
    static constexpr int defaultMaxDepth = 512;

    /** Which escapes a string may hold: JSON's own, or also the framework writer's "\a". */
    enum class Escapes { standard, frameworkWriter };

    /** The value in the framework's form, as the code that works with juce::var (and writes it
        back with juce::JSON::toString) uses it: objects as DynamicObjects with their properties in
        the text's order (a property without a name is left out), whole numbers as int where they
        fit and int64 otherwise, other numbers and whole numbers beyond 64 bits as double, null as a
        void var. A failure gives a void var and an English message in error ("Input was empty"
        for an empty text). */
    static juce::var read (const juce::String& text, juce::String& error, int maxDepth = defaultMaxDepth,
                           Escapes escapes = Escapes::standard);

    /** The value, or a void var when the text is not JSON. */
    static juce::var read (const juce::String& text, Escapes escapes = Escapes::standard);

    /** The value into result (void on failure), and the failure as a result. */
    static juce::Result read (const juce::String& text, juce::var& result, Escapes escapes = Escapes::standard);

    /** A read value as an int, for the readers that take numbers from stored JSON: numbers beyond
        the int range are clamped to it and fractions cut toward zero (the framework's conversion
        of such a double is undefined), NaN and values of no number kind read as 0, a text as the
        whole number it begins with (0 beyond 64 bits). */
    static int toInt (const juce::var& value);

    /** The value as runtime objects (dictionaries, arrays, strings, 64-bit integers or doubles,
        booleans and null), owned by the caller; null on failure, with the message in error. */
    static CFTypeRef readRuntime (const juce::String& text, juce::String& error, int maxDepth = defaultMaxDepth,
                                  Escapes escapes = Escapes::standard);
};
