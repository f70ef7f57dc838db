#pragma once

#include "QLJuce.h"

class QLCFDictionary;

/** Turns a naming expression and a metadata record into a text, as a rule a file name.

    An expression is a row of parts separated by "|": fields of the record (Filename, Date,
    Counter, Pitch, any record key, or a name in braces) and literals in quotes, each followed by
    ":"-separated modifiers (x8 cut, i3 pad, nv no vowels, p2 priority ...). The result is fitted
    to a total length by giving room to parts in order of priority, smallest number first.
    One evaluator is used by one thread at a time.
*/
class NamingExpression
{
public:
    NamingExpression();

    /** record may be null: fields are then empty. stripIllegals removes characters that file
        systems or shells treat specially, unless a part asks for it itself with "il". */
    juce::String evaluate (const juce::String& expression, const QLCFDictionary* record,
                           int maximumLength, bool stripIllegals);

    /** Set when a part used "Counter": the caller may then advance the counter. */
    bool counterUsed = false;

    /** The numeric argument of a modifier: optional "-", then "0x" hexadecimal or decimal digits. */
    static int parseNumber (const juce::String& text);

private:
    struct Part
    {
        juce::String text;
        int priority = 1;
        bool keepEnd = false;
        bool done = false;
    };

    struct PartSettings
    {
        int maximumLength = 4096;
        int minimumLength = 0;
        juce::String searchText;
        bool removeIllegals = false;
    };

    juce::String illegalCharacters;

    juce::String fieldText (const juce::String& field, const QLCFDictionary* record);
    void applyModifier (const juce::String& token, Part& part, PartSettings& settings, int& totalLength) const;
    void closePart (Part& part, const PartSettings& settings) const;
};
