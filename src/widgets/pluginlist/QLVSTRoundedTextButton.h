#pragma once

#include "QLJuce.h"

/**
    One item of a QLListComponent: a pill named after the item (its "name"), made from the item's
    tree (kept, not copied), with the manufacturer as tooltip. Dragging it starts a drag
    described "plugin" in the enclosing drag container; a double-click is reported by the
    enclosing list's itemDoubleClicked. The list owns its items and remembers in each the
    position it last gave it.
*/
class QLVSTRoundedTextButton : public juce::Component,
                               public juce::SettableTooltipClient
{
public:
    QLVSTRoundedTextButton (const juce::String& name, const juce::ValueTree& item);

    /** The item's "plugincategory" as text. */
    juce::String getCategory() const;
    /** The item's "numOutputChannels"; 0 when absent. */
    int getNumOutputChannels() const;
    /** The text's width plus 30. */
    int getIdealWidth() const  { return (int) (textWidth + 30.0f); }

    int getTargetX() const noexcept  { return targetX; }
    int getTargetY() const noexcept  { return targetY; }
    void setTargetX (int x) noexcept  { targetX = x; }
    void setTargetY (int y) noexcept  { targetY = y; }

    /** The text's width in the bold 13-point font, trailing blanks included. */
    float textWidth = 0.0f;
    juce::ValueTree item;

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    static constexpr const char* dragDescription = "plugin";

private:
    int targetX = 0, targetY = 0;

    JUCE_DECLARE_NON_COPYABLE (QLVSTRoundedTextButton)
};
