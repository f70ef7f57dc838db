#pragma once

#include "QLJuce.h"

/**
    The small transport bar of the overview area ("minitools"): the row of icon buttons for
    continuous play, locate to selection, play/pause, reveal, transfer and spot, and the tools
    menu. The overview area creates it with no arguments, owns it and gives it 160 x 30 at its
    bottom left.

    This is the bar's outward form: it names itself, takes no keyboard focus and lays its buttons
    out in a row 20 pixels apart; the buttons and the tools menu come with the bar's own work.
*/
class QLMiniTools : public juce::Component
{
public:
    QLMiniTools();
    ~QLMiniTools() override;

    /** Opens the tools menu (playback options and the two fade lengths); nothing yet. */
    virtual void showToolsMenu();

    /** Child i at (20 x i, 3), keeping its own size: neighbouring 23-pixel buttons overlap. */
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLMiniTools)
};
