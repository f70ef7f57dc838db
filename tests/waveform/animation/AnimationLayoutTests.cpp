#include "QLTestSupport.h"

#include "waveform/animation/QLAnimatable.h"
#include "waveform/animation/QLYogaAnimator.h"

#include <cmath>

// The animation templates as the flexbox layouts use them: every animation here runs on a
// QLYogaAnimator over a real layout node, through the one shared juggler of that type.

namespace
{
    using YogaAnimation = QLAnimatable<QLYogaAnimator>;
    using YogaJuggler = QLAnimatableJuggler<QLYogaAnimator>;

    /** A layout node with its animator; frames records the node's height after every frame. */
    struct LayoutNodeFixture
    {
        LayoutNodeFixture()
            : node (QLFlexNode::create()),
              animator (std::make_unique<QLYogaAnimator> (node.get(), [this] { ++updates; }))
        {
            node->setHeight (0.0f);
        }

        YogaAnimation* make (float end, double seconds, int mode = 0, int repeats = 0,
                             boost::function<double (double)> easing = QLEasing::linear)
        {
            auto* a = animator->makeHeightAnimation (end, seconds, std::move (easing));
            a->loopMode = mode;
            a->repeatsLeft = repeats;
            a->onFrame = [this] { frames.add (node->getHeight()); };
            return a;
        }

        float height() const  { return node->getHeight(); }

        std::unique_ptr<QLFlexNode> node;
        std::unique_ptr<QLYogaAnimator> animator;
        juce::Array<float> frames;
        int updates = 0;
    };

    juce::String layoutFramesText (const juce::Array<float>& frames)
    {
        juce::StringArray parts;
        for (float f : frames)
            parts.add (juce::String (f, 2));
        return parts.joinIntoString (" ");
    }
}

TEST (QLYogaAnimatorAnimation, AStepPastTheCycleEndStopsOnTheEndValueAndCarriesTheRestIntoTheNextCycle)
{
    // Duration 1 s from 0 to 100; one step of 1.25 s. A repeating animation is set back to its
    // start at the cycle end and runs a quarter into the next; an alternating one turns back.
    struct Case { int mode; float afterStep; const char* frames; };
    const Case cases[] = {
        { 1, 25.0f, "100.00 25.00" },
        { 2, 75.0f, "100.00 75.00" },
    };

    for (const auto& c : cases)
    {
        auto juggler = YogaJuggler::getInstance();
        LayoutNodeFixture f;
        juggler->add (f.make (100.0f, 1.0, c.mode, 5));
        juggler->step (1.25);
        EXPECT_FLOAT_EQ (f.height(), c.afterStep) << c.mode;
        EXPECT_EQ (layoutFramesText (f.frames), c.frames) << c.mode;
        EXPECT_EQ (juggler->getNumRunning(), 1) << c.mode;
        juggler->removeAll();
    }
}

TEST (QLYogaAnimatorAnimation, AZeroDurationCompletesAtTheFirstNonZeroStep)
{
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    bool done = false;
    auto* a = f.make (80.0f, 0.0);
    a->onComplete = [&] { done = true; };
    EXPECT_DOUBLE_EQ (a->duration, 0.0001);
    juggler->add (a);

    juggler->step (0.0);
    EXPECT_FALSE (done);
    juggler->step (0.001);
    EXPECT_TRUE (done);
    EXPECT_FLOAT_EQ (f.height(), 80.0f);
    EXPECT_EQ (juggler->getNumRunning(), 0);
}

TEST (QLYogaAnimatorAnimation, RepeatWithNoRepeatsLeftJumpsBackAndEndsAtTheNextStep)
{
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    f.node->setHeight (20.0f);
    int completions = 0;
    auto* a = f.make (120.0f, 1.0, 1, 0);
    a->onComplete = [&] { ++completions; };
    juggler->add (a);

    juggler->step (1.0);
    EXPECT_FLOAT_EQ (f.height(), 20.0f);   // back on its start value
    EXPECT_EQ (completions, 0);
    juggler->step (0.1);
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (juggler->getNumRunning(), 0);
}

TEST (QLYogaAnimatorAnimation, AlternateSwingsForEverRetracingItsCurveOnTheWayBack)
{
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    bool done = false;
    auto* a = f.make (100.0f, 1.0, 2, 0, QLEasing::cubicIn);
    a->onComplete = [&] { done = true; };
    juggler->add (a);

    juggler->step (0.5);
    EXPECT_FLOAT_EQ (f.height(), 12.5f);    // cubic in: 0.5^3 of the way
    juggler->step (1.0);                    // to the end, then half way back
    EXPECT_FLOAT_EQ (f.height(), 12.5f);    // the mirrored curve passes the same point
    for (int i = 0; i < 50; ++i)
        juggler->step (0.37);
    EXPECT_FALSE (done);
    EXPECT_EQ (juggler->getNumRunning(), 1);
    EXPECT_GE (f.height(), 0.0f);
    EXPECT_LE (f.height(), 100.0f);
    juggler->removeAll();
}

