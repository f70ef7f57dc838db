/*
 * Drives the two-part BEND/SCRUB button with made-up mouse events and checks its toggle state,
 * then paints it into images and compares single pixels with the expected colours. All checks use
 * a size of 70 by 16, on which the sampled positions depend.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/presets/widgets/QLScrubToggleButton.h"

using qlsamplertest::mouseAt;

namespace
{
TEST (QLScrubToggleButton, AClickOnEitherHalfTogglesAndTheActiveHalfIsHighlighted)
{
    QLScrubToggleButton button ("layer_scrub");
    button.setSize (70, 16);
    button.setVisible (true);   // a hidden button takes no clicks
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    // With a width of 70, x = 10 lies in the left half and x = 60 in the right.
    for (float x : { 10.0f, 60.0f })
    {
        // Compared with the state just before, since a click flips the button wherever it lands
        // and does not select the half under the mouse.
        const bool before = button.getToggleState();
        auto& component = static_cast<juce::Component&> (button);   // the mouse handlers are public there
        component.mouseDown (mouseAt (button, { x, 8.0f }));
        component.mouseUp (mouseAt (button, { x, 8.0f }));
        EXPECT_NE (button.getToggleState(), before) << x;
    }

    // Set outright, so the pictures do not depend on how many clicks came before.
    button.setToggleState (false, juce::dontSendNotification);
    auto bend = qlsamplertest::snapshot (button, "scrub-bend");
    // Pixel 6 lies in the left half and 64 in the right; the two colours must swap places when the
    // state changes.
    EXPECT_EQ (bend.getPixelAt (6, 3), juce::Colour (0xff577076));   // BEND half highlighted
    EXPECT_EQ (bend.getPixelAt (64, 3), juce::Colour (0xff3f4342));
    button.setToggleState (true, juce::dontSendNotification);
    auto scrub = qlsamplertest::snapshot (button, "scrub-scrub");
    EXPECT_EQ (scrub.getPixelAt (6, 3), juce::Colour (0xff3f4342));
    EXPECT_EQ (scrub.getPixelAt (64, 3), juce::Colour (0xff577076));
}

TEST (QLScrubToggleButton, HoverBrightensTheHighlightAndBlackensItsText)
{
    EXPECT_EQ (QLScrubToggleButton::highlightColour (false), juce::Colour (0xff577076));
    EXPECT_EQ (QLScrubToggleButton::highlightColour (true), juce::Colour (0xff577076).brighter (0.3f));
    EXPECT_EQ (QLScrubToggleButton::darkTextColour (false), juce::Colour (0xff151515));
    EXPECT_EQ (QLScrubToggleButton::darkTextColour (true), juce::Colours::black);

    QLScrubToggleButton button ("layer_scrub");
    button.setSize (70, 16);
    juce::Image image (juce::Image::ARGB, 70, 16, true);
    juce::Graphics g (image);
    // Painted directly with the highlighted flag true and the down flag false, so no real mouse
    // has to hover. The button is new and untoggled, which makes BEND the active half.
    button.paintButton (g, true, false);
    qlsamplertest::snapshot (button, "scrub-plain");
    EXPECT_EQ (image.getPixelAt (6, 3), juce::Colour (0xff577076).brighter (0.3f));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 8, 3, 25, 10 }, juce::Colours::black, 10));   // "BEND" in black
}
}
