/*
 * Tests a two-axis pad by calling its mouse and key handlers directly with made-up events. The pad
 * is 100 by 100 pixels with both ranges from 0 to 1, so a position divided by 100 is the value,
 * and y grows downwards. A listener records the values at each notification, which lets the tests
 * check both the number of reports and their contents. The mouse button decides whether the thumb
 * springs back or stays.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/engine/controls/QLJoystick.h"

using qlsamplertest::mouseAt;

namespace
{
struct Recorder : QLJoystick::Listener
{
    // The pair is read from the pad during the callback, so each entry holds the values of that
    // moment.
    std::vector<std::pair<double, double>> told;
    void joystickValueChanged (QLJoystick& j) override  { told.push_back ({ j.getX(), j.getY() }); }
};

struct JoystickFixture : ::testing::Test
{
    QLJoystick pad;
    Recorder recorder;
    JoystickFixture()
    {
        pad.setSize (100, 100);
        // An interval of zero means that values are not snapped.
        pad.setRange (0.0, 1.0, 0.0, 1.0, 0.0);
        pad.addListener (&recorder);
    }
};

TEST_F (JoystickFixture, ValuesAreClampedAndSnappedToTheInterval)
{
    pad.setRange (0.0, 1.0, 0.0, 1.0, 0.25);
    struct Case { double x, y, wantX, wantY; };
    // Values are clamped to the range and rounded to the nearest step: 0.37 / 0.25 = 1.48 becomes
    // one step, 0.25, and 0.62 / 0.25 = 2.48 becomes two, 0.5.
    const Case cases[] = { { 1.3, -0.2, 1.0, 0.0 }, { 0.37, 0.62, 0.25, 0.5 }, { 0.0, 1.0, 0.0, 1.0 } };
    for (const auto& c : cases)
    {
        pad.setValues (c.x, c.y, false);
        EXPECT_DOUBLE_EQ (pad.getX(), c.wantX) << c.x;
        EXPECT_DOUBLE_EQ (pad.getY(), c.wantY) << c.y;
    }
    EXPECT_TRUE (recorder.told.empty());   // without notification

    struct Decimals { double interval; int places; };
    // The places are those needed to write the interval; zero, which has no step, gives 7.
    for (const auto& d : { Decimals { 0.01, 2 }, Decimals { 0.0, 7 }, Decimals { 0.25, 2 }, Decimals { 1.0, 0 }, Decimals { 0.0001, 4 } })
    {
        pad.setRange (0.0, 1.0, 0.0, 1.0, d.interval);
        EXPECT_EQ (pad.getDecimalPlaces(), d.places) << d.interval;
    }
    EXPECT_DOUBLE_EQ (pad.getX(), 0.5);   // setting the range centres the rest position
}

TEST_F (JoystickFixture, AMiddleDragSpringsBackAndTellsAtPressEachStepAndRelease)
{
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
    pad.mouseDown (mouseAt (pad, { 50, 50 }, middle));
    pad.mouseDrag (mouseAt (pad, { 80, 20 }, middle, { 50, 50 }));
    pad.mouseDrag (mouseAt (pad, { 140, -30 }, middle, { 50, 50 }));   // past the corner: clamped
    EXPECT_DOUBLE_EQ (pad.getX(), 1.0);
    EXPECT_DOUBLE_EQ (pad.getY(), 0.0);
    pad.mouseUp (mouseAt (pad, { 140, -30 }, {}, { 50, 50 }));

    // One report for the press, two for the drags and one for the release, the last with the thumb
    // back at the centre.
    ASSERT_EQ (recorder.told.size(), 4u);
    EXPECT_DOUBLE_EQ (recorder.told[1].first, 0.8);
    EXPECT_DOUBLE_EQ (recorder.told[1].second, 0.2);
    EXPECT_EQ (recorder.told[3], (std::pair<double, double> { 0.5, 0.5 }));
    EXPECT_FALSE (pad.isSticky());
    EXPECT_EQ (pad.getThumbColour(), juce::Colour (0xffffa500));
}

TEST_F (JoystickFixture, ALeftDragStaysMovesTheRestMarkerAndTurnsTheThumbLightBlue)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    pad.mouseDown (mouseAt (pad, { 50, 50 }, left));
    pad.mouseDrag (mouseAt (pad, { 30, 70 }, left, { 50, 50 }));
    pad.mouseUp (mouseAt (pad, { 30, 70 }, {}, { 50, 50 }));
    EXPECT_DOUBLE_EQ (pad.getX(), 0.3);
    EXPECT_DOUBLE_EQ (pad.getY(), 0.7);
    // The rest position follows a left drag, so the release has nothing to spring back to.
    EXPECT_DOUBLE_EQ (pad.getRestX(), 0.3);
    EXPECT_DOUBLE_EQ (pad.getRestY(), 0.7);
    EXPECT_TRUE (pad.isSticky());
    EXPECT_EQ (pad.getThumbColour(), juce::Colour (0xffadd8e6));

    const auto drawn = qlsamplertest::snapshot (pad, "joystick-sticky");
    // The 5 by 5 area is centred on the thumb at (30, 70); the next check looks at the top pixel
    // row.
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 28, 68, 5, 5 }, juce::Colour (0xffadd8e6)));
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 0, 0, 100, 1 }, juce::Colour (0xff416387)));
}

TEST_F (JoystickFixture, ShiftKeepsXAndCtrlKeepsY)
{
    pad.setValues (0.2, 0.2, false);
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    pad.mouseDown (mouseAt (pad, { 90, 90 }, shiftLeft));
    EXPECT_DOUBLE_EQ (pad.getX(), 0.2);
    EXPECT_DOUBLE_EQ (pad.getY(), 0.9);
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // The modifiers are taken from each event, so the held axis can change in the middle of a
    // gesture: x now moves to 0.1 while y stays at 0.9.
    pad.mouseDrag (mouseAt (pad, { 10, 10 }, ctrlLeft, { 90, 90 }));
    EXPECT_DOUBLE_EQ (pad.getX(), 0.1);
    EXPECT_DOUBLE_EQ (pad.getY(), 0.9);
}

TEST_F (JoystickFixture, ArrowKeysNudgeByTheIntervalAndAZeroIntervalChangesNothing)
{
    // The key counts as handled even though a step of zero moves nothing and tells nobody.
    EXPECT_TRUE (pad.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_DOUBLE_EQ (pad.getX(), 0.5);
    EXPECT_TRUE (recorder.told.empty());

    pad.setRange (0.0, 1.0, 0.0, 1.0, 0.1);
    pad.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    pad.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_NEAR (pad.getX(), 0.6, 1.0e-9);
    // The up key lowers y, in keeping with y growing downwards.
    EXPECT_NEAR (pad.getY(), 0.4, 1.0e-9);
    EXPECT_EQ (recorder.told.size(), 2u);
    EXPECT_FALSE (pad.keyPressed (juce::KeyPress ('a')));
}

TEST_F (JoystickFixture, SharedValuesMoveTheThumb)
{
    juce::Value layerX (0.5);
    pad.getXValue().referTo (layerX);
    layerX = 0.25;
    // A juce::Value tells its listeners asynchronously, so the message loop has to run before the
    // thumb stands at 0.25 * 100 = 25.
    EXPECT_TRUE (qltest::waitUntil ([&] { return pad.getThumbPosition().x == 25; }));
}
}
