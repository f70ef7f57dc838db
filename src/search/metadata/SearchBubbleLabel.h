#pragma once

#include "QLJuce.h"

/** The bubble that names the field being edited in the metadata panel: a centred bold text with
    an ellipsis when it does not fit, kept on top of the field list. Owned by the field list. */
class SearchBubbleLabel : public juce::BubbleComponent
{
public:
    SearchBubbleLabel();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept  { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;

private:
    juce::String text;
    juce::Font font { 15.0f, juce::Font::bold };

    JUCE_DECLARE_NON_COPYABLE (SearchBubbleLabel)
};
