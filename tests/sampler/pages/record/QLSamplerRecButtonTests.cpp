/*
 * Checks which icon and colour the record button paints in its four states, and how a parameter
 * value becomes text. The button finds its shapes in the shared QLCustomization under two names,
 * so the test adds both paths before building the button and empties them at the end. The text
 * tests fill a SamplerParameterInfo by hand and compare the finished string.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/pages/record/QLSamplerRecButton.h"

namespace
{
TEST (QLSamplerRecButton, EachLookHasItsIconAndColoursAndPaintsInTheColourOfItsState)
{
    auto customization = QLCustomization::getInstance();
    juce::Path dot, square;
    dot.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    square.addRectangle (0.0f, 0.0f, 50.0f, 50.0f);
    customization->addPath ("samplerrec", dot);
    customization->addPath ("samplerrecstems", square);

    QLSamplerRecButton button;
    button.setSize (25, 25);
    EXPECT_FALSE (button.isStemsMode());
    EXPECT_EQ (button.getCurrentIcon().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 25.0f, 25.0f));   // scaled into 25 x 25

    struct Look { bool stems, on; juce::uint32 colour; const char* shot; };
    const Look looks[] = { { false, false, 0xff757575, "recbutton-plain-off" }, { false, true, 0xffff3e09, "recbutton-plain-on" },
                           { true, false, 0xffc3c36f, "recbutton-stems-off" }, { true, true, 0xffba3916, "recbutton-stems-on" } };
    for (const auto& look : looks)
    {
        button.setStemsMode (look.stems);
        button.setToggleState (look.on, juce::dontSendNotification);
        // Compares addresses, so the current icon has to be the very object kept for that mode and
        // not an equal copy.
        EXPECT_EQ (&button.getCurrentIcon(), &button.getIcon (look.stems));
        const auto drawn = qlsamplertest::snapshot (button, look.shot);
        EXPECT_EQ (drawn.getPixelAt (12, 12), juce::Colour (look.colour)) << look.shot;
        // The plain icon is round, the stems icon square: only the square fills the corner.
        EXPECT_EQ (drawn.getPixelAt (1, 1).getAlpha() > 0, look.stems) << look.shot;
    }
    // The customization outlives this test, and QLSamplerRecButtonSetUp expects to find no
    // "samplerrec" path.
    customization->addPath ("samplerrec", {});
    customization->addPath ("samplerrecstems", {});
}

TEST (SamplerParameterValueText, TypesSixAndTenAndThePrecisionBitsOfOtherRows)
{
    struct Case { int type; juce::uint32 precisionBits; const char* unit; float v; const char* text; };
    // Type 6 reads the value as a gain: 0.5 gives -6.0 dB, while 0.0005, about -66 dB, already
    // counts as -inf. In the type 0 rows, bits 1 to 4 ask for 0 to 3 decimals and bits 0 leave the
    // number as it is. The space before the unit stays even when the unit is empty.
    const Case cases[] = {
        { 6, 0, "", 0.5f, "-6.0 dB" },
        { 6, 0, "", 0.0005f, "-inf dB" },
        { 0, 2, "Hz", 1234.5678f, "1234.6 Hz" },
        { 0, 0, "", 0.25f, "0.25 " },
        { 0, 1, "ms", 12.6f, "13 ms" },
        { 0, 3, "", 0.5f, "0.50 " },
        { 0, 4, "s", 0.12345f, "0.123 s" },
    };
    for (const auto& c : cases)
    {
        SamplerParameterInfo row;
        row.id = "test";
        row.mappingType = c.type;
        // The precision sits in the top three bits. The value 4 reaches the sign bit, so the shift
        // is done unsigned and cast afterwards.
        row.flags = (int32_t) (c.precisionBits << 29);
        row.unit = c.unit;
        EXPECT_EQ (samplerParameterValueText (row, c.v), juce::String (c.text)) << c.text;
    }

    SamplerParameterInfo fader;
    fader.mappingType = 10;
    for (float v : { 0.0f, 0.3f, 0.9f })
    {
        const float gain = samplerGainCurve (v);
        // The test for zero comes first and keeps log10 away from it. The floor of -100 lies below
        // the -90 limit, so it never alters a printed number.
        const auto expected = gain <= 0.0f || 20.0 * std::log10 (gain) <= -90.0 ? juce::String ("-INF dB")
                                                                                  : juce::Decibels::toString (juce::Decibels::gainToDecibels (gain, -100.0f), 2);
        EXPECT_EQ (samplerParameterValueText (fader, v), expected) << v;
    }
}
}
