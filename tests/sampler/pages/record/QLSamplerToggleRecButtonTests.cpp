/*
 * Checks the press-and-hold behaviour of the toggle record button and the basic set-up of the
 * plain one. A press starts a hold timer: a release before it runs out flips the value, while a
 * tick that comes first sets the value to 1 and lets the release set it to 0. The fixture calls
 * the mouse handlers directly and then reads the value and the timer.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/record/QLSamplerRecButton.h"
#include "sampler/pages/record/QLSamplerToggleRecButton.h"

using qlsamplertest::mouseAt;

namespace
{
struct ToggleRecFixture : ::testing::Test
{
    ToggleRecFixture()
    {
        juce::Path bullseye;
        bullseye.addEllipse (0.0f, 0.0f, 30.0f, 30.0f);
        customization->addPath ("recbullseye", bullseye);
        button = std::make_unique<QLSamplerToggleRecButton> ("record_on");
        button->setSize (15, 15);
    }
    // The customization is shared with other tests, so the path is emptied again.
    ~ToggleRecFixture() override  { customization->addPath ("recbullseye", {}); }

    void press()    { button->mouseDown (mouseAt (*button, { 7, 7 })); }
    void release()  { button->mouseUp (mouseAt (*button, { 7, 7 })); }

    QLCustomization::Ptr customization = QLCustomization::getInstance();
    std::unique_ptr<QLSamplerToggleRecButton> button;
};

TEST_F (ToggleRecFixture, AShortClickLatchesAndTheNextOneUnlatches)
{
    EXPECT_EQ (button->getName(), "record_on");
    EXPECT_EQ (button->getSymbol().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 15.0f, 15.0f));
    EXPECT_EQ (qlsamplertest::snapshot (*button, "togglerec-off").getPixelAt (7, 7), juce::Colour (0xffd3d3d3));

    press();
    EXPECT_TRUE (button->isHoldTimerRunning());
    release();   // well within 200 ms
    // The release has to stop the timer, or a late tick could still turn a short click into a
    // hold.
    EXPECT_FALSE (button->isHoldTimerRunning());
    EXPECT_EQ (button->getFloatValue(), 1.0f);
    EXPECT_EQ (qlsamplertest::snapshot (*button, "togglerec-on").getPixelAt (7, 7), juce::Colour (0xffff0000));

    press();
    release();
    EXPECT_EQ (button->getFloatValue(), 0.0f);
}

TEST_F (ToggleRecFixture, HoldingRecordsFromTheTickUntilTheRelease)
{
    // Starting from 1 matters too: the tick then leaves the value at 1, and the release still has
    // to end at 0.
    for (const float before : { 0.0f, 1.0f })
    {
        button->setValue (before);
        press();
        EXPECT_EQ (button->getFloatValue(), before);   // nothing before the tick
        // The stopped timer serves as the sign of the tick, because the value does not change when
        // it was already 1.
        ASSERT_TRUE (qltest::waitUntil ([&] { return ! button->isHoldTimerRunning(); }));
        EXPECT_EQ (button->getFloatValue(), 1.0f) << before;   // recording while held
        release();
        EXPECT_EQ (button->getFloatValue(), 0.0f) << before;
    }
}

TEST (QLSamplerRecButtonSetUp, FiresOnMouseDownWithoutFocusAndDrawsNothingWithoutItsIcon)
{
    QLSamplerRecButton button;
    EXPECT_EQ (button.getName(), "samplerrecbutton");
    EXPECT_EQ (button.getTooltip(), "Record audition stream to disk");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_TRUE (button.getTriggeredOnMouseDown());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_FALSE (button.getMouseClickGrabsKeyboardFocus());

    // The rest of the test depends on this, so it asserts and stops if another test has left a
    // path behind.
    ASSERT_TRUE (button.getIcon (false).isEmpty());   // the customisation has no "samplerrec" here
    button.setSize (25, 25);
    // Switched on and given a size, the button would show its colour in the centre if it painted
    // anything.
    button.setToggleState (true, juce::dontSendNotification);
    const auto drawn = qlsamplertest::snapshot (button, "recbutton-empty");
    EXPECT_EQ (drawn.getPixelAt (12, 12).getAlpha(), 0);
}
}
