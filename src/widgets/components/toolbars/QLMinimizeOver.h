#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The one-icon switch ("minmax") between its owner's normal and minimised ("mini") mode: a
    click flips the mode and tells the owner through `onToggle`. A file dragged over it while
    minimised restores normal mode first, so the file can be dropped on the full page. The
    sampler's main page owns one.
*/
class QLMinimizeOver : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::FileDragAndDropTarget
{
public:
    QLMinimizeOver();

    /** Called with the new minimised state after each change; may be empty. */
    std::function<void (bool)> onToggle;

    bool isMinimised() const noexcept  { return minimised; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray&) override  { return minimised; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void filesDropped (const juce::StringArray&, int, int) override {}

    static constexpr juce::uint32 iconColour = 0xff6aacba;

private:
    juce::Path minimisePath, maximisePath;
    bool minimised = false;

    JUCE_DECLARE_NON_COPYABLE (QLMinimizeOver)
};
