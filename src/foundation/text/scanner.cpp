/*
 * Copies the text into an array and hands out one token per nextToken call, moving position
 * forward. nextToken shields its caller from scanToken's exceptions: one sets failed, after which
 * isFinished is true and further calls return endOfText, so a caller's loop still ends.
 */
#include "foundation/text/scanner.h"

scanner::scanner (const juce::String& textToScan, juce::juce_wchar separatorCharacter,
                  const juce::String& delimiterCharacters, int startPosition)
    : separator (separatorCharacter),
      delimiters (delimiterCharacters)
{
    text.reserve ((size_t) textToScan.length());

    for (auto c : textToScan)
        text.push_back (c);

    length = (int) text.size();
    position = juce::jlimit (0, length, startPosition);
}

bool scanner::isFinished() const noexcept
{
    return failed || position >= length;
}

int scanner::nextToken (juce::String& token)
{
    token.clear();

    if (failed)
        return endOfText;

    try
    {
        return scanToken (token);
    }
    catch (const std::exception&)
    {
        // Nothing sensible can follow a failure half-way through a token.
        juce::logAssertion (__FILE__, __LINE__);
        failed = true;
        token.clear();
        return endOfText;
    }
}

int scanner::scanToken (juce::String& token)
{
    int tokenClass = plainToken;
    juce::juce_wchar closing = 0;

    while (position < length)
    {
        const auto c = text[(size_t) position];

        // Up to the closing character everything is literal, and braces do not nest: {a{b}c}
        // yields a{b first. Without a closing character the token runs to the end of the text.
        if (closing != 0)
        {
            ++position;

            if (c == closing)
                break;

            token += c;
            continue;
        }

        if (c == '"' || c == '\'' || c == '{')
        {
            // An opening quote or brace restarts the token: what came before it is dropped.
            token.clear();
            tokenClass = (c == '{') ? bracedToken : quotedToken;
            closing = (c == '{') ? juce::juce_wchar ('}') : c;
            ++position;
            continue;
        }

        if (c == separator)
        {
            ++position;
            break;
        }

        if (delimiters.containsChar (c))
        {
            // A delimiter that ends a token is left for the next call: with ) as a delimiter, b)
            // gives b and then ).
            if (token.isEmpty())
            {
                token += c;
                ++position;
            }

            break;
        }

        token += c;
        ++position;
    }

    // With a space as separator, the second space in "a  bc" leaves position at 3 of 5 and gives
    // quotedToken; in "a  b" it leaves 3 of 4 and gives endOfText.
    if (token.isEmpty())
        return position < length - 1 ? quotedToken : endOfText;

    return tokenClass;
}
