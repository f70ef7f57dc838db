#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/** Text of a runtime string (read through its UTF-16 units); empty for null or a non-string. */
juce::String stringFromCFString (CFStringRef string);

/** A new runtime string from the text's UTF-8 form, for the caller to release. Never null: a text
    the runtime refuses becomes an empty mutable string. */
CFStringRef createCFString (const juce::String& text);

/** Owns one runtime string. */
class QLCFString
{
public:
    /** An empty or unconvertible text gives an empty string. */
    explicit QLCFString (const juce::String& text);
    /** Retains the given string. */
    explicit QLCFString (CFStringRef string);
    QLCFString (const QLCFString& other);
    QLCFString& operator= (const QLCFString& other);
    virtual ~QLCFString();

    juce::String toString() const;
    /** Length in UTF-16 code units. */
    int length() const;
    /** The text with every character that is not legal in a URL percent-escaped as UTF-8 bytes. */
    juce::String percentEscaped() const;

    static juce::String percentEscape (const juce::String& text);
    /** First letter of each word upper case, the rest lower case; no locale rules. */
    static juce::String capitalized (const juce::String& text);
    static juce::String uppercased (const juce::String& text);

    CFStringRef getStringRef() const noexcept  { return string; }

private:
    CFStringRef string = nullptr;
};
