#pragma once

#include "tags/suggest/TextEditComponent.h"

/** The speech-bubble shape of the floating field editor (TextEditComponent, tags/suggest): a
    body 5 pixels around the inner editor with rounded corners and an arrow rising to 3 pixels
    below the middle of the top edge. The editor's layout lives below this library and reaches
    the shape through its outlineShaper hook; the application calls install() once at start-up,
    tests before they lay an editor out; calling it again changes nothing. */
class TextEditComponentOutline
{
public:
    static void install();
    static TextEditComponent::Bubble shape (juce::Rectangle<int> localBounds, juce::Rectangle<int> editorBounds);
};
