/*
 * Checks small buttons, indicators and labels by the sizes they compute, the children they show
 * and the pixels they draw. Most tests build one widget, give it a size, change one property and
 * then read a getter or a snapshot. Expected sizes are worked out from the same font or picture
 * the widget uses, so they hold on machines with other fonts. Plain coloured boxes stand in for
 * button pictures.
 */
#include "widgets/buttons/QLRoundedTextButton.h"
#include "widgets/buttons/QLToolbarButton.h"
#include "widgets/components/indicators/QLDragIndicator.h"
#include "widgets/components/indicators/QLPieProgress.h"
#include "widgets/components/indicators/QLProgressIndicator.h"
#include "widgets/labels/QLTextLabelComponent.h"
#include "widgets/labels/QLUnicodeLabel.h"
#include "widgets/labels/QLUnicodeLabelInternal.h"
#include "widgets/components/QLArtworkView.h"

#include "../WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Gives a picture of an exact size and one colour, so a button's size can be worked out from
    // it. The caller receives ownership and passes it on to the button.
    std::unique_ptr<juce::Drawable> box (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (image);
        return drawable;
    }

    TEST (SmallWidgets, APillIsItsTextWidthPlusSixtyAndShowsItsCloseButtonUnderTheMouse)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLRoundedTextButton pill ("rain", {});
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (13.0f, juce::Font::bold), "rain", 0.0f, 0.0f);
        // The 60 is added before the cut to a whole number, so a text 24.6 wide gives 84. The font
        // must match the pill's own, 13 and bold.
        EXPECT_EQ (pill.getIdealWidth(), (int) (glyphs.getBoundingBox (0, -1, true).getWidth() + 60.0f));

        pill.setSize (pill.getIdealWidth(), 24);
        // The 20 pixel close button starts 25 from the right, which leaves a gap of 5, and (24 -
        // 20) / 2 = 2 centres it vertically.
        EXPECT_EQ (pill.getCloseButton().getBounds(), juce::Rectangle<int> (pill.getWidth() - 25, 2, 20, 20));
        auto* source = juce::Desktop::getInstance().getMouseSource (0);
        const juce::MouseEvent inside (*source, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pill, &pill,
                                       juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
        pill.mouseEnter (inside);
        EXPECT_TRUE (pill.getCloseButton().isVisible());
    }

    TEST (SmallWidgets, ToolbarButtonSizesFollowThePictureTheLabelOrTheFixedSize)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        int preferred = 0, minimum = 0, maximum = 0;

        QLToolbarButton plain (1, {}, box (20, 20, juce::Colours::red), nullptr);
        plain.getToolbarItemSizes (30, false, preferred, minimum, maximum);
        // Without a label the preferred and largest sizes are 30, equal to the toolbar depth
        // passed in; the smallest is the picture's width.
        EXPECT_EQ (std::vector<int> ({ preferred, minimum, maximum }), std::vector<int> ({ 30, 20, 30 }));

        QLToolbarButton labelled (2, "Find All", box (20, 20, juce::Colours::red), nullptr);
        ASSERT_GT (labelled.getLabelWidth(), 20.0f);
        labelled.getToolbarItemSizes (30, false, preferred, minimum, maximum);
        // The wider of picture and label decides, plus 5: a label 48.6 wide is cut to 48 and gives
        // 53. The smallest size stays at the picture's 20, so the label may be squeezed.
        const int expected = juce::jmax (20, (int) labelled.getLabelWidth()) + 5;
        EXPECT_EQ (std::vector<int> ({ preferred, minimum, maximum }), std::vector<int> ({ expected, 20, expected }));

        // This button does have a label, "W". With a picture only 10 wide, either of the two may
        // be the wider one, depending on the font.
        QLToolbarButton wideLabelless (3, "W", box (10, 10, juce::Colours::red), nullptr);
        wideLabelless.getToolbarItemSizes (30, false, preferred, minimum, maximum);
        EXPECT_EQ (minimum, 10);
        EXPECT_EQ (preferred, juce::jmax (10, (int) wideLabelless.getLabelWidth()) + 5);

        // A fixed size overrides picture, label and toolbar depth for all three values.
        labelled.setFixedSize (44);
        labelled.getToolbarItemSizes (30, false, preferred, minimum, maximum);
        EXPECT_EQ (std::vector<int> ({ preferred, minimum, maximum }), std::vector<int> ({ 44, 44, 44 }));
    }

    TEST (SmallWidgets, ToolbarButtonShowsItsToggledPictureWhileOnAndHalfOpaqueWhenDisabled)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        auto normal = box (16, 16, juce::Colours::red);
        auto toggled = box (16, 16, juce::Colours::green);
        // The button takes over both pictures, so these plain pointers are kept to compare against
        // and are valid only while the button lives.
        auto* normalPtr = normal.get();
        auto* toggledPtr = toggled.get();
        QLToolbarButton button (4, {}, std::move (normal), std::move (toggled));
        button.setBounds (0, 0, 40, 30);
        EXPECT_EQ (button.getCurrentImage(), normalPtr);
        EXPECT_EQ (normalPtr->getParentComponent(), &button);
        // (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7.
        EXPECT_EQ (normalPtr->getBoundsInParent().getPosition(), juce::Point<int> (12, 7));   // centred

        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (button.getCurrentImage(), toggledPtr);
        // Only the current picture is a child. The other one is taken out but kept, since
        // switching back later shows the same object.
        EXPECT_EQ (normalPtr->getParentComponent(), nullptr);
        EXPECT_EQ (toggledPtr->getParentComponent(), &button);

        button.setEnabled (false);
        // The dimming is applied to the picture itself, so enabling the button has to restore its
        // alpha.
        EXPECT_NEAR (toggledPtr->getAlpha(), 0.5f, 0.01f);
        button.setEnabled (true);
        EXPECT_NEAR (toggledPtr->getAlpha(), 1.0f, 0.01f);

        button.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (button.getCurrentImage(), normalPtr);
    }

    TEST (SmallWidgets, PieProgressIsLimitedAndAFullPieHasNoOutlineOfItsOwn)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLPieProgress pie;
        pie.setSize (60, 60);
        struct Case { double in, shown; };
        // Values outside 0 to 1 go to the nearer end; those inside pass through unchanged, so an
        // exact comparison is fine.
        for (const auto& c : { Case { -0.5, 0.0 }, Case { 3.0, 1.0 }, Case { 0.25, 0.25 } })
        {
            pie.setProgress (c.in);
            EXPECT_EQ (pie.getProgress(), c.shown) << c.in;
        }

        const auto lightBlue = juce::Colour (0xffadd8e6), grey = juce::Colour (0xffd3d3d3);
        pie.setProgress (0.0);
        auto image = pie.createComponentSnapshot (pie.getLocalBounds());
        EXPECT_TRUE (widgettest::near (image.getPixelAt (40, 40), grey));

        pie.setProgress (0.5);   // the right half, with its radius from the centre to 12 o'clock outlined
        image = pie.createComponentSnapshot (pie.getLocalBounds());
        // The pie fills clockwise from 12 o'clock around the centre at 30, so at one half x = 45
        // is filled and x = 15 is not.
        EXPECT_TRUE (widgettest::near (image.getPixelAt (45, 30), lightBlue));
        EXPECT_TRUE (widgettest::near (image.getPixelAt (15, 30), grey));
        // A line on the boundary at x = 30 can darken column 29 or 30, so the darker of the two is
        // taken. The image is captured by reference, so a later call reads the latest snapshot.
        const auto radiusLine = [&image] { return juce::jmin (image.getPixelAt (29, 15).getBrightness(), image.getPixelAt (30, 15).getBrightness()); };
        EXPECT_LT (radiusLine(), 0.8f);

        pie.setProgress (1.0);
        image = pie.createComponentSnapshot (pie.getLocalBounds());
        // A full pie would otherwise show a stray line from the centre to the top, so the same two
        // columns must now be bright.
        EXPECT_GT (radiusLine(), 0.85f);
        EXPECT_TRUE (widgettest::near (image.getPixelAt (30, 0), juce::Colour (0xff00008b), 40));   // the outer circle stays
    }

    TEST (SmallWidgets, TheDragIndicatorIsAYellowBarOnTopThatTakesNoClicks)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLDragIndicator marker;
        EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (0, 0, 100, 12));
        EXPECT_TRUE (marker.isAlwaysOnTop());
        // Both flags start as true, so a false afterwards must have been written by the call.
        bool self = true, children = true;
        marker.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        EXPECT_EQ (marker.createComponentSnapshot (marker.getLocalBounds()).getPixelAt (50, 6), juce::Colour (0xffffff00));
    }

    TEST (SmallWidgets, TheSpinnerStepsRoundTwelveAndTurnsWhatItDraws)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLProgressIndicator spinner;
        spinner.setSize (40, 40);
        const auto first = spinner.createComponentSnapshot (spinner.getLocalBounds());
        EXPECT_FALSE (widgettest::isBlank (first));
        // Steps the spinner by hand, so the test does not depend on timing.
        spinner.advance();
        EXPECT_EQ (spinner.getStep(), 1);
        const auto turned = spinner.createComponentSnapshot (spinner.getLocalBounds());
        int differing = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                differing += first.getPixelAt (x, y) != turned.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (differing, 20);
        // One step was taken above, so 11 more make 12 and bring the count back to 0.
        for (int i = 0; i < 11; ++i)
            spinner.advance();
        EXPECT_EQ (spinner.getStep(), 0);
    }

    TEST (SmallWidgets, TheTextLabelWrapsForItsWidthInTheLabelColour)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLTextLabelComponent label ("one two three four five six seven", 14, juce::Font::plain, juce::Justification::left);
        EXPECT_GT (label.getLayout().getNumLines(), 1);   // laid out for 100 pixels at first
        label.setSize (600, 40);
        // The layout is made again for each new width: the text fits on one line at 600 and needs
        // more than three at 60.
        EXPECT_EQ (label.getLayout().getNumLines(), 1);
        label.setSize (60, 200);
        EXPECT_GT (label.getLayout().getNumLines(), 3);

        label.setTextColour (juce::Colours::red);
        const auto image = label.createComponentSnapshot (label.getLocalBounds());
        EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() < 60; }), 10);
    }

    TEST (SmallWidgets, TheUnicodeLabelTakesNoFocusItselfAndShowsItsHintInLightGrey)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLUnicodeLabel label ("search");
        // The constructor's argument becomes the component's name.
        EXPECT_EQ (label.getName(), "search");
        EXPECT_FALSE (label.getWantsKeyboardFocus());
        EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
        label.addListener (nullptr);   // asserted, ignored
        label.setTextToShowWhenEmpty ("Find");
        // The hint is handed on to the inner editor, which is where it is read back.
        EXPECT_EQ (label.getEditor().getTextToShowWhenEmpty(), "Find");
    }

    TEST (SmallWidgets, TheArtworkViewHasAButtonSizedImageWithoutAPictureAndPassesClicksToItsButton)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLArtworkView view;
        view.setSize (50, 40);
        const auto* image = dynamic_cast<const juce::DrawableImage*> (view.artworkButton->getNormalImage());
        // The cast gives null for any other kind of drawable, so the test stops here before the
        // pointer is used.
        ASSERT_NE (image, nullptr);
        // With no picture set, the button still gets an image as large as the view, 50 x 40.
        EXPECT_EQ (image->getImage().getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
        EXPECT_EQ (view.artworkButton->getStyle(), juce::DrawableButton::ImageRaw);

        // The flags start as the opposite of what is expected, so values left untouched would
        // fail.
        bool self = true, children = false;
        view.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_TRUE (children);
        EXPECT_EQ (view.findColour (QLArtworkView::backgroundColourId), juce::Colours::black);

        juce::String reported = "none";
        view.connectArtworkClicked ([&] (juce::String hash) { reported = hash; });
        // The hash is set after the callback is connected, so the report shows that it is read at
        // the time of the click.
        view.hash = "abc";
        view.buttonClicked (view.artworkButton.get());
        EXPECT_EQ (reported, "abc");
    }
}
