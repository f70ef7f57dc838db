#include "widgets/components/lyrics/LyricViewPortContent.h"

LyricViewPortContent::LyricViewPortContent()
{
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
}

void LyricViewPortContent::setText (const juce::String& newText)
{
    text.setText (newText);
    text.setFont (juce::Font (18.0f, juce::Font::plain));
    text.setJustification (juce::Justification::horizontallyCentred | juce::Justification::top);
    text.setColour (textColour);
    relayout ((float) getWidth());
}

void LyricViewPortContent::relayout (float width)
{
    layout.createLayout (text, width);
    layoutWidth = (int) layout.getWidth();
    layoutHeight = (int) layout.getHeight();
}

void LyricViewPortContent::paint (juce::Graphics& g)
{
    g.setColour (textColour);

    // The block goes at the centre of the width. JUCE places a centred layout inside the area
    // it is drawn into, so the area is the block's own width: drawn into the whole width from
    // that x, it would land a second half-gap to the right.
    const auto x = (getWidth() - layoutWidth) / 2;
    layout.draw (g, juce::Rectangle<int> (x, 0, layoutWidth, getHeight()).toFloat());
}
