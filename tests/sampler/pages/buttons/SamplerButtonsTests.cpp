/*
 * Puts the sampler's clip lamp, icon button and drawn-text toggle into known sizes and states and
 * reads back single pixels and small areas of their snapshots. Layout is checked through positions
 * worked out from the size, state through the background and icon colours. The lamp blinks by
 * itself over time, so its test waits for each change of phase before taking a picture. The
 * buttons are resized between pictures to show what is dropped when room runs out.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/pages/buttons/QLClipIndicator.h"
#include "sampler/pages/buttons/QLFreeTypeToggleButton.h"
#include "sampler/pages/buttons/QLSamplerIconButton.h"

namespace
{
// Looks at alpha only, so a pixel painted in a background colour still counts as drawn. It stops
// at the first one that is not fully transparent.
bool drawsNothing (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

TEST (QLClipIndicator, SwitchedOnTwiceBlinksOnceFromUnlitAndSwitchedOffStartsUnlitAgain)
{
    QLClipIndicator lamp;
    lamp.setSize (62, 22);
    EXPECT_FALSE (lamp.isVisible());

    lamp.setClipping (true);
    // A second call must not restart or toggle the blink: the lamp is still visible, blinking and
    // in its unlit phase.
    lamp.setClipping (true);   // keeps the running blink
    EXPECT_TRUE (lamp.isVisible());
    EXPECT_TRUE (lamp.isBlinking());
    EXPECT_FALSE (lamp.isLit());
    // Pixel (4, 11) lies at half height, left of the text, so it shows the bare background: bright
    // red while unlit, dark red while lit.
    EXPECT_EQ (qlsamplertest::snapshot (lamp, "clip-unlit").getPixelAt (4, 11), juce::Colour (0xffff0000));

    ASSERT_TRUE (qltest::waitUntil ([&] { return lamp.isLit(); }));
    const auto lit = qlsamplertest::snapshot (lamp, "clip-lit");
    EXPECT_EQ (lit.getPixelAt (4, 11), juce::Colour (0xff902525));
    // "CLIPPED" starts 10 pixels from the left edge.
    EXPECT_FALSE (qlsamplertest::areaHolds (lit, { 4, 6, 5, 10 }, juce::Colour (0xff111111), 8));
    EXPECT_TRUE (qlsamplertest::areaHolds (lit, { 10, 3, 45, 16 }, juce::Colour (0xff111111), 40));
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! lamp.isLit(); }));
    EXPECT_EQ (qlsamplertest::snapshot (lamp, "clip-unlit-again").getPixelAt (4, 11), juce::Colour (0xffff0000));

    // Waits for the lit phase first, so that the unlit state after switching off comes from a
    // reset and not from chance.
    ASSERT_TRUE (qltest::waitUntil ([&] { return lamp.isLit(); }));
    lamp.setClipping (false);
    EXPECT_FALSE (lamp.isVisible());
    EXPECT_FALSE (lamp.isBlinking());
    EXPECT_FALSE (lamp.isLit());
}

TEST (QLSamplerIconButton, DrawsIconAndTextOnItsStateBackgroundAndNothingWithoutRoom)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);

    QLSamplerIconButton button ("solo", "SOLO", square);
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    button.setSize (80, 24);
    // An inset of 3 leaves a height of 18, which sets the side of the square icon; centred in 80
    // it starts at (80 - 18) / 2 = 31.
    EXPECT_EQ (button.getIconBounds(), juce::Rectangle<float> (31.0f, 3.0f, 18.0f, 18.0f));   // centred in the inset area

    button.setToggleState (true, juce::dontSendNotification);
    auto drawn = qlsamplertest::snapshot (button, "iconbutton-on");
    EXPECT_EQ (drawn.getPixelAt (40, 6), juce::Colour (0xff24283b));
    // Row 2 is above the icon, so this pixel shows the background of the on state. Switched off,
    // the same pixel is transparent.
    EXPECT_EQ (drawn.getPixelAt (22, 2), juce::Colour (0xff8bbb46));
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 27, 4, 50, 16 }, button.findColour (juce::ToggleButton::textColourId), 60));

    button.setToggleState (false, juce::dontSendNotification);
    drawn = qlsamplertest::snapshot (button, "iconbutton-off");
    EXPECT_EQ (drawn.getPixelAt (40, 6), juce::Colour (0xff8b8a8a));
    EXPECT_EQ (drawn.getPixelAt (22, 2).getAlpha(), 0);

    // Too narrow for the text (after the icon less than 6 pixels): the icon alone.
    button.setSize (30, 24);
    drawn = qlsamplertest::snapshot (button, "iconbutton-narrow");
    EXPECT_EQ (drawn.getPixelAt (12, 12), juce::Colour (0xff8b8a8a));

    // The inset of 3 on each side leaves no width at 6 x 24, no height at 24 x 6 and less than
    // nothing at 4 x 4.
    for (auto size : { juce::Point<int> (6, 24), juce::Point<int> (24, 6), juce::Point<int> (4, 4) })
    {
        button.setSize (size.x, size.y);
        EXPECT_TRUE (drawsNothing (qlsamplertest::snapshot (button, "iconbutton-tiny"))) << size.toString();
    }
}

TEST (QLFreeTypeToggleButton, TheEditorWordStaysCentredAtEveryWidth)
{
    QLFreeTypeToggleButton button ("plugina_visibility");
    EXPECT_FALSE (button.getTextPath().isEmpty());
    EXPECT_EQ (button.getTextPath().getBounds().getTopLeft(), juce::Point<float> (0.0f, 0.0f));
    // White on dark grey, so a brightness above 0.7 picks out the letters alone.
    button.setColour (juce::DrawableButton::textColourId, juce::Colours::white);
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0xff404040));

    for (int width : { 40, 57, 90 })
    {
        button.setSize (width, 16);
        const auto drawn = qlsamplertest::snapshot (button, "editor-" + juce::String (width));
        // The bounds start inverted: if no bright pixel is found, right stays below left and the
        // ASSERT_GE stops the test. The scan leaves out the one-pixel border where the outline is.
        int left = width, right = -1;
        for (int y = 1; y < 15; ++y)
            for (int x = 1; x < width - 1; ++x)
                if (drawn.getPixelAt (x, y).getBrightness() > 0.7f)
                    left = juce::jmin (left, x), right = juce::jmax (right, x);
        ASSERT_GE (right, left);
        EXPECT_NEAR ((left + right) / 2.0, width / 2.0, 2.0) << width;
        EXPECT_EQ (drawn.getPixelAt (0, 8), juce::Colour (0xff000000));   // the black outline
    }
}
}
