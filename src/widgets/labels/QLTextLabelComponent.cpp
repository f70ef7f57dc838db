#include "widgets/labels/QLTextLabelComponent.h"

QLTextLabelComponent::QLTextLabelComponent (const juce::String& initialText, int fontHeight, int fontStyleFlags, int justificationFlags)
    : text (initialText),
      font ((float) fontHeight, fontStyleFlags),
      justification (justificationFlags)
{
    attributed.setText (text);
    attributed.setFont (font);
    attributed.setColour (juce::Colour (0xffffff00));
    attributed.setJustification (justification);
    attributed.setWordWrap (juce::AttributedString::byWord);
    layout.createLayout (attributed, 100.0f);
}

void QLTextLabelComponent::relayout (float width)
{
    layout.createLayout (attributed, juce::jmax (1.0f, width));
}

void QLTextLabelComponent::setText (const juce::String& newText)
{
    text = newText;
    attributed.setText (text);
    attributed.setFont (font);
    attributed.setColour (findColour (juce::Label::textColourId));
    attributed.setJustification (justification);
    attributed.setWordWrap (juce::AttributedString::byWord);
    relayout ((float) getWidth());
    repaint();
}

void QLTextLabelComponent::setTextColour (juce::Colour colour)
{
    setColour (juce::Label::textColourId, colour);
    setText (text);
}

void QLTextLabelComponent::resized()
{
    relayout ((float) getWidth());
}

void QLTextLabelComponent::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        relayout ((float) parent->getWidth());
}

void QLTextLabelComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId, true));
    layout.draw (g, getLocalBounds().toFloat());
}
