/*
 * Checks text drawn as glyph outlines: the path itself, its centred drawing in the label, and that
 * a click on the label reaches the component beneath it. The tests share a helper that builds the
 * typeface from a font file on disk.
 */
#include "widgets/labels/QLFreeTypeLabel.h"
#include "widgets/labels/QLTextOutline.h"

#include "../WidgetTestSupport.h"

namespace
{
    juce::Typeface::Ptr dejaVu()
    {
        // The file is read on the first call only; later calls build another typeface from the
        // bytes kept in this static block.
        static juce::MemoryBlock bytes = []
        {
            juce::MemoryBlock b;
            juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").loadFileAsData (b);
            return b;
        }();
        return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    }

    struct ClickTarget : juce::Component
    {
        int downs = 0;
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
    };

    TEST (FreeTypeLabel, TheOutlineStartsAtTheOriginAndIsDrawnCentred)
    {
        const auto outline = textOutlinePath (dejaVu(), "Gain");
        ASSERT_FALSE (outline.isEmpty());
        EXPECT_NEAR (outline.getBounds().getX(), 0.0f, 1.0f);
        EXPECT_GE (outline.getBounds().getY(), 0.0f);     // the glyphs' box includes the ascent
        EXPECT_LT (outline.getBounds().getY(), 4.0f);
        EXPECT_LT (outline.getBounds().getHeight(), 16.0f);   // JUCE's default height of 14
        EXPECT_TRUE (textOutlinePath (nullptr, "Gain").isEmpty());

        QLFreeTypeLabel label (dejaVu(), "Gain");
        label.setSize (100, 30);
        label.setColour (juce::Label::textColourId, juce::Colours::red);
        const auto image = label.createComponentSnapshot (label.getLocalBounds(), false);
        const auto red = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getAlpha() > 200; };
        EXPECT_EQ (widgettest::countPixels (image, red, { 0, 0, 30, 30 }), 0);    // centred: the left third is empty
        EXPECT_GT (widgettest::countPixels (image, red, { 30, 0, 40, 30 }), 20);
    }

    TEST (FreeTypeLabel, ClicksGoToTheComponentBelow)
    {
        widgettest::DesktopWindow window;
        ClickTarget below;
        QLFreeTypeLabel label (dejaVu(), "Drive");
        window.addAndMakeVisible (below);
        window.addAndMakeVisible (label);
        // Both components cover the same area and the label was added last, so it lies on top. The
        // click at (100, 50) is counted only if the label lets it through.
        below.setBounds (0, 0, 200, 100);
        label.setBounds (0, 0, 200, 100);
        EXPECT_FALSE (label.getWantsKeyboardFocus());

        window.click ({ 100, 50 });
        EXPECT_EQ (below.downs, 1);
    }
}
