/*
 * Two independent replacements: neither pass touches the quotes the other one doubles.
 */
#include "search/query/SQLQuotes.h"

juce::String escapeSQLQuotes (const juce::String& text)
{
    return text.replace ("'", "''").replace ("\"", "\"\"");
}
