/*
 * Drives float animations by chosen amounts of time, so that values, callbacks and completion can
 * be checked exactly; one test leaves the stepping to the real timer. An animation is either
 * advanced by the test that owns it or handed to the shared juggler of its target type, which then
 * steps and deletes it. The juggler lives as long as somebody holds its handle, so a test that
 * uses one keeps the handle for as long as its animations must run.
 */
#include "QLTestSupport.h"

#include "waveform/animation/QLAnimatable.h"
#include "waveform/animation/QLYogaAnimator.h"

#include <limits>

namespace
{
    // A target with one float property, reachable by weak reference like every animated type.
    struct AnimTarget
    {
        float value = 0.0f;
        JUCE_DECLARE_WEAK_REFERENCEABLE (AnimTarget)
    };

    // The caller owns the returned pointer: it goes either into a unique_ptr or to the juggler,
    // never to both, or it would be deleted twice. The property's start is read through the
    // getter, so a test sets t.value before the first step.
    QLAnimatable<AnimTarget>* animMakeAnimation (AnimTarget& t, double seconds, float end)
    {
        auto* a = new QLAnimatable<AnimTarget> (&t, seconds, QLEasing::linear);
        a->addProperty ([&t] (float v) { t.value = v; }, [&t] { return t.value; }, end);
        return a;
    }
}

