#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/** Orders program version texts such as 5.2.13, 5.2.13b4 or 5.3 for the update check.

    A version is read as tokens: runs of digits, runs of other characters, and single dots.
    Digit runs compare by value, letter runs ignoring case; a release is newer than a beta of the
    same number (5.2 > 5.2b1) and a longer number newer than its prefix (5.2.1 > 5.2).
*/
class QLXMLUpdater
{
public:
    virtual ~QLXMLUpdater() = default;

    static boost::shared_ptr<juce::StringArray> tokenizeVersion (const juce::String& text);

    /** 1 when first is newer, -1 when it is older, 0 when they are equal. */
    static int compareVersions (const juce::String& first, const juce::String& second);
};
