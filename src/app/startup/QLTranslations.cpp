#include "app/startup/QLTranslations.h"

#include "platform/files/RegularFileRead.h"

namespace
{
// Far above any translation table of the program's texts.
constexpr juce::int64 maxTranslationFileBytes = 16 * 1024 * 1024;

/** Where the framework's reader stops looking for a quote that starts at `start`: the index of
    the first '"' not preceded by a backslash, or the line's length; -1 when `start` already lies
    past the end of the line, where the framework would read on outside the string. */
int closingQuote (const juce::String& line, int start)
{
    if (start > line.length())
        return -1;

    juce::juce_wchar last = 0;
    for (auto t = line.getCharPointer() + start;; ++start)
    {
        const auto c = t.getAndAdvance();
        if (c == 0 || (c == '"' && last != '\\'))
            return start;
        last = c;
    }
}

/** Whether the framework reads the (trimmed) line without passing its end: the three quote
    searches it makes for a line that starts with a quote all start inside the line. */
bool readsWithinLine (const juce::String& line)
{
    if (! line.startsWithChar ('"'))
        return true;

    const auto text = closingQuote (line, 1);
    // An empty first text: the framework skips the line.
    if (text <= 1)
        return true;

    const auto opening = closingQuote (line, text + 1);
    return opening >= 0 && closingQuote (line, opening + 1) >= 0;
}

juce::String readTranslationFile (const juce::File& file)
{
    juce::String text;
    if (qlfiles::readStartText (file, maxTranslationFileBytes, text) != qlfiles::ReadOutcome::read)
        return {};

    int dropped = 0;
    auto checked = checkedTranslationLines (text, dropped);
    if (dropped > 0)
        juce::Logger::writeToLog ("Translations: " + juce::String (dropped) + " malformed lines of "
                                  + file.getFullPathName() + " left out");
    return checked;
}
}

juce::String checkedTranslationLines (const juce::String& text, int& dropped)
{
    dropped = 0;
    juce::StringArray lines;
    lines.addLines (text);

    for (int i = lines.size(); --i >= 0;)
        if (! readsWithinLine (lines[i].trim()))
        {
            lines.remove (i);
            ++dropped;
        }

    return lines.joinIntoString ("\n");
}

juce::String buildTranslationText (const juce::File& resources, const juce::File& supportFolder)
{
    juce::String text;
    auto english = resources.getChildFile ("engstrings.txt");

    if (english.existsAsFile())
        text = readTranslationFile (english) + "\r";

    auto shippedJapanese = resources.getChildFile ("jp.txt");

    if (shippedJapanese.existsAsFile())
        text += readTranslationFile (shippedJapanese);
    else if (supportFolder.getChildFile ("jp.txt").existsAsFile())
        text += readTranslationFile (supportFolder.getChildFile ("jp.txt"));

    return text;
}
