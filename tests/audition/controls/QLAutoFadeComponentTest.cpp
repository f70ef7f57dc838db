/*
 * The tests build the fade control off screen and check its slider's range, text, focus and
 * layout. Clicks are posted as messages, so a result is read only after the queue has been worked
 * through.
 */
#include "QLTestSupport.h"

#include "audition/controls/QLAutoFadeComponent.h"

namespace
{
// Finds the slider's buttons by type, relying on the slider adding its increment button first.
// Gives null unless there are exactly two, which the caller must check.
juce::Button* autoFadeTestButton (juce::Slider& slider, bool increment)
{
    juce::Array<juce::Button*> buttons;
    for (auto* child : slider.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
            buttons.add (b);
    return buttons.size() == 2 ? buttons[increment ? 0 : 1] : nullptr;
}
} // namespace

TEST (QLAutoFadeComponent, SteppedReadOnlySecondsWithoutKeyboardFocus)
{
    qltest::prepareXServer();
    QLAutoFadeComponent fade ("Audition Fade Out:");
    fade.setMaximum (5.0);
    fade.setSize (300, 25);
    auto& slider = fade.getSlider();

    EXPECT_EQ (0.0, slider.getMinimum());
    EXPECT_EQ (5.0, slider.getMaximum());
    EXPECT_DOUBLE_EQ (0.01, slider.getInterval());
    EXPECT_EQ (" secs", slider.getTextValueSuffix());
    EXPECT_EQ (juce::Slider::IncDecButtons, slider.getSliderStyle());
    EXPECT_FALSE (slider.isTextBoxEditable());
    EXPECT_EQ (120, slider.getTextBoxWidth());
    EXPECT_EQ (25, slider.getTextBoxHeight());
    EXPECT_EQ ("Audition Fade Out:", fade.getLabel().getText());
    EXPECT_FALSE (slider.getWantsKeyboardFocus());
    for (auto* child : slider.getChildren())
        EXPECT_FALSE (child->getWantsKeyboardFocus());

    // The buttons step by 0.01 and stop at the ends of the range.
    auto* up = autoFadeTestButton (slider, true);
    auto* down = autoFadeTestButton (slider, false);
    ASSERT_NE (nullptr, up);
    ASSERT_NE (nullptr, down);
    // The first click tries to go below 0 and must have no effect: then two steps up give 0.02.
    // Had it reached -0.01, the end would be 0.01.
    down->triggerClick();
    up->triggerClick();
    up->triggerClick();
    EXPECT_TRUE (qltest::waitUntil ([&] { return std::abs ((double) fade.getValueObject().getValue() - 0.02) < 1.0e-9; }));
    slider.setValue (5.0);
    up->triggerClick();
    // Without this the value would still be 5.0 simply because the click had not arrived yet.
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_DOUBLE_EQ (5.0, slider.getValue());
    EXPECT_EQ ("5.00 secs", slider.getTextFromValue (slider.getValue()));
}

TEST (QLAutoFadeComponent, TheSliderStartsAfterTheLabelAndIsNeverNarrowerThanZero)
{
    qltest::prepareXServer();
    QLAutoFadeComponent fade ("Transfer Fade Out:");
    fade.setMaximum (5.0);
    fade.setSize (300, 25);
    EXPECT_EQ (juce::Rectangle<int> (140, 0, 160, 25), fade.getSlider().getBounds());
    // The label takes 140 pixels, so 100 - 140 would give a width of -40; it is held at 0.
    fade.setSize (100, 25);
    EXPECT_EQ (0, fade.getSlider().getWidth());
}
