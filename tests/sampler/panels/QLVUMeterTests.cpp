#include "../SamplerWidgetTestSupport.h"

#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/ballistics/QLVUMeter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
uint32_t bitsOf (float f)
{
    uint32_t u;
    std::memcpy (&u, &f, 4);
    return u;
}

TEST (VUMeterBallistics, FalloffsDecayAndTheReversedMeter)
{
    VUMeterBallistics meter;
    EXPECT_EQ (bitsOf (meter.falloff), 0x3f7fbe77u);
    EXPECT_EQ (bitsOf (meter.clipFalloff), 0x3f7fbe77u);
    EXPECT_EQ (meter.level, 0.0f);
    EXPECT_FALSE (meter.reversed);

    struct Case { double time, rate; float expected; };
    for (const auto& c : { Case { 0.0, 44100.0, 0.9998260f }, Case { -1.0, 44100.0, 0.9998260f }, Case { 1.0, 48000.0, 0.9999520f } })
    {
        meter.clipFalloff = 0.999f;
        meter.setFalloff (c.time, c.rate);
        EXPECT_NEAR (meter.falloff, c.expected, 2.0e-7) << c.time << " s at " << c.rate;
        EXPECT_EQ (meter.clipFalloff, 0.5f);
    }
    EXPECT_EQ (meter.falloff, (float) std::pow (0.1, 1.0 / 48000.0));

    // decay (0) only flushes: tiny levels and denormals become 0.
    meter.level = 1.0e-9f;
    meter.clip = 1.0e-40f;
    meter.decay (0);
    EXPECT_EQ (meter.level, 0.0f);
    EXPECT_EQ (meter.clip, 0.0f);
    meter.level = 0.5f;
    meter.clip = 1.0f;
    meter.decay (0);
    EXPECT_EQ (meter.level, 0.5f);
    meter.decay (48000);   // one fall-off time: 20 dB down
    EXPECT_NEAR (meter.level, 0.05f, 1.0e-4);
    EXPECT_EQ (meter.clip, 0.0f);

    meter.setReversed (true);
    EXPECT_EQ (meter.level, 1.0f);
    EXPECT_EQ (meter.clip, 0.0f);
    meter.decay (64);
    EXPECT_GT (meter.level, 1.0f) << "a reduction meter climbs back past its rest";
}

/** How many of the meter's LEDs show lit (bright blue) across the middle row. */
int litLeds (const juce::Image& image, int length)
{
    int lit = 0;
    for (int p = 3; p <= length + 1; p += 3)
        lit += image.getPixelAt (p - 2, image.getHeight() / 2).getBlue() > 200 ? 1 : 0;
    return lit;
}

