#pragma once

#include "QLJuce.h"

#include <memory>

/** Small helpers used across the program: base64 text of bytes and back, showing a file in the
    desktop's file browser, and splitting a delimited line whose fields may be quoted. */

/** Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks); empty input gives "". */
juce::String base64Encode (const void* bytes, size_t numBytes);
juce::String base64Encode (const juce::String& text);   // the text's UTF-8 bytes
juce::String base64Encode (const juce::MemoryBlock& block);

/** Decodes standard base64. White space is skipped and "=" is ignored wherever it stands.
    Returns null for an empty text, a character outside the alphabet, or a final group of a
    single character. */
std::unique_ptr<juce::MemoryBlock> base64Decode (const juce::String& text);

/** Shows the file selected in the desktop's file browser. A missing file gives false. */
bool revealInExplorer (const juce::File& file);

/** The whole hundredths, thousandths, ... (unitsPerSecond) of a time in seconds, counted down as
    a clock shows them. A time made by a division lies a hair off the decimal it stands for (57,600
    frames at 48 kHz are 1.2 s, which a double holds as 1.19999...), and cutting it off there would
    show one unit less: a millionth of a unit is allowed for that. */
juce::int64 wholeTimeUnits (double seconds, int unitsPerSecond);

/** Splits at the delimiter outside double quotes. Quotes stay in the field; empty fields between
    delimiters are kept, but a trailing empty field is not. */
juce::StringArray splitDelimitedLine (const juce::String& text, juce::juce_wchar delimiter);
