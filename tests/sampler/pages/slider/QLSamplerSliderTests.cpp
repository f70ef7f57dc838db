/*
 * Checks a knob that configures itself from a parameter id: the row found for that id supplies its
 * step size, default, value text and drawing hints. The slider works on a normalised 0 to 1 range,
 * and the text functions turn that position into decibels, milliseconds or percent. Mouse handling
 * is driven by calling the mouse methods directly with made-up events, so no window is needed.
 */
#include "SliderTestSupport.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

using qlsamplertest::mouseAt;

namespace
{
TEST (QLSamplerSlider, TakesStepsDefaultAndDrawingHintsFromItsParameterRow)
{
    // The interval is 1 / (steps - 1), so 128 steps give 1/127 and 2 steps give 1. It is computed
    // in float and then widened, and the expected values must be too, since they are compared
    // exactly. A row without steps gives 0, which juce::Slider takes as continuous.
    struct Case { const char* id; double interval; };
    // "record_on" has 2 steps, "layer_rootnote" 128, "layer_pitchlag" 301, "layer_scrubfwd" 16,
    // "layer_startoffset" none.
    const Case cases[] = { { "record_on", 1.0 }, { "layer_rootnote", (double) (1.0f / 127.0f) },
                           { "layer_pitchlag", (double) (1.0f / 300.0f) },
                           { "layer_scrubfwd", (double) (1.0f / 15.0f) }, { "layer_startoffset", 0.0 } };
    for (const auto& c : cases)
    {
        QLSamplerSlider knob (c.id);
        EXPECT_EQ (knob.getName(), c.id);
        EXPECT_EQ (knob.getInterval(), c.interval) << c.id;
        EXPECT_EQ (knob.getMinimum(), 0.0);
        EXPECT_EQ (knob.getMaximum(), 1.0);
    }

    QLSamplerSlider fader ("masterfade_vol");
    // This default position is the point where the gain curve gives unity, that is 0 dB.
    EXPECT_NEAR (fader.getValue(), 0.740818, 1e-6);
    EXPECT_NEAR (20.0 * std::log10 (samplerGainCurve ((float) fader.getValue())), 0.0, 1e-5);
    const auto text = fader.getTextFromValue (fader.getValue());
    // The float result can land a hair on either side of 0 dB, so both signs are accepted.
    EXPECT_TRUE (text == "+0.00 dB" || text == "-0.00 dB") << text;
    EXPECT_TRUE (fader.hasCentredArc());
    EXPECT_FALSE (fader.hasReadout());

    QLSamplerSlider lag ("layer_pitchlag");
    EXPECT_TRUE (lag.hasReadout());
    EXPECT_EQ (lag.getTextFromValue (1.0), "3000 ms");

    const auto arc = lag.getRotaryParameters();
    // The arc runs from 1.2 pi to 2.8 pi, a sweep of 288 degrees.
    EXPECT_NEAR (arc.startAngleRadians, 3.7699113f, 1e-6f);
    EXPECT_NEAR (arc.endAngleRadians, 8.796459f, 1e-6f);
    EXPECT_TRUE (arc.stopAtEnd);
    EXPECT_EQ (lag.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff303030));

    QLSamplerSlider bar ("layer_startoffset", juce::Slider::LinearBar);
    EXPECT_EQ (bar.findColour (juce::Slider::thumbColourId), juce::Colour (0xfffaee8c));
    EXPECT_EQ (bar.findColour (juce::Slider::trackColourId), juce::Colours::black);
}

TEST (QLSamplerSlider, ValueTextFollowsTheMappingAndPrecisionOfTheRow)
{
    // Type 6: below 2^-10 "-inf dB", 1.0 is 0 dB with one decimal.
    QLSamplerSlider amount ("flanger_amount");
    EXPECT_EQ (amount.getTextFromValue (0.0), "-inf dB");
    // samplerParameterValueText takes the parameter's own value, while getTextFromValue takes the
    // slider position. Position 1.0 is the row's maximum of 4.0, and 20 * log10 (4) is about
    // 12.04, shown as "12.0 dB".
    EXPECT_EQ (samplerParameterValueText (amount.getParameterRow(), 1.0f), "0.0 dB");
    EXPECT_EQ (amount.getTextFromValue (1.0), "12.0 dB");   // the top, 4.0

    // Precision code 2 (bits 29-31): "%.1f", a space, the unit.
    QLSamplerSlider resonance ("filterone_resonance");
    EXPECT_EQ (resonance.getParameterRow().flags >> 29, 2);
    EXPECT_EQ (resonance.getTextFromValue (0.5), "8.0 %");
}

TEST (QLSamplerSlider, RightClickGoesToItsHandlerOnlyAndDoubleClickReturnsToTheDefault)
{
    QLSamplerSlider knob ("layer_pitchlag");
    knob.setBounds (0, 0, 40, 40);
    knob.setValue (0.2, juce::dontSendNotification);
    // Read back rather than assumed to be 0.2, because the knob snaps to steps of a float 1/300.
    const double before = knob.getValue();

    // Without a handler a right-click changes nothing and starts no drag.
    knob.mouseDown (mouseAt (knob, { 30, 30 }, qlsamplertest::rightButton()));
    knob.mouseDrag (mouseAt (knob, { 30, 0 }, qlsamplertest::rightButton(), { 30, 30 }));
    EXPECT_EQ (knob.getValue(), before);
    EXPECT_FALSE (knob.isMouseButtonDown());

    int calls = 0;
    knob.rightClickHandler = [&] (const juce::MouseEvent& e) { ++calls; EXPECT_TRUE (e.mods.isRightButtonDown()); };
    knob.mouseDown (mouseAt (knob, { 30, 30 }, qlsamplertest::rightButton()));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (knob.getValue(), before);

    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    // The row's default is 1000 ms, and the double-click value is its normalised position.
    EXPECT_NEAR (knob.getDoubleClickReturnValue(), samplerParameterToNormalised ("layer_pitchlag", 1000.0f), 1e-6);
    knob.mouseDoubleClick (mouseAt (knob, { 20, 20 }, qlsamplertest::leftButton()));
    // The tolerance leaves room for the snapping to the step grid.
    EXPECT_NEAR (knob.getValue(), knob.getNormalisedDefault(), 1e-3);

    knob.setParameterValue (0.5f, juce::dontSendNotification);
    EXPECT_NEAR (knob.getValue(), 0.5, 1e-3);
}

TEST (QLSamplerSlider, AnUnknownIdGivesAKnobWithAnEmptyRow)
{
    QLSamplerSlider knob ("no_such_parameter");
    // An empty id in the row is how a caller can tell that the lookup found nothing.
    EXPECT_TRUE (knob.getParameterRow().id.empty());
    EXPECT_EQ (knob.getInterval(), 0.0);
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_FALSE (knob.hasCentredArc());
    knob.getTextFromValue (0.5);   // no crash
}

TEST (QLSamplerSlider, ReportsItsDefaultOnceAfterConstruction)
{
    // Declared before the knob, so it outlives it. It is added after the constructor has returned
    // and still hears the default, which shows that the notification is posted and not sent from
    // the constructor.
    struct Counter : juce::Slider::Listener
    {
        int changes = 0;
        void sliderValueChanged (juce::Slider*) override  { ++changes; }
    } counter;
    QLSamplerSlider knob ("masterfade_vol");
    knob.addListener (&counter);
    ASSERT_TRUE (qltest::waitUntil ([&] { return counter.changes == 1; }));
    knob.removeListener (&counter);
}
}
