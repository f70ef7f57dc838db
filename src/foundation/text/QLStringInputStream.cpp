/*
 * Reads its own copy of a string character by character, as lines or comma-separated fields.
 * position and cursor mark the same place, one as a count and one as a pointer; takeCharacter
 * moves both, so line and field reads can follow each other in any order.
 */
#include "foundation/text/QLStringInputStream.h"

QLStringInputStream::QLStringInputStream (const juce::String& source)
    : text (source),
      cursor (text.getCharPointer()),
      length (text.length())
{
}

bool QLStringInputStream::setPosition (juce::int64 newPosition)
{
    // Out-of-range positions are clamped, so -3 becomes 0. The cursor is then set again from the
    // start of the text to match.
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    cursor = text.getCharPointer() + (int) position;
    return true;
}

int QLStringInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // Counts characters but copies bytes: exact for ASCII, and never past the end of the UTF-8.
    const auto totalBytes = (juce::int64) text.getNumBytesAsUTF8();
    const auto available = juce::jmax ((juce::int64) 0, juce::jmin (length, totalBytes) - position);
    const auto count = (int) juce::jmin ((juce::int64) juce::jmax (0, maxBytesToRead), available);

    if (count <= 0)
        return 0;

    std::memcpy (destBuffer, text.toRawUTF8() + position, (size_t) count);
    cursor += count;
    position += count;
    return count;
}

juce::juce_wchar QLStringInputStream::takeCharacter()
{
    ++position;
    return cursor.getAndAdvance();
}

juce::String QLStringInputStream::readNextLine()
{
    juce::String line;
    bool insideQuotes = false;

    while (position < length && ! cursor.isEmpty())
    {
        auto c = takeCharacter();

        if (c == '"')
        {
            insideQuotes = ! insideQuotes;
            line += juce::String::charToString (c);
            continue;
        }

        // CR LF is taken as one break. Inside quotes it is kept as a single CR, because c still
        // holds the CR when the LF is skipped.
        if (c == '\r')
        {
            if (position < length && *cursor == '\n')
                takeCharacter();
        }
        else if (c != '\n')
        {
            line += juce::String::charToString (c);
            continue;
        }

        if (insideQuotes)
            line += juce::String::charToString (c);
        else if (line.isNotEmpty())
            break;
    }

    return line;
}

juce::String QLStringInputStream::readString()
{
    return text;
}

juce::String QLStringInputStream::readNextField()
{
    juce::String field;

    while (position < length && ! cursor.isEmpty())
    {
        const auto c = takeCharacter();

        // Quotes have no meaning here. The text a,,b gives a, an empty field and b, so an empty
        // result does not mean the end.
        if (c == ',')
            break;

        field += juce::String::charToString (c);
    }

    return field;
}
