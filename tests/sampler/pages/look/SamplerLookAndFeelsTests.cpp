/*
 * Draws sampler widgets into images through the different looks and checks single pixels or areas
 * for the expected colours. Each drawing test sets a look on a widget, gives it a size, takes a
 * snapshot and then detaches the look. Sizes and intervals are chosen on both sides of a limit, so
 * a shifted limit shows up as a failure. The last test needs no drawing and checks spinner angles,
 * the shared menu look and a default colour.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/pages/look/QLFerriteMenuLookAndFeel.h"
#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"
#include "sampler/pages/look/SamplerLookAndFeel.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

namespace
{
// Goes by alpha alone, so a fully transparent pixel counts as undrawn whatever its colour. It
// stops at the first pixel that has any cover.
bool drawsNothing (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

TEST (SamplerLookAndFeel, ATogglePlacesItsTickBoxAndDrawsNothingBelowNinePixels)
{
    SamplerLookAndFeel look;
    juce::ToggleButton toggle ("Loop");
    toggle.setLookAndFeel (&look);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);

    // 8 and 9 pixels are the two sides of the limit: the first height must leave the image empty,
    // the second must draw something.
    toggle.setSize (80, 8);
    EXPECT_TRUE (drawsNothing (qlsamplertest::snapshot (toggle, "sampler-toggle-8")));
    toggle.setSize (80, 9);
    EXPECT_FALSE (drawsNothing (qlsamplertest::snapshot (toggle, "sampler-toggle-9")));

    toggle.setSize (80, 24);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto drawn = qlsamplertest::snapshot (toggle, "sampler-toggle-on");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 30, 4, 40, 16 }, juce::Colours::white, 60));   // the text after the box
    // Detached while both objects exist, since JUCE expects no component to be using a LookAndFeel
    // when that is destroyed.
    toggle.setLookAndFeel (nullptr);

    // A font named "raleway" gets the page's Raleway typeface.
    EXPECT_EQ (look.getTypefaceForFont (juce::Font ("raleway", 12.0f, 0))->getName(), "Raleway");
}

TEST (SamplerLookAndFeel, KnobsOfTheSamplerLooks)
{
    SamplerLookAndFeel page;
    QLSamplerSlider lag ("layer_pitchlag");   // a readout knob
    lag.setLookAndFeel (&page);
    lag.setSize (40, 40);
    lag.setValue (1.0, juce::dontSendNotification);
    auto drawn = qlsamplertest::snapshot (lag, "sampler-knob-readout");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 0, 0, 40, 40 }, juce::Colour (0xffffff57), 10));   // value arc
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 15, 21, 10, 18 }, juce::Colour (0xff464646), 2));   // value box
    lag.setLookAndFeel (nullptr);

    // The default look shows the value box for an interval of exactly 1, not for 0.5.
    juce::Slider stepped (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    stepped.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    stepped.setSize (60, 60);
    stepped.setRange (0.0, 4.0, 1.0);
    stepped.setValue (2.0);
    drawn = qlsamplertest::snapshot (stepped, "default-knob-interval-1");
    // This pixel lies inside the value box. The same one is read again after the interval changes
    // to 0.5, so the interval alone decides the result.
    EXPECT_EQ (drawn.getPixelAt (21, 56), juce::Colour (0xff464646));
    stepped.setRange (0.0, 4.0, 0.5);
    drawn = qlsamplertest::snapshot (stepped, "default-knob-interval-half");
    EXPECT_NE (drawn.getPixelAt (21, 56), juce::Colour (0xff464646));
    // Without the value box the knob itself must still be drawn, here seen by its arc colour.
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 0, 0, 60, 60 }, juce::Colour (0xffffab00), 10));
    stepped.setLookAndFeel (nullptr);
}

TEST (QLSamplerTextLookAndFeel, ATextKnobSixPixelsHighOrLessDrawsNothing)
{
    QLSamplerSlider knob ("layer_pitchbendup");
    knob.setLookAndFeel (&QLSamplerTextLookAndFeel::getInstance());
    // Six pixels is the greatest height that draws nothing, and the same knob at 20 then shows its
    // box and text.
    knob.setSize (35, 6);
    EXPECT_TRUE (drawsNothing (qlsamplertest::snapshot (knob, "text-knob-6")));
    knob.setSize (35, 20);
    const auto drawn = qlsamplertest::snapshot (knob, "text-knob-20");
    EXPECT_EQ (drawn.getPixelAt (17, 3), juce::Colour (0xff476066));
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 4, 4, 27, 12 }, juce::Colour (0xffd3d1d1), 60));
    knob.setLookAndFeel (nullptr);
}

TEST (SamplerLookAndFeel, TheSpinnerMovesWithTimeAndTheMenuLookIsOneCountedInstance)
{
    const auto a = SamplerLookAndFeel::spinnerArc (0), b = SamplerLookAndFeel::spinnerArc (1500);
    EXPECT_NE (a.start, b.start);
    EXPECT_NE (a.rotation, b.rotation);
    // 22.5 degrees is a sixteenth of a turn, about 0.393 radians. The tolerance allows for float
    // rounding in the subtraction.
    EXPECT_NEAR (a.end - a.start, juce::degreesToRadians (22.5f), 1e-5f);

    // Holding this pointer keeps the counted instance alive, so the second call has to return the
    // same object and not a new one.
    auto menus = QLFerriteMenuLookAndFeel::getInstance();
    EXPECT_EQ (menus.get(), QLFerriteMenuLookAndFeel::getInstance().get());
    EXPECT_EQ (menus->getPopupMenuFont().getHeightInPoints(), 11.0f);
    EXPECT_EQ (QLDefaultLookAndFeel::getInstance().findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff333333));
}
}
