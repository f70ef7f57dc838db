/*
 * Tests float animations by advancing them with fixed time steps, so no real clock is involved. An
 * animation reads its start value through one function and writes each new value through another;
 * here both work on an AnimatedLevel, which also counts the frames. Two tests advance an animation
 * directly, and the last one lets the shared juggler do it.
 */
#include "../SamplerTestSupport.h"

#include "waveform/animation/QLAnimatable.h"

#include <cmath>

namespace
{
/** A value that the animation reads and writes through its two functions. */
struct AnimatedLevel
{
    float value = 0.0f;
    int updates = 0;
};

// The caller receives ownership. The functions keep a reference to the level, so it has to outlive
// the animation.
QLAnimatable<float>* fade (AnimatedLevel& level, double duration, float target)
{
    auto* a = new QLAnimatable<float> (nullptr, duration, [] (double x) { return x * x * x; });
    a->addProperty ([&level] (float v) { level.value = v; }, [&level] { return level.value; }, target);
    a->onFrame = [&level] { ++level.updates; };
    return a;
}
}

TEST (FloatAnimation, CubicFadeReadsOneEighthHalfway)
{
    AnimatedLevel level;
    std::unique_ptr<QLAnimatable<float>> a (fade (level, 0.2, 1.0f));
    double startStep = -1.0;
    a->onStart = [&startStep] (double dt) { startStep = dt; };
    a->advance (0.1);
    EXPECT_DOUBLE_EQ (startStep, 0.1);
    // 0.1 of 0.2 seconds is x = 0.5, and the cubic curve gives 0.5 * 0.5 * 0.5 = 0.125.
    EXPECT_NEAR (level.value, 0.125f, 1.0e-6f);
    EXPECT_EQ (level.updates, 1);
    a->advance (0.1);
    EXPECT_EQ (level.value, 1.0f);
    EXPECT_TRUE (a->isComplete());
}

TEST (FloatAnimation, ZeroDurationBecomesATenthOfAMillisecondAndNanStartsFromZero)
{
    AnimatedLevel level;
    level.value = std::nanf ("");
    std::unique_ptr<QLAnimatable<float>> a (fade (level, 0.0, 0.5f));
    EXPECT_DOUBLE_EQ (a->duration, 0.0001);
    a->advance (0.00005);
    // Half of the 0.0001 seconds gives 0.125 of the way from 0 to 0.5, that is 0.0625; a NaN start
    // value would otherwise spoil every later one.
    EXPECT_NEAR (level.value, 0.5f * 0.125f, 1.0e-6f);
    a->advance (1.0);
    EXPECT_TRUE (a->isComplete());
    EXPECT_EQ (level.value, 0.5f);
}

TEST (FloatAnimation, JugglerFinishesWithOneLastUpdateThenStops)
{
    auto juggler = QLAnimatableJuggler<float>::getInstance();
    AnimatedLevel level;
    auto* a = fade (level, 0.2, 1.0f);
    bool finishedAfterUpdate = false, finishedSignal = false;
    // The single step of 0.5 seconds exceeds the duration, yet the frame callback has run twice by
    // the time completion is told.
    a->onComplete = [&] { finishedAfterUpdate = level.updates == 2; };
    a->finished.connect ([&] { finishedSignal = true; });
    juggler->add (a);
    EXPECT_FALSE (juggler->isRunning());
    juggler->step (0.5);
    EXPECT_TRUE (finishedAfterUpdate);
    EXPECT_TRUE (finishedSignal);
    EXPECT_EQ (juggler->getNumRunning(), 0);
    EXPECT_FALSE (juggler->isRunning());
    EXPECT_EQ (level.value, 1.0f);
}
