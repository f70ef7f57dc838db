#pragma once

#include "QLJuce.h"

/**
    One tag of a preset row: the tag's text on a dark grey rounded label as wide as the text
    plus 10. A right click selects the row's tree item alone and offers "Remove Tag", which asks
    the enclosing browser panel (a QLPresetTagReceiver) to clear this tag's column, and only that
    column, on the selected presets. Owned by its QLSamplerTagHolder.
*/
class QLSamplerPresetTag : public juce::Component
{
public:
    enum { removeTagItemId = 1 };

    QLSamplerPresetTag (const juce::ValueTree& presetTree, const juce::String& columnName, const juce::String& text);

    const juce::String& getText() const noexcept        { return text; }
    const juce::String& getColumnName() const noexcept  { return columnName; }
    /** The bounds of the laid-out text, trailing blanks included (its top is above 0: the text
        sits on the baseline at 0). */
    juce::Rectangle<float> getTextBounds() const noexcept  { return textBounds; }
    /** The width the holder gives the tag: the text's width plus 10, rounded down. */
    int getLabelWidth() const noexcept;

    /** The menu a right click shows: item 1 "Remove Tag". */
    juce::PopupMenu createMenu() const;
    /** What "Remove Tag" does: the edit {column: void} to the browser's selected presets. */
    void removeTag();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::ValueTree presetTree;
    juce::String columnName, text;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> textBounds;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPresetTag)
};
