#pragma once

#include "QLJuce.h"

/** How the metatag editor reads a list of items from the clipboard: line feeds count as carriage
    returns, a doubled carriage return (what a CR LF became) as a blank and one carriage return,
    and the text is a list only when a carriage return is left; its items are the pieces between
    carriage returns (double quotes group, empty pieces count). */
class QLMetatagClipboard
{
public:
    /** The items of a clipboard text; empty when the text is no list. */
    static juce::StringArray itemsOf (const juce::String& clipboardText);

    /** The items of the system clipboard's text. */
    static juce::StringArray currentItems();
};
