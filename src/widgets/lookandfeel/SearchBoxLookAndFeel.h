#pragma once

#include "widgets/lookandfeel/QLLookAndFeel.h"

/** The look of the in-place label editor: a white pill with 11-pixel corners on the toolbar's
    background colour (the "colours" preference "toolbarBGColor", read at every paint), and no
    outline, focused or not. The selection highlight is the customisation's colour
    "searchHilightColour" when it has one. Owned by value by QLUnicodeLabelInternal. */
class SearchBoxLookAndFeel : public QLLookAndFeel
{
public:
    SearchBoxLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    /** The pill as last built; it is rebuilt only when the width changes. */
    juce::Rectangle<float> getPillBounds() const  { return pill.getBounds(); }

    /** The background colour: "toolbarBGColor" parsed as JUCE colour text (default
        "FF333333"); text that does not parse gives transparent. */
    static juce::Colour toolbarBackground();

private:
    juce::Path pill;
    int pillWidth = 0;

    JUCE_DECLARE_NON_COPYABLE (SearchBoxLookAndFeel)
};
