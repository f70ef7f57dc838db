/*
 * Checks three look-and-feel classes by their colours, their geometry and the pixels they paint.
 * Layout and font rules are called directly as static functions, while drawing methods paint into
 * an image whose pixels are compared, with some tolerance where antialiasing blends colours.
 * Components that are given a look-and-feel have it taken away before the test ends, and a test
 * that installs a default one resets it, because JUCE does not own these objects.
 */
#include "widgets/lookandfeel/QLLookAndFeel.h"
#include "widgets/lookandfeel/QLProgressBarLF.h"
#include "widgets/lookandfeel/QLRadioLookAndFeel.h"

#include "../WidgetTestSupport.h"

namespace
{
    using widgettest::render;
    using widgettest::isBlank;
    using widgettest::near;

    TEST (LookAndFeel, ColourTableHoldsTheFixedValuesAndKeepsOtherDefaults)
    {
        QLLookAndFeel laf;
        struct Entry { int id; juce::uint32 argb; const char* name; };
        // The values are ARGB with alpha first: 0xb2808080 is a mid grey at about 70 percent, and
        // 0x7f000000 is black at half strength.
        const Entry table[] = {
            { juce::TextButton::buttonColourId, 0xff5f686d, "TextButton::buttonColourId" },
            { juce::TextButton::buttonOnColourId, 0xff22226d, "TextButton::buttonOnColourId" },
            { juce::TextButton::textColourOnId, 0xffb8c1c8, "TextButton::textColourOnId" },
            { juce::ListBox::backgroundColourId, 0xff333544, "ListBox::backgroundColourId" },
            { juce::ListBox::outlineColourId, 0xb2808080, "ListBox::outlineColourId" },
            { juce::ListBox::textColourId, 0xffb8c1c8, "ListBox::textColourId" },
            { juce::ComboBox::backgroundColourId, 0xffc5c9ca, "ComboBox::backgroundColourId" },
            { juce::ScrollBar::thumbColourId, 0xff000000, "ScrollBar::thumbColourId" },
            { juce::ScrollBar::backgroundColourId, 0x00000000, "ScrollBar::backgroundColourId" },
            { juce::Slider::rotarySliderFillColourId, 0xffc50b25, "Slider::rotarySliderFillColourId" },
            { juce::Slider::rotarySliderOutlineColourId, 0xff797d7e, "Slider::rotarySliderOutlineColourId" },
            { juce::Slider::thumbColourId, 0xff9b3b3b, "Slider::thumbColourId" },
            { juce::Slider::trackColourId, 0x7f000000, "Slider::trackColourId" },
            { juce::Slider::textBoxOutlineColourId, 0xff2d2d2d, "Slider::textBoxOutlineColourId" },
            { juce::ProgressBar::foregroundColourId, 0xffc50b25, "ProgressBar::foregroundColourId" },
            { juce::ProgressBar::backgroundColourId, 0xff797d7e, "ProgressBar::backgroundColourId" },
            { juce::PopupMenu::backgroundColourId, 0xffe7e7e7, "PopupMenu::backgroundColourId" },
            { juce::PopupMenu::highlightedBackgroundColourId, 0xff80a0b9, "PopupMenu::highlightedBackgroundColourId" },
            { juce::PopupMenu::highlightedTextColourId, 0xff000000, "PopupMenu::highlightedTextColourId" },
            { juce::TextEditor::focusedOutlineColourId, 0xff5f686d, "TextEditor::focusedOutlineColourId" },
            { juce::AlertWindow::backgroundColourId, 0xffa6abad, "AlertWindow::backgroundColourId" },
            { juce::AlertWindow::textColourId, 0xff000000, "AlertWindow::textColourId" },
            { juce::Toolbar::backgroundColourId, 0xff6f6f6f, "Toolbar::backgroundColourId" },
            { juce::DirectoryContentsDisplayComponent::textColourId, 0xffd3d3d3, "DirectoryContentsDisplayComponent::textColourId" },
            // Not in the table: JUCE's V2 defaults stay.
            { juce::ComboBox::arrowColourId, 0x99000000, "ComboBox::arrowColourId" },
            { juce::AlertWindow::outlineColourId, 0xff666666, "AlertWindow::outlineColourId" },
        };
        for (const auto& e : table)
            EXPECT_EQ (laf.findColour (e.id).getARGB(), e.argb) << e.name;

        EXPECT_EQ (laf.getAlertBoxWindowFlags(), 257);
        // A negative overlap leaves a gap of one pixel between neighbouring tabs.
        EXPECT_EQ (laf.getTabButtonOverlap (20), -1);
        EXPECT_EQ (laf.getTabButtonSpaceAroundImage(), 0);
        EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 15.0f);
    }

    TEST (LookAndFeel, ToggleButtonsPlaceTheirBoxAndTextByHeight)
    {
        struct Case { int height; bool drawn; juce::Rectangle<int> box; int textX; float font; };
        // In both drawn cases the text starts one pixel after the box: 4 + 5 + 1 = 10 and 4 + 20 +
        // 1 = 25. The font is 0.6 of the height, 5.4 at 9, but at 40 it stops at 15 instead of
        // reaching 24.
        const Case cases[] = {
            { 8, false, {}, 0, 0.0f },
            { 9, true, { 4, 2, 5, 5 }, 10, 5.4f },
            { 40, true, { 4, 10, 20, 20 }, 25, 15.0f },
        };
        QLLookAndFeel laf;
        for (auto c : cases)
        {
            SCOPED_TRACE (c.height);
            const auto layout = QLLookAndFeel::toggleLayout (120, c.height);
            EXPECT_EQ (layout.drawn, c.drawn);
            // When nothing is to be drawn, the other fields of the layout are not looked at; the
            // blank image below covers that case.
            if (c.drawn)
            {
                EXPECT_EQ (layout.box, c.box);
                EXPECT_EQ (layout.text.getX(), c.textX);
                EXPECT_FLOAT_EQ (layout.fontHeight, c.font);
            }

            juce::ToggleButton button ("Option");
            button.setLookAndFeel (&laf);
            button.setSize (120, c.height);
            button.setToggleState (true, juce::dontSendNotification);
            const auto image = render (120, c.height, [&] (juce::Graphics& g) { laf.drawToggleButton (g, button, false, false); });
            if (! c.drawn)
            {
                EXPECT_TRUE (isBlank (image));
            }
            else
            {
                EXPECT_GT (image.getPixelAt (c.box.getCentreX(), c.box.getCentreY()).getAlpha(), 200);
                EXPECT_EQ (image.getPixelAt (1, c.height / 2).getAlpha(), 0);   // nothing left of the box
            }
            button.setLookAndFeel (nullptr);
        }
    }

    TEST (LookAndFeel, AlertIconShrinksWithTheWindowAndACrowdedTextArea)
    {
        struct Case { int windowHeight, textHeight; bool crowded; juce::Rectangle<int> icon; };
        // The icon takes the smallest size that applies: 60 + 20 = 80 in the low window, 40 + 50 =
        // 90 beside crowded text, and otherwise 130. It hangs over the top left corner by a tenth
        // of its size, hence -8, -9 and -13.
        const Case cases[] = {
            { 60, 30, false, { -8, -8, 80, 80 } },
            { 200, 40, true, { -9, -9, 90, 90 } },
            { 200, 40, false, { -13, -13, 130, 130 } },
        };
        for (auto c : cases)
            EXPECT_EQ (QLLookAndFeel::alertIconArea (c.windowHeight, c.textHeight, c.crowded), c.icon) << c.windowHeight;
    }

    TEST (LookAndFeel, ProgressAtOneOrOutsideTheRangeIsBusyAndZeroIsOnlyTheBackground)
    {
        QLLookAndFeel laf;
        // The progress bar keeps a reference to this variable, so it is declared first and
        // outlives the bar. The drawing calls below get their progress as an argument instead.
        double value = 0.0;
        juce::ProgressBar bar (value);
        bar.setLookAndFeel (&laf);

        struct Case { double progress; bool busy; };
        const Case cases[] = { { 1.0, true }, { -1.0, true }, { 2.5, true }, { 0.0, false } };
        const auto background = juce::Colour (0xff797d7e);
        for (auto c : cases)
        {
            const auto image = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, c.progress, {}); });
            // Counts the pixels that differ from the plain background. The image has 200 x 20 =
            // 4000 of them, so the busy limit of 400 asks for more than a tenth.
            const int other = widgettest::countPixels (image, [&] (juce::Colour p) { return p != background; });
            if (c.busy)
                EXPECT_GT (other, 400) << c.progress;
            else
                EXPECT_EQ (other, 0) << c.progress;
        }

        // Half way: the lozenge covers the left half only.
        const auto half = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, 0.5, {}); });
        // Half of 200 is 100, so column 50 lies well inside the filled part and column 150 well
        // beyond it.
        EXPECT_NE (half.getPixelAt (50, 10), background);
        EXPECT_EQ (half.getPixelAt (150, 10), background);
        bar.setLookAndFeel (nullptr);
    }

    TEST (LookAndFeel, DisabledComboBoxHasNoArrowAndAnEmptyScrollThumbDrawsNothing)
    {
        QLLookAndFeel laf;
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        box.setSize (100, 20);
        // Paints the box and reads one pixel of the arrow. The button area starts at x 80 and is
        // 20 wide, so column 90 is its middle. Being a lambda, it can be run again after the box
        // is disabled.
        auto arrowPixel = [&]
        {
            return render (100, 20, [&] (juce::Graphics& g) { laf.drawComboBox (g, 100, 20, false, 80, 0, 20, 20, box); })
                       .getPixelAt (90, 9);
        };
        EXPECT_FALSE (near (arrowPixel(), juce::Colour (0xffc5c9ca)));
        box.setEnabled (false);
        EXPECT_EQ (arrowPixel(), juce::Colour (0xffc5c9ca));
        box.setLookAndFeel (nullptr);

        juce::ScrollBar bar (true);
        bar.setLookAndFeel (&laf);
        // This call and the next differ only in the thumb size, 0 and 50. The table above makes
        // the scroll bar's background fully transparent, so a blank image means that no thumb was
        // drawn.
        EXPECT_TRUE (isBlank (render (16, 200, [&] (juce::Graphics& g) { laf.drawScrollbar (g, bar, 0, 0, 16, 200, true, 20, 0, false, false); })));
        EXPECT_FALSE (isBlank (render (16, 200, [&] (juce::Graphics& g) { laf.drawScrollbar (g, bar, 0, 0, 16, 200, true, 20, 50, false, false); })));
        bar.setLookAndFeel (nullptr);
    }

    // The most opaque pixel of the tab's text.
    juce::Colour tabTextColour (QLLookAndFeel& laf, juce::TabBarButton& tab)
    {
        const auto image = render (tab.getWidth(), tab.getHeight(), [&] (juce::Graphics& g) { laf.drawTabButton (tab, g, false, false); });
        // Antialiased edges are only partly covered, so the most opaque pixel is the one that
        // shows the text's real colour and alpha. Among equals the first one found stays, and a
        // tab that paints nothing gives transparent black.
        juce::Colour best = juce::Colours::transparentBlack;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    }

    TEST (LookAndFeel, FrontTabIsBlueUnlessTheBarSetsItsColour)
    {
        QLLookAndFeel laf;
        juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
        bar.setLookAndFeel (&laf);
        bar.addTab ("Front", juce::Colours::white, 0);
        bar.addTab ("Back", juce::Colours::white, 1);
        bar.setBounds (0, 0, 300, 40);
        bar.setCurrentTabIndex (0);
        auto* front = bar.getTabButton (0);
        auto* back = bar.getTabButton (1);
        ASSERT_TRUE (front != nullptr && back != nullptr);

        // No text colour has been set on the bar yet, so this is the look-and-feel's own choice
        // for the front tab.
        EXPECT_TRUE (near (tabTextColour (laf, *front), juce::Colour (0xff1576fa), 2));

        bar.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (0xffff0000));
        // Two different colours show that each tab takes the one for its own state, and not just
        // whichever was set.
        bar.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (0xff00ff00));
        EXPECT_TRUE (near (tabTextColour (laf, *front), juce::Colour (0xffff0000), 2));
        EXPECT_TRUE (near (tabTextColour (laf, *back), juce::Colour (0xff00ff00), 2));   // full alpha, not 0.8
        bar.setLookAndFeel (nullptr);
    }

    // The browser's captions, from a bar with room for all of them down to one squeezed to
    // half: every caption is drawn whole inside its tab, none clipped at either end.
    TEST (LookAndFeel, TabCaptionsFitTheirTabsAtEveryBarWidth)
    {
        QLLookAndFeel laf;
        juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
        bar.setLookAndFeel (&laf);
        const juce::StringArray captions { "Metadata", "Summary", "Artwork", "Spotting", "Transfer History" };
        for (int i = 0; i < captions.size(); ++i)
            bar.addTab (captions[i], juce::Colours::white, i);

        int wanted = 0;
        // Adds up the widths the tabs ask for at a depth of 25. The bar widths below are derived
        // from this sum, so the test follows the font in use and not fixed pixel counts.
        for (int i = 0; i < captions.size(); ++i)
            wanted += laf.getTabButtonBestWidth (*bar.getTabButton (i), 25);

        // Goes from 100 pixels to spare down to seven tenths of the sum. The multiplication comes
        // first because 4 / 5 on its own is 0 in integer arithmetic.
        for (const int width : { wanted + 100, wanted, wanted * 4 / 5, wanted * 7 / 10 })
        {
            bar.setBounds (0, 0, width, 25);
            for (int i = 0; i < captions.size(); ++i)
            {
                auto* tab = bar.getTabButton (i);
                if (! tab->isVisible())
                    continue;   // moved to the bar's extra-tabs menu
                const auto area = tab->getTextArea().toFloat();
                const auto font = QLLookAndFeel::tabCaptionFont (captions[i], area.getWidth(), area.getHeight());
                // The half pixel allows for rounding in the measured text width.
                EXPECT_LE (font.getStringWidthFloat (captions[i]), QLLookAndFeel::tabCaptionRoom (area.getWidth()) + 0.5f)
                    << captions[i] << " on a bar " << width << " wide";

                // Drawn, the caption leaves the tab's first and last columns empty.
                const auto image = render (tab->getWidth(), tab->getHeight(), [&] (juce::Graphics& g) { laf.drawTabButton (*tab, g, false, false); });
                // Only the two outermost columns are searched. An alpha of 100 or less passes as
                // faint antialiasing; anything stronger means that a letter reaches the edge.
                bool edgeInk = false;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x : { 0, image.getWidth() - 1 })
                        edgeInk = edgeInk || image.getPixelAt (x, y).getAlpha() > 100;
                EXPECT_FALSE (edgeInk) << captions[i] << " on a bar " << width << " wide";
            }
        }

        // With room, the caption keeps its full size: half the tab's depth.
        bar.setBounds (0, 0, wanted + 100, 25);
        // The text area has to be read after setBounds, because the new bar width lays the tabs
        // out again.
        const auto area = bar.getTabButton (0)->getTextArea().toFloat();
        EXPECT_FLOAT_EQ (QLLookAndFeel::tabCaptionFont ("Metadata", area.getWidth(), area.getHeight()).getHeight(), area.getHeight() * 0.5f);
        bar.setLookAndFeel (nullptr);
    }

    TEST (LookAndFeel, SansSerifResolvesToTheDefaultTypefaceOnceOneIsSet)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").loadFileAsData (bytes));
        auto custom = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        ASSERT_NE (custom, nullptr);

        QLLookAndFeel laf;
        // An unmodified V2 look-and-feel serves as the reference for what a font resolves to when
        // no default typeface steps in.
        juce::LookAndFeel_V2 plain;
        const juce::Font sans (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
        const juce::Font serif (juce::Font::getDefaultSerifFontName(), 12.0f, juce::Font::plain);

        EXPECT_NE (laf.getTypefaceForFont (sans), custom);
        // The names are compared, not the pointers, because two look-and-feels need not hand out
        // the same typeface object for the same font.
        EXPECT_EQ (laf.getTypefaceForFont (sans)->getName(), plain.getTypefaceForFont (sans)->getName());

        laf.setDefaultTypeface (custom);
        EXPECT_EQ (laf.getTypefaceForFont (sans), custom);
        // Only the sans serif placeholder name is redirected. A serif font still resolves as it
        // does in plain V2, even with a default typeface set.
        EXPECT_NE (laf.getTypefaceForFont (serif), custom);
        EXPECT_EQ (laf.getTypefaceForFont (serif)->getName(), plain.getTypefaceForFont (serif)->getName());

        // As the default look-and-feel, fonts made afterwards pick it up.
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        // A font holds on to a typeface once it has resolved one, so the check makes a new font
        // after the default look-and-feel has changed.
        EXPECT_EQ (juce::Font (juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain).getTypefacePtr(), custom);
        // Gives later tests JUCE's own default again, before laf goes out of scope.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        laf.setDefaultTypeface (nullptr);
    }

    TEST (LookAndFeel, TheCustomisationsEmbeddedFontBecomesTheDefaultTypeface)
    {
        QLLookAndFeel laf;
        // applyCustomizationFont gets only a setting and a folder, so it can reach laf only as the
        // current default look-and-feel.
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        const juce::File fonts ("/usr/share/fonts/truetype/dejavu");

        // Without a font setting there is nothing to apply, which counts as success. A font that
        // is named but cannot be found returns false, logs the name and leaves the typeface unset.
        EXPECT_TRUE (QLLookAndFeelBase::applyCustomizationFont ({}, fonts));
        EXPECT_EQ (laf.getDefaultTypeface(), nullptr);

        {
            qltest::LogCapture log;
            EXPECT_FALSE (QLLookAndFeelBase::applyCustomizationFont ("embed:missing.ttf", fonts));
            EXPECT_TRUE (log.contains ("missing.ttf"));
            EXPECT_EQ (laf.getDefaultTypeface(), nullptr);
        }

        ASSERT_TRUE (QLLookAndFeelBase::applyCustomizationFont ("embed:DejaVuSans.ttf", fonts));
        ASSERT_NE (laf.getDefaultTypeface(), nullptr);
        // The name comes from inside the font, "DejaVu Sans" with a space, and not from the file
        // name, so the file was really loaded and parsed.
        EXPECT_EQ (laf.getDefaultTypeface()->getName(), "DejaVu Sans");
        EXPECT_EQ (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain).getTypefacePtr(),
                   laf.getDefaultTypeface());

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        laf.setDefaultTypeface (nullptr);
    }

    TEST (ProgressBarLook, FillsThePillInProportionAndNeverDrawsText)
    {
        QLProgressBarLF laf;
        double value = 0.0;
        juce::ProgressBar bar (value);
        bar.setLookAndFeel (&laf);
        const juce::Colour green (0xffaec72f);

        const auto full = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, 1.0, {}); });
        for (int x : { 10, 100, 190 })
            EXPECT_EQ (full.getPixelAt (x, 10), green) << x;
        EXPECT_LT (full.getPixelAt (0, 0).getAlpha(), 128);   // pill corners stay clear

        const auto half = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, 0.5, {}); });
        EXPECT_EQ (half.getPixelAt (50, 10), green);
        // At 0.5 the fill covers columns 0 to 99 of 200, so 99 is the last green one and 100
        // already shows the track.
        EXPECT_EQ (half.getPixelAt (99, 10), green);
        EXPECT_EQ (half.getPixelAt (100, 10), juce::Colour (0xff272727));

        const auto withText = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, 0.5, "50%"); });
        // The predicate accepts any pixel and the empty area stands for the whole image, so this
        // is just the image size: 200 x 20 = 4000.
        EXPECT_EQ (widgettest::countPixels (withText, [] (juce::Colour) { return true; }, {}), 4000);
        // Samples every seventh pixel of the middle row, where a centred "50%" would lie, and
        // compares it with the bar that was drawn without text.
        for (int x = 0; x < 200; x += 7)
            EXPECT_EQ (withText.getPixelAt (x, 10), half.getPixelAt (x, 10)) << x;

        const auto busy = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, -1.0, {}); });
        EXPECT_LT (busy.getPixelAt (0, 0).getAlpha(), 128);   // the stripes stay inside the pill
        // A green channel above 0x60 picks out the stripes, because the dark track 0xff272727 has
        // only 0x27 there.
        EXPECT_GT (widgettest::countPixels (busy, [] (juce::Colour p) { return p.getGreen() > 0x60; }), 200);
        bar.setLookAndFeel (nullptr);

        juce::TextButton thin ("Cancel");
        // One pixel of width leaves no room for a pill, so nothing may be drawn. The same call at
        // a width of 60 shows that the blank image comes from the size and not from the arguments.
        thin.setSize (1, 20);
        EXPECT_TRUE (isBlank (render (1, 20, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, thin, juce::Colour (0xffeeeeee), false, false); })));
        thin.setSize (60, 20);
        EXPECT_FALSE (isBlank (render (60, 20, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, thin, juce::Colour (0xffeeeeee), false, false); })));
    }

    TEST (RadioLook, DrawsAnEighteenPixelSphereAndAFixedNinePixelDot)
    {
        QLRadioLookAndFeel laf;
        EXPECT_EQ (laf.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);
        // The drawing method asks for a component, but this button's toggle state is never
        // changed, so the ticked argument alone decides whether there is a dot.
        juce::ToggleButton button;

        auto draw = [&] (float size, bool ticked)
        {
            return render (40, 40, [&] (juce::Graphics& g) { laf.drawTickBox (g, button, 0, 0, size, size, ticked, true, false, false); });
        };
        const auto unticked = draw (20, false);
        // Pixel (9, 10) is near the middle of the sphere and must be nearly opaque. Column 19 is
        // still inside the requested 20 pixels but beyond the 18 that are drawn.
        EXPECT_GT (unticked.getPixelAt (9, 10).getAlpha(), 200);
        EXPECT_EQ (unticked.getPixelAt (19, 10).getAlpha(), 0);     // 18 pixels wide, not 20
        // The same pixel is black in the ticked image below, so the black comes from the dot and
        // not from the sphere's shading.
        EXPECT_FALSE (near (unticked.getPixelAt (7, 8), juce::Colours::black, 40));

        const auto ticked = draw (20, true);
        EXPECT_TRUE (near (ticked.getPixelAt (7, 8), juce::Colours::black, 8));

        const auto big = draw (40, true);   // the dot keeps its size and place
        EXPECT_TRUE (near (big.getPixelAt (7, 8), juce::Colours::black, 8));
        // At twice the size (7, 8) is still black and (14, 8) is not, so the dot has not grown
        // with the box.
        EXPECT_FALSE (near (big.getPixelAt (14, 8), juce::Colours::black, 40));
    }
}
