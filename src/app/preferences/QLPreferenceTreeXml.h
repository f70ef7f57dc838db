#pragma once

#include "QLJuce.h"

/**
    The XML form of the preference trees in the preferences file.

    A tree's type becomes an element name, but some types are no XML names: the per-library
    children of "browserFieldPrefs", "databasePrefs", "filterBrowserPrefs" and "dbAccess" are
    typed by the library's uuid, which may begin with a digit. Such a type is written with the
    characters an XML name cannot hold at their place escaped as "_xHHHH_" (the code point in
    four hexadecimal digits, eight above U+FFFF), and a literal "_xHHHH_" in a type as
    "_x005F_xHHHH_", so that every type reads back exactly as it was. Types that are XML names
    already, and hold no such sequence, are written unchanged: the file of a library whose uuid
    begins with a letter is byte for byte what it always was.

    Files written before this escaping hold the bare uuid as the element name. JUCE still parses
    such a name, but asserts over it, so `upgradeStoredText` escapes those names in the file's
    text before the properties file reads it; what the trees hold is unchanged.
*/
struct QLPreferenceTreeXml
{
    /** The element name a tree type is written as. */
    static juce::String encodeType (const juce::String& type);

    /** The tree type an element name stands for: `encodeType` undone. */
    static juce::String decodeType (const juce::String& name);

    /** The tree as XML, its types and its children's written with `encodeType`. */
    static std::unique_ptr<juce::XmlElement> createXml (const juce::ValueTree& tree);

    /** The tree an element holds, its names read with `decodeType`; invalid when it holds none. */
    static juce::ValueTree fromXml (const juce::XmlElement& xml);

    /** The XML text with every element name that XML does not allow escaped as `encodeType`
        does; true when anything changed. Only tags are touched: in text JUCE wrote, a '<' stands
        only for markup, attribute values and text carry it as "&lt;". */
    static bool upgradeStoredText (juce::String& text);

    /** Applies `upgradeStoredText` to a file, written through a temporary file moved over it so
        that a failed write leaves the old file; false only when a needed rewrite failed. */
    static bool upgradeStoredFile (const juce::File& file);
};
