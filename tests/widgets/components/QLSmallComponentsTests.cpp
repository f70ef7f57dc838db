/*
 * Checks a notification that sizes itself to its text and a popout window that shows a component
 * it does not own. Closing is left to the window's callback: the close button neither hides the
 * window nor drops its content. The content lives on the test's stack and is used by two windows
 * in turn, so each window lets go of it before it is destroyed.
 */
#include "widgets/components/popouts/QLGenericPopoutWindow.h"
#include "widgets/components/indicators/QLNotificationMessage.h"

#include "../WidgetTestSupport.h"

namespace
{
    TEST (NotificationMessage, SizesItselfToTheTextWithTwentyPixelsAroundIt)
    {
        QLNotificationMessage note ("No spelling mistakes found");
        const auto text = note.getTextBounds();
        ASSERT_GT (text.getWidth(), 50.0f);
        EXPECT_FLOAT_EQ (text.getX(), 0.0f);
        // Twenty pixels on each side make 40, and the sum is then cut to a whole number: a text
        // 150.7 wide gives 190.
        EXPECT_EQ (note.getWidth(), (int) (text.getWidth() + 40.0f));
        EXPECT_EQ (note.getHeight(), (int) (text.getHeight() + 40.0f));
        EXPECT_FALSE (note.getWantsKeyboardFocus());

        const auto image = note.createComponentSnapshot (note.getLocalBounds(), false);
        EXPECT_LT (image.getPixelAt (note.getWidth() / 2, 0).getBrightness(), juce::Colour (0xffdedba6).getBrightness() - 0.1f);   // the border
        EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xffdedba6));
        const auto dark = [] (juce::Colour c) { return c.getBrightness() < 0.4f; };
        // The strip covers x = 1 to 18, which leaves out the dark border at 0 and stops short of
        // the text at 20.
        EXPECT_EQ (widgettest::countPixels (image, dark, { 1, 1, 18, note.getHeight() - 2 }), 0);   // nothing left of x = 20
        EXPECT_EQ (widgettest::countPixels (image, dark, { 1, 1, note.getWidth() - 2, 18 }), 0);    // nor above y = 20
        EXPECT_GT (widgettest::countPixels (image, dark, { 20, 20, (int) text.getWidth(), (int) text.getHeight() }), 20);
    }

    TEST (GenericPopoutWindow, CloseButtonOnlyCallsTheCallbackAndTheWindowFollowsItsContent)
    {
        juce::Component content;
        content.setSize (300, 200);

        {
            // With no callback the close button must do nothing at all.
            QLGenericPopoutWindow window (nullptr, "Spelling", &content);
            window.setVisible (true);
            EXPECT_TRUE (window.isOnDesktop());
            window.closeButtonPressed();
            EXPECT_TRUE (window.isVisible());
            EXPECT_EQ (window.getContentComponent(), &content);
            window.clearContentComponent();
        }

        int closes = 0;
        {
            QLGenericPopoutWindow window ([&closes] { ++closes; }, "Spelling", &content);
            window.setVisible (true);
            // Only differences are compared, since the title bar and border add an amount the test
            // does not know.
            const auto before = window.getBounds();
            content.setSize (400, 250);
            EXPECT_EQ (window.getWidth() - before.getWidth(), 100);
            EXPECT_EQ (window.getHeight() - before.getHeight(), 50);

            window.closeButtonPressed();
            EXPECT_EQ (closes, 1);
            EXPECT_TRUE (window.isVisible());
            window.clearContentComponent();
        }
        EXPECT_EQ (content.getWidth(), 400);   // not owned: still here
    }
}
