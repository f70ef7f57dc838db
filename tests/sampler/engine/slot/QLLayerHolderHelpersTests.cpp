/*
 * Covers small behaviours of the layer holder that need neither audio nor a loaded plug-in: which
 * thread may set the has-sound value directly, what editor and macro calls do when there is
 * nothing to act on, and the values a fresh modulation routing starts with.
 */
#include "SlotTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLModulationHandler.h"

#include <thread>

namespace
{
TEST (LayerHolderHelpers, HasSoundIsSetOnTheMessageThreadAndPostedFromOthers)
{
    QLLayerParameterHolder holder (2, nullptr);
    holder.setHasSoundValue (1);
    EXPECT_EQ ((int) holder.hasSoundValue.getValue(), 1);

    std::thread loader ([&] { holder.setHasSoundValue (0); });
    loader.join();
    // The other thread has finished, yet the value is unchanged: its change waits as a message and
    // lands only during the wait below.
    EXPECT_EQ ((int) holder.hasSoundValue.getValue(), 1) << "only posted so far";
    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) holder.hasSoundValue.getValue() == 0; }));
}

TEST (LayerHolderHelpers, EditorMovesSkipClosedEditorsAndMacroLearningNeedsAReadyPlugIn)
{
    QLLayerParameterHolder holder (0, nullptr);
    holder.moveEffectEditors ({ 10, -5 });   // no editor is open: each effect is skipped

    // Macro ids, a switch id, the empty id and an unknown one all get the same answer, false with
    // an empty string.
    for (const char* id : { "plugina_macro1", "plugind_macro3", "plugina_macro4", "plugina_on", "be_macro1", "", "nothing" })
        EXPECT_EQ (holder.learnPluginMacro (id), std::make_pair (false, juce::String())) << id;
}

TEST (LayerHolderHelpers, ARoutingStartsFromItsDefaults)
{
    const ModulationSettings routing;
    EXPECT_EQ (routing.multiplier, 1.0);
    EXPECT_EQ (routing.jitter, 0);
    EXPECT_EQ (routing.smooth, 0.0f);
    EXPECT_FALSE (routing.duplicate);
    EXPECT_FALSE (routing.noteoff);
    EXPECT_TRUE (routing.dest.empty());
    EXPECT_EQ (routing.min, 0.0);
    EXPECT_EQ (routing.max, 1.0);
    EXPECT_EQ (routing.amount, 1.0);
    EXPECT_EQ (routing.phase, 0.0f);
    EXPECT_EQ (routing.valueSmoother.stepCount, 20);
    // The factor is the reciprocal of the step count: 1 / 20 = 0.05, and 1 / 3 for the rate below.
    EXPECT_EQ (routing.valueSmoother.stepFactor, 0.05f);
    EXPECT_EQ (routing.rateSmoother.stepCount, 3);
    EXPECT_EQ (routing.rateSmoother.stepFactor, 1.0f / 3.0f);
    EXPECT_EQ (routing.valueSmoother.current, 0.0f);
    // No ramp is under way in a new routing.
    EXPECT_EQ (routing.rateSmoother.remainingSteps, 0);
}
}
