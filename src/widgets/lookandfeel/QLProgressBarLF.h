#pragma once

#include "widgets/lookandfeel/QLLookAndFeelBase.h"

/** A flat, pill-shaped progress bar (dark track, green fill, no text) and light text buttons,
    for the progress bars of the sampler page and the music-service window. Each user owns one
    and sets it on its bar (and Cancel button). Its other colours are JUCE's V2 defaults. */
class QLProgressBarLF : public QLLookAndFeelBase
{
public:
    QLProgressBarLF();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    /** 0..1 (both included) fills the pill in proportion; anything else is the busy stripes. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLProgressBarLF)
};