TEST (QLYogaAnimatorAnimation, RemoveAllRunsOneLastStepThenEmitsEveryFinishedSignalWithoutOnComplete)
{
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture quick, slow;
    juce::StringArray events;

    // The quick one completes in removeAll's last step (its clock has run since it was added);
    // the slow one is still running and is removed without its onComplete.
    auto* q = quick.make (10.0f, 0.0001);
    q->onComplete = [&] { events.add ("quick complete"); };
    q->finished.connect ([&] { events.add ("quick finished"); });
    auto* s = slow.make (10.0f, 600.0);
    s->onComplete = [&] { events.add ("slow complete"); };
    s->finished.connect ([&] { events.add ("slow finished"); });
    juggler->add (s);
    juggler->add (q);
    juggler->allFinished.connect ([&] { events.add ("all finished"); });
    juce::Thread::sleep (5);

    juggler->removeAll();
    EXPECT_EQ (events.joinIntoString (", "), "quick complete, quick finished, slow finished, all finished");
    EXPECT_FLOAT_EQ (quick.height(), 10.0f);
    EXPECT_EQ (juggler->getNumRunning(), 0);
    EXPECT_FALSE (juggler->isRunning());
    EXPECT_EQ (juggler->allFinished.num_slots(), 0u);
}

TEST (QLYogaAnimatorAnimation, AnAnimationAddedWhileTheTimerIsStoppedWaitsForRestart)
{
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    juggler->add (f.make (50.0f, 0.05));
    EXPECT_FALSE (juggler->isRunning());

    qltest::runMessageLoopFor (120);   // longer than the animation: shows that it waits
    EXPECT_TRUE (f.frames.isEmpty());
    EXPECT_FLOAT_EQ (f.height(), 0.0f);

    juggler->restart();
    EXPECT_TRUE (juggler->isRunning());
    EXPECT_EQ (juggler->getTimerIntervalMs(), 33);   // 1000 / 30 frames a second, truncated
    EXPECT_TRUE (qltest::waitUntil ([&] { return juggler->getNumRunning() == 0; }));
    EXPECT_FLOAT_EQ (f.height(), 50.0f);
}

TEST (QLYogaAnimatorAnimation, AFreedAnimatorReadsZeroAndTakesNoWrites)
{
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    f.node->setHeight (40.0f);
    juggler->add (f.make (100.0f, 1.0));
    f.animator.reset();

    juggler->step (0.5);   // starts from 0, the freed target's reading, and writes nothing
    EXPECT_FLOAT_EQ (f.node->getHeight(), 40.0f);
    EXPECT_EQ (f.updates, 0);
    juggler->step (1.0);
    EXPECT_EQ (juggler->getNumRunning(), 0);
}

TEST (QLYogaAnimatorAnimation, AnAnimationWithoutEasingLogsAnAssertionAndEasesLinearly)
{
    qltest::LogCapture log;
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    auto* a = f.make (100.0f, 1.0, 0, 0, {});
    juggler->add (a);

    EXPECT_NO_THROW (juggler->step (0.25));
    EXPECT_FLOAT_EQ (f.height(), 25.0f);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    juggler->removeAll();
}

TEST (QLYogaAnimatorAnimation, ANullAnimationIsIgnoredAndASecondAddOfTheSameOneIsRefused)
{
    qltest::LogCapture log;
    auto juggler = YogaJuggler::getInstance();
    LayoutNodeFixture f;
    juggler->add (nullptr);
    EXPECT_EQ (juggler->getNumRunning(), 0);

    auto* a = f.make (100.0f, 1.0);
    juggler->add (a);
    juggler->add (a);   // listed twice it would be deleted twice
    EXPECT_EQ (juggler->getNumRunning(), 1);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    juggler->removeAll();
}

TEST (QLComponentAnimation, AComponentsPropertyAnimatesUntilTheComponentIsDeleted)
{
    auto juggler = QLAnimatableJuggler<juce::Component>::getInstance();
    auto component = std::make_unique<juce::Component>();
    component->setBounds (0, 0, 10, 10);
    auto* c = component.get();
    auto* a = new QLAnimatable<juce::Component> (c, 1.0, QLEasing::linear);
    a->addProperty ([c] (float x) { c->setTopLeftPosition ((int) x, 0); }, [c] { return (float) c->getX(); }, 100.0f);
    juggler->add (a);

    juggler->step (0.5);
    EXPECT_EQ (component->getX(), 50);
    component.reset();
    juggler->step (0.25);   // the weak reference keeps the setter away from the deleted component
    juggler->step (0.25);
    EXPECT_EQ (juggler->getNumRunning(), 0);
}
