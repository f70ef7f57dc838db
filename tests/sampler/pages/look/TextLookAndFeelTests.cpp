/*
 * Checks that the shared looks are single instances whichever thread asks for them, and that
 * TextLookAndFeel draws a knob as a flat box with its value in the middle. The drawing is judged
 * by pixel colours and by the extent of the bright text.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"
#include "sampler/pages/look/TextLookAndFeel.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

#include <thread>

namespace
{
TEST (SamplerLookAndFeelGetters, EachHandsOutOneInstanceFromAnyThread)
{
    juce::LookAndFeel* fromOther[2] = {};
    std::thread other ([&]
    {
        fromOther[0] = &QLDefaultLookAndFeel::getInstance();
        fromOther[1] = &QLSamplerTextLookAndFeel::getInstance();
    });
    // The join has to come before the array is read: it ends the other thread and makes its writes
    // visible here.
    other.join();
    EXPECT_EQ (&QLDefaultLookAndFeel::getInstance(), fromOther[0]);
    EXPECT_EQ (&QLSamplerTextLookAndFeel::getInstance(), fromOther[1]);
    EXPECT_EQ (&QLDefaultLookAndFeel::getInstance(), &QLDefaultLookAndFeel::getInstance());
    EXPECT_NE (static_cast<juce::LookAndFeel*> (&QLDefaultLookAndFeel::getInstance()), fromOther[1]);

    // A popup menu and a component may share one.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    juce::Slider slider;
    slider.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    // The slider lets go of the shared look while the menu still refers to it, so neither may own
    // or delete it.
    slider.setLookAndFeel (nullptr);
}

TEST (TextLookAndFeel, ARangeKnobIsABoxWithItsValueTextCentred)
{
    TextLookAndFeel look;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 100.0, 1.0);
    knob.setValue (88.0);
    knob.setLookAndFeel (&look);
    knob.setSize (40, 15);
    const auto image = qlsamplertest::snapshot (knob, "text-knob");
    knob.setLookAndFeel (nullptr);

    EXPECT_EQ (image.getPixelAt (0, 7), juce::Colour (0xff565656)) << "the outline";
    EXPECT_EQ (image.getPixelAt (39, 7), juce::Colour (0xff565656));
    // The box covers x 5 up to but not including 35, so 34 is its last column, and the pixels at 3
    // and 36 must differ.
    EXPECT_EQ (image.getPixelAt (5, 3), juce::Colour (0xff333333)) << "the box from x 5";
    EXPECT_EQ (image.getPixelAt (34, 3), juce::Colour (0xff333333)) << "to x 35";
    EXPECT_NE (image.getPixelAt (3, 3), juce::Colour (0xff333333));
    EXPECT_NE (image.getPixelAt (36, 3), juce::Colour (0xff333333));

    // White text, its ink centred in the knob and at most 10.5 pixels high.
    int left = 40, right = -1, top = 15, bottom = -1;
    // Finds the smallest rectangle around the bright pixels. The limits start inverted, so if no
    // text was drawn right stays below left and the assertion after the loop stops the test.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    ASSERT_GE (right, left) << "the value text";
    // Columns run from 0 to 39, so the middle is 19.5. Two pixels of play allow for the uneven
    // shapes of the digits.
    EXPECT_NEAR ((left + right) / 2.0, 19.5, 2.0);
    // Text up to 10.5 pixels high can touch 11 rows, and fewer than 5 would mean it was cut off or
    // shrunk.
    EXPECT_LE (bottom - top + 1, 11);
    EXPECT_GE (bottom - top + 1, 5);
}
}
