#pragma once

#include "QLJuce.h"

/** One tag pill of a tagging row: the tag in light grey on a black rounded box. A right click
    offers "Remove Tag:<tag>", which takes the tag out of the entry's "tags". */
class QLPlugInTag : public juce::Component
{
public:
    QLPlugInTag (const juce::ValueTree& entry, const juce::String& tag, juce::UndoManager* undo);

    const juce::String& getTag() const noexcept  { return tag; }
    int getTextWidth() const noexcept             { return textWidth; }

    /** Takes the pill's tag out of its entry's tags (an empty text when it was the last). */
    void removeTag();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree entry;
    juce::String tag;
    juce::UndoManager* undoManager;
    juce::GlyphArrangement glyphs;
    int textWidth = 0;
};