TEST (QLVUMeterComponent, AReductionMeterCoversWhatItsLevelLeavesAndClampsBadLevels)
{
    QLVUMeterComponent meter;
    meter.setMode (QLVUMeterComponent::monochromeReversed);
    meter.setSize (100, 10);   // n = 98, L = 96: 32 LEDs, the last at x 94
    EXPECT_EQ (meter.getLevel(), 1.0f);

    struct Case { float level; int lit; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1.0 covers (1, 96), 0.5 covers (1, 71): the LEDs from x 73 stay lit; 0 covers nothing.
    for (const auto& c : { Case { 1.0f, 0 }, Case { 0.5f, 8 }, Case { 0.0f, 32 }, Case { 3.0f, 0 }, Case { -0.5f, 32 }, Case { nan, 32 } })
    {
        meter.setLevel (c.level);
        EXPECT_EQ (litLeds (qlsamplertest::snapshot (meter, "meter-reversed"), 96), c.lit) << c.level;
    }

    QLVUMeterComponent thin;
    thin.setSize (100, 1);
    const auto nothing = qlsamplertest::snapshot (thin, "meter-thin");
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ (nothing.getPixelAt (x, 0).getAlpha(), 0);
}

TEST (QLVUMeterComponent, AStandardMeterLightsFromTheStartAndShowsItsColours)
{
    QLVUMeterComponent meter;
    meter.setSize (100, 10);
    meter.setLevel (0.5f);   // scale 0.74: lit up to x 72
    const auto image = qlsamplertest::snapshot (meter, "meter-standard");
    const auto first = image.getPixelAt (1, 5), lastLit = image.getPixelAt (70, 5), unlit = image.getPixelAt (94, 5);
    EXPECT_GT (first.getBlue(), 200) << "blue at the start";
    EXPECT_GT (lastLit.getRed(), 150);
    EXPECT_LT (unlit.getRed() + unlit.getGreen() + unlit.getBlue(), 150) << "covered";
    EXPECT_EQ (image.getPixelAt (98, 5).getAlpha(), 0) << "nothing beyond n";

    meter.setLevel (3.0f);
    const auto full = qlsamplertest::snapshot (meter, "meter-full");
    EXPECT_GT (full.getPixelAt (94, 5).getRed(), 200) << "red at the end";
    EXPECT_LT (full.getPixelAt (94, 5).getBlue(), 60);

    QLVUMeterComponent vertical;
    vertical.setVertical (true);
    vertical.setSize (10, 100);
    vertical.setLevel (0.5f);
    const auto up = qlsamplertest::snapshot (vertical, "meter-vertical");
    EXPECT_GT (up.getPixelAt (5, 98).getBlue(), 200) << "lit from the bottom";
    const auto top = up.getPixelAt (5, 5);
    EXPECT_LT (top.getRed() + top.getGreen() + top.getBlue(), 150);
}

TEST (QLVUMeterComponent, ModesRepaintsAndImageRebuilds)
{
    QLVUMeterComponent meter;
    meter.setSize (100, 10);
    meter.setFalloff (2.5f);
    meter.setMode (QLVUMeterComponent::monochromeReversed);
    EXPECT_EQ (meter.getFallRate(), 0.0f);
    EXPECT_EQ (meter.getLevel(), 1.0f);
    meter.setFalloff (2.5f);
    meter.setMode (QLVUMeterComponent::monochromeReversed);
    EXPECT_EQ (meter.getFallRate(), 2.5f) << "the same mode keeps the fall-off";

    // Without hold or fall the same level repaints once.
    QLVUMeterComponent plain;
    plain.setSize (100, 10);
    plain.setLevel (0.5f);
    const int afterFirst = plain.getNumRepaints();
    plain.setLevel (0.5f);
    EXPECT_EQ (plain.getNumRepaints(), afterFirst);
    plain.setLevel (std::numeric_limits<float>::quiet_NaN());
    plain.setLevel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (plain.getNumRepaints(), afterFirst + 2) << "a NaN always counts as a change";

    // Holding a new peak: the same level repaints again.
    QLVUMeterComponent held;
    held.setSize (100, 10);
    held.setHold (1.5f);
    held.setLevel (0.2f);
    qlsamplertest::snapshot (held, "meter-held");
    held.setLevel (0.8f);
    qlsamplertest::snapshot (held, "meter-held");
    ASSERT_TRUE (held.isHolding());
    const int beforeSame = held.getNumRepaints();
    held.setLevel (0.8f);
    EXPECT_EQ (held.getNumRepaints(), beforeSame + 1);

    // Falling: the first paint starts the fall at the level, and the meter keeps repainting.
    QLVUMeterComponent falling;
    falling.setSize (100, 10);
    falling.setFalloff (2.5f);
    falling.setLevel (0.5f);
    qlsamplertest::snapshot (falling, "meter-falling");
    EXPECT_TRUE (falling.isFalling());
    const int beforeFall = falling.getNumRepaints();
    falling.setLevel (0.5f);
    EXPECT_EQ (falling.getNumRepaints(), beforeFall + 1);
    falling.clear();
    EXPECT_EQ (falling.getLevel(), 0.0f);

    // The LED pictures are made once per size and orientation.
    QLVUMeterComponent cached;
    cached.setSize (100, 10);
    qlsamplertest::snapshot (cached, "meter-cached");
    cached.setLevel (0.3f);
    cached.setMode (1);
    qlsamplertest::snapshot (cached, "meter-cached");
    EXPECT_EQ (cached.getNumImageBuilds(), 1);
    cached.setSize (120, 10);
    qlsamplertest::snapshot (cached, "meter-cached");
    EXPECT_EQ (cached.getNumImageBuilds(), 2);
    cached.setVertical (true);
    qlsamplertest::snapshot (cached, "meter-cached");
    EXPECT_EQ (cached.getNumImageBuilds(), 3);
}
}
