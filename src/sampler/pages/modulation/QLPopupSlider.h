#pragma once

#include "QLJuce.h"
#include "sampler/pages/modulation/ModulationTargetTable.h"

#include <functional>

/**
    The destination picker of a modulation routing row: a rounded box showing `labelText` (the
    short label of the routing's destination) that opens `menu` on a left press, with the group
    of the current destination ticked. Not a slider: it only reports the chosen item id through
    `onChoose`; the owner writes the routing. Message thread only.
*/
class QLPopupSlider : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    /** Binds to the tree's property (the destination id), without an undo manager. */
    QLPopupSlider (const juce::Identifier& propertyName, const juce::ValueTree& tree);
    ~QLPopupSlider() override;

    std::function<void (int)> onChoose;
    juce::PopupMenu menu;
    juce::String labelText;

    /** Clears every tick of the menu and ticks the sub-menu entries named like the menu name of
        the bound destination. */
    void markCurrentGroup();
    /** What choosing a menu result does: above 0 it goes to onChoose; dismissing does nothing. */
    void itemChosen (int result);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Value boundValue;
    ModulationTargetTable::Holder table;

    JUCE_DECLARE_NON_COPYABLE (QLPopupSlider)
};
