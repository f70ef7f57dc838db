#pragma once

#include "QLJuce.h"

/** A rounded text button for one item of a list; named after its text, it keeps the item tree
    it was made from and the last position its list moved it to. */
class QLVSTRoundedTextButton : public juce::Button
{
public:
    QLVSTRoundedTextButton (const juce::String& text, const juce::ValueTree& item);

    /** Width of the text in the bold 13-point font, white space included. */
    float textWidth = 0.0f;
    juce::ValueTree item;
    int targetX = 0, targetY = 0;

protected:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
};
