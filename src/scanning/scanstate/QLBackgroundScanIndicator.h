#pragma once

#include "QLJuce.h"
#include "widgets/freetype/QLProgramFonts.h"

#include <functional>

/**
    The background scanner's state in the main window's filter row, in a tiny pixel font:
    "SLEEPING" while a delayed start waits, "SCANNING" while the watched folder is read, "READY"
    (blinking) when results wait to be synchronised and "WAITING" after a scan that found nothing.
    It keeps no state of its own: it follows the "finished" property of the "scannernote" tree
    (application temp tree) that the scanner's progress writes, and hides itself at -1.

    Owned by the main content, which sets the two callbacks: onReadyClicked shows the
    synchronisation of the results, onWaitingClicked starts a new scan at once.
*/
class QLBackgroundScanIndicator : public juce::Component,
                                  public juce::SettableTooltipClient,
                                  private juce::ValueTree::Listener
{
public:
    QLBackgroundScanIndicator();
    ~QLBackgroundScanIndicator() override;

    std::function<void()> onReadyClicked;
    std::function<void()> onWaitingClicked;

    /** The family and style the indicator's pixel face is registered under. */
    static constexpr const char* fontFamily = QLProgramFonts::tinyFamily;
    static constexpr const char* fontStyle = QLProgramFonts::tinyStyle;

    /** What a value of "finished" shows: the text (empty for none), its colour and x, and
        whether the background box is drawn. */
    struct Look
    {
        juce::String text;
        juce::Colour colour;
        int x = 0;
        bool box = false;
    };
    static Look lookFor (int finished);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    int getFinished() const;

    juce::ValueTree note;
    juce::Font font;
    juce::Path magnifier;
    std::map<juce::String, juce::Path> outlines;

    JUCE_DECLARE_NON_COPYABLE (QLBackgroundScanIndicator)
};
