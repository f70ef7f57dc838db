/*
 * Turns a naming scheme into an expression by one pass over its characters, with two flags that
 * tell whether the pass is inside a field or inside quoted text.
 */
#include "transfer/conversion/NamingScheme.h"

juce::String namingSchemeToExpression (const juce::String& scheme)
{
    auto text = scheme;
    if (text.containsChar ('<') && text.containsChar ('>'))
    {
        text = text.replaceCharacter ('<', '|').replaceCharacter ('>', '|');

        juce::String rebuilt;
        bool inField = false, inLiteral = false;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            // Quotes already in the scheme flip the flag and are copied, so text the user quoted
            // is not quoted twice.
            if (c == '\'')
            {
                inLiteral = ! inLiteral;
            }
            else if (c == '|')
            {
                if (inLiteral)
                    rebuilt << '\'';
                inField = ! inField;
                inLiteral = false;
            }
            else if (! inField && ! inLiteral)
            {
                rebuilt << '\'';
                inLiteral = true;
            }
            rebuilt << juce::String::charToString (c);
        }
        // Text after the last field has no bar to close its quote: "<A>_x" needs this to end as
        // "|A|'_x'".
        if (inLiteral)
            rebuilt << '\'';
        text = rebuilt;
    }
    return text.isEmpty() ? juce::String ("Filename:1") : text;
}
