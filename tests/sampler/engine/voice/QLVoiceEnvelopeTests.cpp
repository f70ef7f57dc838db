/*
 * Steps a voice envelope sample by sample and checks its stage, count, increment and level. start
 * enters the first stage that has a length, step counts the stage down and moves on, and
 * releaseNote leaves from whatever level has been reached. The delay stage is set up by writing
 * the stage and count directly, without start.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/voice/QLVoiceEnvelope.h"

#include <cmath>

namespace
{
QLVoiceEnvelope envelope (float attack, float hold, float decay, float sustain, float release, float rate, bool exponential = false)
{
    // Times are in seconds and sustain is in percent, so a sustain of 50 is a level of 0.5.
    QLVoiceEnvelope e;
    e.attack = attack;
    e.hold = hold;
    e.decay = decay;
    e.sustain = sustain;
    e.release = release;
    e.sampleRate = rate;
    e.exponential = exponential;
    return e;
}

/** Steps until the stage changes or the limit is reached; returns the samples taken. */
int runStage (QLVoiceEnvelope& e, int limit = 10000000)
{
    const int stage = e.stage;
    int n = 0;
    // The step that leaves the stage is counted as well, so a count of 480 takes 481 steps. The
    // limit ends the loop for a stage such as sustain, which does not run out by itself.
    while (e.stage == stage && n < limit)
    {
        e.step();
        ++n;
    }
    return n;
}
}

TEST (QLVoiceEnvelope, AttackRisesLinearlyToFullLevel)
{
    auto e = envelope (0.01f, 0.0f, 0.5f, 50.0f, 0.1f, 48000.0f);
    e.start();
    EXPECT_EQ (e.stage, QLVoiceEnvelope::attackStage);
    EXPECT_EQ (e.count, 480);
    EXPECT_FLOAT_EQ (e.increment, 1.0f / 480.0f);
    EXPECT_EQ (e.level, 0.0f);
    for (int i = 0; i < 480; ++i)
        e.step();
    EXPECT_NEAR (e.level, 1.0f, 1.0e-4f);
}

TEST (QLVoiceEnvelope, ZeroTimesSkipTheirStages)
{
    auto straight = envelope (0.0f, 0.0f, 0.5f, 50.0f, 0.1f, 48000.0f);
    straight.start();
    EXPECT_EQ (straight.stage, QLVoiceEnvelope::decayStage);
    EXPECT_EQ (straight.level, 1.0f);

    auto held = envelope (0.0f, 0.0f, 0.0f, 50.0f, 0.1f, 48000.0f);
    held.start();
    EXPECT_EQ (held.stage, QLVoiceEnvelope::sustainStage);
    EXPECT_EQ (held.level, 0.5f);
    for (int i = 0; i < 100000; ++i)
        held.step();
    EXPECT_EQ (held.stage, QLVoiceEnvelope::sustainStage);
    EXPECT_EQ (held.level, 0.5f);

    auto hold = envelope (0.0f, 0.01f, 0.0f, 50.0f, 0.1f, 48000.0f);
    hold.start();
    EXPECT_EQ (hold.stage, QLVoiceEnvelope::holdStage);
    EXPECT_EQ (runStage (hold), 481);
    EXPECT_EQ (hold.stage, QLVoiceEnvelope::sustainStage);
}

TEST (QLVoiceEnvelope, LinearSustainZeroEndsTheNoteWithoutANoteOff)
{
    for (float release : { 0.0f, 0.05f })
    {
        auto e = envelope (0.0f, 0.0f, 0.1f, 0.0f, release, 48000.0f);
        e.start();
        ASSERT_EQ (e.stage, QLVoiceEnvelope::decayStage);
        EXPECT_EQ (runStage (e), 4801);
        EXPECT_EQ (e.stage, QLVoiceEnvelope::releaseStage);
        EXPECT_NEAR (e.level, 0.0f, 1.0e-3f);
        // A release time of 0 still lasts 10 ms, which is 480 samples at 48 kHz; 0.05 s gives
        // 2400.
        const int releaseSamples = release > 0.0f ? 2400 : 480;
        EXPECT_EQ (e.count, releaseSamples);
        runStage (e);
        EXPECT_TRUE (e.isFinished());
    }
}

TEST (QLVoiceEnvelope, ExponentialDecayReachesSustainAfterItsComputedCount)
{
    auto e = envelope (0.0f, 0.0f, 1.0f, 10.0f, 0.1f, 48000.0f, true);
    e.start();
    EXPECT_TRUE (e.exponentialStep);
    // At -9.226/48000 per sample the level would fall to about 0.0001 in the full second. It meets
    // 0.1 after 11979.6 samples, cut to 11979, about a quarter of that time.
    EXPECT_EQ (e.count, (int) (std::log (0.1) / (-9.226 / 48000.0)));
    EXPECT_EQ (e.count, 11979);
    runStage (e);
    EXPECT_EQ (e.stage, QLVoiceEnvelope::sustainStage);
    // The cut count alone would leave the level slightly off, so the envelope has to end the decay
    // on the sustain value itself.
    EXPECT_FLOAT_EQ (e.level, 0.1f);
}

TEST (QLVoiceEnvelope, ReleaseStartsFromTheCurrentLevel)
{
    auto zero = envelope (0.0f, 0.0f, 0.0f, 50.0f, 0.0f, 44100.0f);
    zero.start();
    zero.releaseNote();
    EXPECT_EQ (zero.count, 441);

    auto e = envelope (0.01f, 0.0f, 0.5f, 50.0f, 0.1f, 48000.0f);
    e.start();
    for (int i = 0; i < 144; ++i)
        e.step();
    // 144 of the 480 attack steps give 0.3. The release spreads that level, not 1.0, over its 4800
    // samples.
    ASSERT_NEAR (e.level, 0.3f, 1.0e-5f);
    e.releaseNote();
    EXPECT_EQ (e.stage, QLVoiceEnvelope::releaseStage);
    EXPECT_EQ (e.count, 4800);
    EXPECT_NEAR (e.increment, -0.3f / 4800.0f, 1.0e-8f);
    runStage (e);
    EXPECT_TRUE (e.isFinished());
    EXPECT_NEAR (e.level, 0.0f, 1.0e-4f);

    auto exp = envelope (0.0f, 0.0f, 0.0f, 50.0f, 0.1f, 48000.0f, true);
    exp.start();
    exp.releaseNote();
    // In exponential mode the increment is a factor for each sample, not an amount to add.
    EXPECT_FLOAT_EQ (exp.increment, std::exp (-9.226f / 4800.0f));
}

TEST (QLVoiceEnvelope, DelayStageStartsTheAttackWhenItRunsOut)
{
    auto e = envelope (0.01f, 0.0f, 0.0f, 100.0f, 0.1f, 48000.0f);
    e.stage = QLVoiceEnvelope::delayStage;
    e.count = 10;
    e.startLevel = 50.0f;
    EXPECT_EQ (runStage (e), 11);
    EXPECT_EQ (e.stage, QLVoiceEnvelope::attackStage);
    // startLevel is in percent as well: 50 makes the attack begin at 0.5 instead of 0.
    EXPECT_FLOAT_EQ (e.level, 0.5f);
}
