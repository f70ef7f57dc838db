#pragma once

#include "QLJuce.h"

/** The base of every look-and-feel of the program: JUCE's V2 look with two additions, a
    replaceable default sans-serif typeface for the whole user interface (the customisation sets
    it when it names an embedded font), and alert boxes placed over their window. Also holds the button-shading helpers that the program's
    look-and-feels share.

    Owned by whoever sets it: the application's one by the start-up code, the others by the
    components that use them; a component must drop a look-and-feel before it is destroyed. */
class QLLookAndFeelBase : public juce::LookAndFeel_V2
{
public:
    QLLookAndFeelBase() = default;
    ~QLLookAndFeelBase() override = default;

    /** The typeface that fonts named "<Sans-Serif>" resolve to from now on (null: JUCE's own).
        The font cache is cleared so that fonts made afterwards pick it up. */
    void setDefaultTypeface (juce::Typeface::Ptr typeface);
    juce::Typeface::Ptr getDefaultTypeface() const  { return defaultTypeface; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** The framework's alert box (its progress windows and message boxes), over the window it
        is asked from when the caller names none, and made where its layout puts it when it
        shows (QLDialogPlacement::keepWhereLaidOut), not at the screen's corner. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    /** The customisation's font choice, applied to JUCE's current default look-and-feel:
        "embed:<file>" reads that font file from the resources folder and makes it the default
        typeface (when the default look-and-feel is one of ours); any other non-empty name
        becomes the default sans-serif typeface name. An empty name changes nothing. False, with
        a log line, when the embedded file is missing or is not a font. */
    static bool applyCustomizationFont (const juce::String& fontName, const juce::File& resourcesFolder);

    /** Saturation times 1.3 (keyboard focus) or 0.9, then contrasted by 0.2 when down or 0.1
        when the mouse is over. */
    static juce::Colour shadeButtonColour (juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver, bool isButtonDown);

    /** The glassy button shape: outline filled with a vertical gradient (brighter at the top,
        darker at gradientEndY), a white highlight stroke pushed down by one pixel and a black
        edge. height is the shape's own height, used to squeeze the highlight inside it. */
    static void drawButtonShape (juce::Graphics&, const juce::Path& outline, juce::Colour baseColour,
                                 float height, float gradientEndY);

    /** A text button's background: the colour shaded for focus, enablement and the mouse, in a
        4-pixel rounded rectangle whose corners are square where the button joins a neighbour,
        drawn with drawButtonShape down to gradientEndY. */
    static void drawConnectedButtonBackground (juce::Graphics&, juce::Button&, juce::Colour backgroundColour,
                                               bool isMouseOver, bool isButtonDown, float gradientEndY);

private:
    juce::Typeface::Ptr defaultTypeface;

    JUCE_DECLARE_NON_COPYABLE (QLLookAndFeelBase)
};
