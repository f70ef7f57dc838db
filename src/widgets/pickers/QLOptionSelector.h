#pragma once

#include "QLJuce.h"

/**
    The list-box model of the option window: one toggle button per child of the options tree,
    captioned with the child's "name" and showing its "flag". A click inverts that child's "flag"
    in the tree itself (no undo), so the caller that shares the tree reads the ticks afterwards.
    Owned by QLOptionContent; message thread only.
*/
class QLOptionSelector : public juce::ListBoxModel,
                         public juce::Button::Listener
{
public:
    explicit QLOptionSelector (const juce::ValueTree& options);
    ~QLOptionSelector() override;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

    /** Inverts the "flag" of the row stored in the button's "rowNumber"; a button without one
        is ignored. */
    void buttonClicked (juce::Button* button) override;

    static constexpr const char* rowNumberProperty = "rowNumber";

private:
    juce::ValueTree options;

    JUCE_DECLARE_NON_COPYABLE (QLOptionSelector)
};
