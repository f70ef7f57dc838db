/*
 * Keeps the last entered text until dismiss clears it.
 */
#include "tags/services/QLAutoSuggest.h"

void QLAutoSuggest::textEntered (const juce::String& text)
{
    pendingText = text;
}

void QLAutoSuggest::dismiss()
{
    pendingText.clear();
}
