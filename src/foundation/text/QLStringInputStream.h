#pragma once

#include "QLJuce.h"

/** A juce::InputStream over an in-memory juce::String, read as lines or comma-separated fields.

    Positions count characters. Lines keep quoted line breaks inside them, and blank lines never
    come out, so a text import sees one line per record whatever line ends the file uses.
*/
class QLStringInputStream : public juce::InputStream
{
public:
    explicit QLStringInputStream (const juce::String& text);

    juce::int64 getTotalLength() override    { return length; }
    juce::int64 getPosition() override       { return position; }
    bool isExhausted() override              { return position >= length; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destBuffer, int maxBytesToRead) override;

    /** The next non-empty line; CR, LF and CR LF all end a line outside double quotes. */
    juce::String readNextLine() override;

    /** The whole text, wherever the stream stands. */
    juce::String readString() override;

    /** The characters up to the next ',' (consumed, not returned) or to the end. */
    juce::String readNextField();

private:
    juce::String text;
    juce::String::CharPointerType cursor;
    juce::int64 position = 0;
    juce::int64 length = 0;

    juce::juce_wchar takeCharacter();
};
