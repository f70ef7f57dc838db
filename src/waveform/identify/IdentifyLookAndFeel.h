#pragma once

#include "QLJuce.h"
#include "widgets/lookandfeel/QLLookAndFeel.h"

/**
    The look of the silence identification panel: its two mode switches are drawn as a split
    pill, "INC" on the left half and "DEC" on the right, the active half lit. The words are glyph
    outlines of the small "Volter (Goldfish)" face, which the look registers with the program's
    font registry on first use. Owned by the panel.
*/
class IdentifyLookAndFeel : public QLLookAndFeel
{
public:
    static constexpr const char* wordFamily = "Volter (Goldfish)";
    static constexpr const char* wordStyle = "Regular";

    IdentifyLookAndFeel();
    ~IdentifyLookAndFeel() override;

    /** The switch's two colours: the active one (brightened under the mouse) and the inactive. */
    static juce::Colour activeColour (bool mouseOver);
    static juce::Colour inactiveColour()  { return juce::Colour (0xff3f4342); }

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::Path& getDecOutline() const noexcept  { return decOutline; }
    const juce::Path& getIncOutline() const noexcept  { return incOutline; }

    /** Registers the word face (a small font from the system's font files stands in for it);
        false when its data is missing or is no font. */
    static bool registerWordFace();

private:
    juce::Path decOutline, incOutline;

    JUCE_DECLARE_NON_COPYABLE (IdentifyLookAndFeel)
};
