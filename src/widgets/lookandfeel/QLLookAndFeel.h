#pragma once

#include "widgets/lookandfeel/QLLookAndFeelBase.h"

/** The application-wide look-and-feel: a fixed colour table (no preference feeds it) and the
    program's own drawing of scroll bars, text and toggle buttons, alert boxes, popup menus and
    menu bars, combo boxes, the corner resizer, tab bars, property panels, toolbars and progress
    bars. Everything else is JUCE's V2 drawing.

    The start-up code makes one, installs it as JUCE's default and owns it; other look-and-feels
    that share its table derive from it. */
class QLLookAndFeel : public QLLookAndFeelBase
{
public:
    QLLookAndFeel();

    /** Where drawToggleButton puts things for a button of this size (nothing below 9 pixels). */
    struct ToggleLayout
    {
        bool drawn = false;
        juce::Rectangle<int> box, text;
        float fontHeight = 0.0f;
    };
    static ToggleLayout toggleLayout (int width, int height);

    /** The alert icon's square: up to 130 pixels, the window's height + 20, and the text area's
        height + 50 when the alert holds extra components or more than two buttons; it starts a
        tenth of its size above and left of the window. */
    static juce::Rectangle<int> alertIconArea (int windowHeight, int textAreaHeight, bool crowded);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;

    /** The ring round a control that shows it has the keys (those that ask for one, as the
        controls of a box do): two pixels of `focusRingColour` just outside its edge. */
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
    static constexpr juce::uint32 focusRingColour = 0xff4fa3ff;
    static constexpr int focusRingWidth = 3;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    int getTabButtonSpaceAroundImage() override  { return 0; }
    int getTabButtonOverlap (int) override       { return -1; }
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    /** As wide as the caption at its full size (half the depth) with its margins, so that a bar
        with room for every tab never squeezes one. */
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    /** The font a tab caption is drawn in: plain, half the tab's depth high, made smaller (down
        to 70 %) and then narrower when the caption would not fit the text area's length less its
        5-pixel end margin, so that a squeezed bar still shows every caption whole. */
    static juce::Font tabCaptionFont (const juce::String& caption, float length, float depth);
    /** The room a caption has along a tab whose text area is that long. */
    static float tabCaptionRoom (float length)  { return length - 5.0f; }
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width, int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;

    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    /** The busy look shared with the progress-bar look-and-feel: diagonal stripes of a glass
        lozenge at 0.85 opacity, moved on by the millisecond counter (a pixel every 15 ms), so each
        repaint shows them further on. With startBeforeEdge the first stripe starts one stripe
        width further left, as the application look draws them. */
    static void fillBusyStripes (juce::Graphics&, int width, int height, juce::Colour foreground, bool startBeforeEdge);

private:
    JUCE_DECLARE_NON_COPYABLE (QLLookAndFeel)
};