TEST (QLAnimatable, EasingCurvesFollowTheirFormulas)
{
    struct Case { double (*curve) (double); double x, expected; };
    // The in-out curve is 4x^3 in its first half, so 0.25 gives 0.0625, and the mirror of that in
    // its second, so 0.75 gives 1 - 0.0625 = 0.9375. The last row is 0.5^8.
    const Case cases[] = {
        { QLEasing::linear, 0.3, 0.3 },
        { QLEasing::cubicIn, 0.5, 0.125 },
        { QLEasing::cubicOut, 0.5, 0.875 },
        { QLEasing::cubicInOut, 0.25, 0.0625 },
        { QLEasing::cubicInOut, 0.75, 0.9375 },
        { QLEasing::cubicInOut, 1.0, 1.0 },
        { QLEasing::power8In, 0.5, 1.0 / 256.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.curve (c.x), c.expected, 1e-12) << c.x;
}

TEST (QLAnimatable, PlayOnceEndsOnTheEndValueAndRunsOnFrameOnceMoreBeforeOnComplete)
{
    auto juggler = QLAnimatableJuggler<AnimTarget>::getInstance();
    AnimTarget t;
    t.value = 2.0f;
    juce::StringArray calls;
    auto* a = animMakeAnimation (t, 1.0, 12.0f);
    a->onFrame = [&] { calls.add ("frame " + juce::String (t.value)); };
    a->onComplete = [&] { calls.add ("complete"); };
    juggler->add (a);

    // Half of the way from 2 to 12 is 2 + 0.5 * 10 = 7.
    juggler->step (0.5);
    EXPECT_FLOAT_EQ (t.value, 7.0f);
    EXPECT_EQ (juggler->getNumRunning(), 1);

    juggler->step (5.0);   // far past the end: stops exactly on the end value
    EXPECT_FLOAT_EQ (t.value, 12.0f);
    EXPECT_EQ (calls.joinIntoString ("|"), "frame 7|frame 12|frame 12|complete");
    EXPECT_EQ (juggler->getNumRunning(), 0);
    EXPECT_FALSE (juggler->isRunning());
}

TEST (QLAnimatable, AlternateCarriesTheLeftoverIntoTheReturnCycleWithinOneTick)
{
    AnimTarget t;
    std::unique_ptr<QLAnimatable<AnimTarget>> a (animMakeAnimation (t, 1.0, 10.0f));
    a->loopMode = QLAnimatable<AnimTarget>::alternate;

    a->advance (1.5);   // to 10 at the end of the first cycle, then half way back
    EXPECT_FLOAT_EQ (t.value, 5.0f);
    EXPECT_EQ (a->cycle, 1);
    // The return cycle stood half way, so another 0.5 s brings it exactly to the start value.
    a->advance (0.5);
    EXPECT_FLOAT_EQ (t.value, 0.0f);
    EXPECT_FALSE (a->isComplete());   // alternating never completes by itself
}

TEST (QLAnimatable, RepeatWithNoRepeatsLeftCompletesWhenTheSecondCycleBegins)
{
    auto juggler = QLAnimatableJuggler<AnimTarget>::getInstance();
    AnimTarget t;
    bool completed = false;
    auto* a = animMakeAnimation (t, 1.0, 10.0f);
    a->loopMode = QLAnimatable<AnimTarget>::repeat;
    a->onComplete = [&] { completed = true; };
    juggler->add (a);

    juggler->step (1.0);   // the first cycle ends exactly: the value goes back to its start
    EXPECT_FLOAT_EQ (t.value, 0.0f);
    EXPECT_FALSE (completed);

    // This step still writes its value, a quarter of 10, before the animation completes and leaves
    // the juggler.
    juggler->step (0.25);  // the second cycle has begun
    EXPECT_TRUE (completed);
    EXPECT_FLOAT_EQ (t.value, 2.5f);
    EXPECT_EQ (juggler->getNumRunning(), 0);
}

TEST (QLAnimatable, AStartValueOfNaNAnimatesFromZeroAndAShortDurationIsRaised)
{
    AnimTarget t;
    t.value = std::numeric_limits<float>::quiet_NaN();
    std::unique_ptr<QLAnimatable<AnimTarget>> a (animMakeAnimation (t, 2.0, 10.0f));
    // Half of the 2 s from a start of 0 gives 5. A NaN kept as the start would make each
    // interpolated value NaN as well.
    a->advance (1.0);
    EXPECT_FLOAT_EQ (t.value, 5.0f);

    QLAnimatable<AnimTarget> zero (&t, 0.0, QLEasing::linear);
    EXPECT_DOUBLE_EQ (zero.duration, 0.0001);
}

TEST (QLAnimatable, APropertyOfADeletedTargetReadsZeroAndIgnoresWrites)
{
    float written = -1.0f;
    auto t = std::make_unique<AnimTarget>();
    // The getter returns a constant and touches no target, so a reading of 0 after the reset can
    // come only from the property's own check of its weak reference.
    QLTweenedPropertyImpl<float, AnimTarget> property (t.get(), [&] (float v) { written = v; }, [] { return 7.0f; }, 1.0f);
    EXPECT_FLOAT_EQ (property.getValue(), 7.0f);

    t.reset();
    EXPECT_FLOAT_EQ (property.getValue(), 0.0f);
    // `written` still holds its initial -1, which shows that the setter was not called at all, not
    // even with 0.
    property.setValue (3.0f);
    EXPECT_FLOAT_EQ (written, -1.0f);
}

TEST (QLAnimatable, PlainFloatAnimationsNeedNoTarget)
{
    float value = 1.0f;
    QLAnimatable<float> a (nullptr, 1.0, QLEasing::cubicIn);
    a.addProperty ([&] (float v) { value = v; }, [&] { return value; }, 9.0f);
    a.advance (0.5);
    EXPECT_FLOAT_EQ (value, 2.0f);   // 1 + 0.125 * 8
}

TEST (QLAnimatableJuggler, RemoveAllDeletesRunningAnimationsWithoutTheirCallbacks)
{
    auto juggler = QLAnimatableJuggler<AnimTarget>::getInstance();
    AnimTarget t;
    bool completed = false;
    // A minute is far longer than the test runs, so the animation cannot reach its end and
    // complete before it is removed.
    auto* a = animMakeAnimation (t, 60.0, 10.0f);
    a->onComplete = [&] { completed = true; };
    juggler->add (a);
    juggler->restart();
    EXPECT_TRUE (juggler->isRunning());

    juggler->removeAll();
    EXPECT_EQ (juggler->getNumRunning(), 0);
    EXPECT_FALSE (juggler->isRunning());
    EXPECT_FALSE (completed);
}

TEST (QLAnimatableJuggler, RemovingOneTargetsAnimationsLeavesTheOthersRunning)
{
    auto juggler = QLAnimatableJuggler<AnimTarget>::getInstance();
    AnimTarget gone, kept;
    int callbacks = 0;
    for (auto* a : { animMakeAnimation (gone, 60.0, 10.0f), animMakeAnimation (gone, 60.0, 5.0f) })
    {
        a->onComplete = [&] { ++callbacks; };
        a->onFrame = [&] { ++callbacks; };
        a->finished.connect ([&] { ++callbacks; });
        juggler->add (a);
    }
    juggler->add (animMakeAnimation (kept, 60.0, 10.0f));
    juggler->restart();

    // The return value counts the removed animations. Unlike removeAll, this way of removing emits
    // no finished signal, which the untouched counter shows.
    EXPECT_EQ (juggler->removeAnimationsOf (&gone), 2);
    EXPECT_EQ (callbacks, 0);
    EXPECT_EQ (juggler->getNumRunning(), 1);
    EXPECT_TRUE (juggler->isRunning());
    // A target with nothing left and a null target both match no animation, so the one for `kept`
    // stays.
    EXPECT_EQ (juggler->removeAnimationsOf (&gone), 0);
    EXPECT_EQ (juggler->removeAnimationsOf (nullptr), 0);

    bool allFinished = false;
    juggler->allFinished.connect ([&] { allFinished = true; });
    // Taking away the last animation empties the list, and that alone emits allFinished and stops
    // the timer.
    EXPECT_EQ (juggler->removeAnimationsOf (&kept), 1);
    EXPECT_TRUE (allFinished);
    EXPECT_FALSE (juggler->isRunning());
}

TEST (QLAnimatableJuggler, OneDriverPerTypeLivesWhileReferencedAndTakesItsAnimationsAlong)
{
    struct Tracked : QLAnimatable<float>
    {
        // The flag is held by reference because it must outlive the object: the destructor writes
        // to it, and the test reads it afterwards.
        Tracked (bool& flag) : QLAnimatable<float> (nullptr, 10.0, QLEasing::linear), deleted (flag) {}
        ~Tracked() override { deleted = true; }
        bool& deleted;
    };

    bool deleted = false;
    {
        auto held = QLAnimatableJuggler<float>::getInstance();
        EXPECT_EQ (held.get(), QLAnimatableJuggler<float>::getInstance().get());
        held->add (new Tracked (deleted));
        EXPECT_FALSE (deleted);
    }
    // `held` was the last reference, so the juggler went at the end of the block and deleted the
    // animation it owned. The next getInstance starts with an empty one.
    EXPECT_TRUE (deleted);
    EXPECT_EQ (QLAnimatableJuggler<float>::getInstance()->getNumRunning(), 0);
}

TEST (QLAnimatableJuggler, TheTimerAdvancesByMeasuredTime)
{
    auto juggler = QLAnimatableJuggler<AnimTarget>::getInstance();
    AnimTarget t;
    bool completed = false;
    auto* a = animMakeAnimation (t, 0.05, 1.0f);
    a->onComplete = [&] { completed = true; };
    juggler->add (a);
    juggler->restart();

    // Nothing calls step here: the timer that restart started must find by itself that 0.05 s have
    // passed.
    EXPECT_TRUE (qltest::waitUntil ([&] { return completed; }));
    EXPECT_FLOAT_EQ (t.value, 1.0f);
}

TEST (QLYogaAnimator, AnimatesANodeHeightAndReLaysOutOnEveryStep)
{
    auto juggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();
    std::unique_ptr<QLFlexNode> node (QLFlexNode::create());
    node->setHeight (50.0f);
    int updates = 0;
    // Declared after the node, so the animator, which was given the node's plain pointer, is
    // destroyed first.
    QLYogaAnimator animator (node.get(), [&] { ++updates; });

    juggler->add (animator.makeHeightAnimation (150.0f, 1.0));
    juggler->step (0.5);
    EXPECT_FLOAT_EQ (node->getHeight(), 100.0f);
    juggler->step (0.5);
    EXPECT_FLOAT_EQ (node->getHeight(), 150.0f);
    // One update per step: the second step also completes the animation, yet it lays out just
    // once.
    EXPECT_EQ (updates, 2);
    EXPECT_EQ (juggler->getNumRunning(), 0);
}
