#pragma once

#include "QLJuce.h"

#include <vector>

/**
    Cuts a text into tokens: plain runs ended by a separator or a delimiter, single delimiter
    characters, and quoted ("..." or '...') or braced ({...}) runs taken as written.

    A short-lived object over one text, used by one thread; the search-expression parser is
    its main user.
*/
class scanner
{
public:
    enum TokenClass
    {
        endOfText = 0,
        quotedToken = 1,
        bracedToken = 2,
        plainToken = 3
    };

    scanner (const juce::String& textToScan, juce::juce_wchar separatorCharacter,
             const juce::String& delimiterCharacters, int startPosition = 0);

    /** Clears token and fills it with the next token; returns its TokenClass.

        An empty token (two separators in a row, a separator after a closing quote, an empty
        pair of quotes) is reported as quotedToken while the position lies before the last
        character and as endOfText after that, so an empty token near the end cannot be told
        from the end itself: callers that must read every token skip empty ones and stop on
        isFinished() instead.
    */
    int nextToken (juce::String& token);

    /** True once the whole text has been consumed or scanning has failed. */
    bool isFinished() const noexcept;

    int getPosition() const noexcept  { return position; }

private:
    int scanToken (juce::String& token);

    std::vector<juce::juce_wchar> text;   // indexed by position: a juce::String index walks from the start
    juce::juce_wchar separator;
    juce::String delimiters;
    int length = 0;
    int position = 0;
    bool failed = false;
};
