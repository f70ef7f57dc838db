#pragma once

#include "QLJuce.h"

/**
    The small modal window in which the user ticks options from a list and confirms or cancels
    (the controller's "Change FullText Index" asks for the indexed fields through it). The options
    tree (one child "entry" per row with "name" and "flag") is shared with the caller, who keeps its
    own handle and reads the flags once the modal loop ended with 1; 0 (Cancel or the close
    button) means the caller ignores them. The caller owns the window and runs it modally
    (runModalLoop); the window owns its QLOptionContent.
*/
class QLOptionWindow : public juce::DocumentWindow
{
public:
    QLOptionWindow (const juce::String& title, const juce::ValueTree& options);
    ~QLOptionWindow() override;

    /** Ends the modal loop with 0, as Cancel does. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLOptionWindow)
};
