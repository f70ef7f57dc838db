#pragma once

#include "QLJuce.h"

/** Whether the whole text is one decimal number (sign, digits, point, exponent; surrounding
    blanks allowed) with a finite value, which it then stores in number. strtod alone would also
    take "inf", "nan", hex and a number followed by anything, and getDoubleValue reads "12abc" as
    12 and "abc" as 0. The controllers compare a number criterion only with a value it accepts,
    written from the parsed number, so no text of the value reaches the SQL. */
bool parseCriterionNumber (const juce::String& text, double& number);

/** The parsed number as SQL text: a whole number without a point, else up to six decimals. */
juce::String criterionNumberSQL (double number);
