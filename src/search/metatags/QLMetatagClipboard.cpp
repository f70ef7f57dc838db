/*
 * Clipboard text is reduced to single carriage returns, then split there.
 */
#include "search/metatags/QLMetatagClipboard.h"

juce::StringArray QLMetatagClipboard::itemsOf (const juce::String& clipboardText)
{
    // "a\r\nb" becomes "a\r\rb", then "a \rb", giving "a " and "b".
    const auto text = clipboardText.replace ("\n", "\r").replace ("\r\r", " \r");

    if (! text.containsChar ('\r'))
        return {};

    juce::StringArray items;
    items.addTokens (text, "\r", "\"");
    return items;
}

juce::StringArray QLMetatagClipboard::currentItems()
{
    return itemsOf (juce::SystemClipboard::getTextFromClipboard());
}
