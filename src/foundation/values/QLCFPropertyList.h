#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/** Holds the value of an XML property list read from text (mutable containers and leaves). */
class QLCFPropertyList
{
public:
    /** Reads the text's UTF-8 bytes up to the first zero byte; holds null when they do not parse. */
    explicit QLCFPropertyList (const juce::String& text);
    ~QLCFPropertyList();

    /** The value, lent; null when the text was no property list. */
    CFPropertyListRef get() const noexcept  { return value; }
    bool isValid() const noexcept           { return value != nullptr; }

private:
    CFPropertyListRef value = nullptr;
    JUCE_DECLARE_NON_COPYABLE (QLCFPropertyList)
};
