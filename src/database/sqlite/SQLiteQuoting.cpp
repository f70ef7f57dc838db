/*
 * Doubles the quote character that will enclose the text: it's becomes 'it''s', and a"b becomes
 * "a""b".
 */
#include "database/sqlite/SQLiteQuoting.h"

juce::String sqliteEscapeString (const juce::String& text)
{
    return text.replace ("'", "''");
}

juce::String sqliteQuoteString (const juce::String& text)
{
    return "'" + sqliteEscapeString (text) + "'";
}

juce::String sqliteQuoteIdentifier (const juce::String& name)
{
    return "\"" + name.replace ("\"", "\"\"") + "\"";
}
