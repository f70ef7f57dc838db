/*
 * Follows parameter changes of a layer between the message thread and the audio side. A change
 * made on the message thread becomes a record in the shared control queue; draining it applies the
 * value to the audio tree and the chain, and a change record then carries it back to the effect
 * tree, where listeners are notified. The tests look at each stage separately, including full
 * queues, unknown ids and other threads. Further tests cover the coupled span parameters, the
 * envelope tables and the default trees.
 */
#include "SlotTestSupport.h"

#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"

using namespace qlslottest;

namespace
{
// Gives each test a fresh layer in slot 3 and collects the ids it announces, in order and with
// repeats.
class LayerParameterHolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The control queue is a single instance shared by all layers and tests, so records left
        // by another test would distort the pending counts.
        QLSamplerControlQueue::getInstance().clear();
        connection = holder.parameterChanged.connect ([this] (juce::String id) { notices.add (id); });
    }

    void TearDown() override  { QLSamplerControlQueue::getInstance().clear(); }

    QLLayerParameterHolder holder { 3, nullptr };
    juce::StringArray notices;
    // Declared last and so disconnected first, before the list its callback writes to is
    // destroyed.
    boost::signals2::scoped_connection connection;
};

TEST_F (LayerParameterHolderTest, AMessageThreadChangeIsOneControlRecordUntilTheAudioSideAppliesIt)
{
    auto& queue = QLSamplerControlQueue::getInstance();
    const double before = holder.effectTree["layer_start"];
    // If the default were already 0.25, the checks below could not tell an applied change from an
    // ignored one.
    ASSERT_NE (before, 0.25);

    // The last two arguments ask for a notice to listeners and for the immediate path; here the
    // change is announced but takes the queue.
    holder.setParameter ("layer_start", 0.25f, true, false);

    // Nothing but the record: no tree, no chain, no change record.
    EXPECT_EQ (queue.getNumPending(), 1);
    EXPECT_EQ ((double) holder.audioTree["layer_start"], before);
    EXPECT_NE (holder.getParameterValue ("layer_start"), 0.25f);
    EXPECT_EQ (holder.getNumPendingChanges(), 0);

    // Stands in for the audio side: it takes the records off the queue, applies them to the layer
    // and returns them for inspection.
    const auto records = drainInto (holder);
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].slot, 3);
    EXPECT_EQ (records[0].idHash, hashOf ("layer_start"));
    EXPECT_EQ (records[0].value, 0.25f);
    EXPECT_TRUE (records[0].notify);

    // The audio side has it; the message thread's tree only after the asynchronous update.
    EXPECT_EQ ((double) holder.audioTree["layer_start"], 0.25);
    EXPECT_NEAR (holder.getParameterValue ("layer_start"), 0.25f, 1.0e-6);
    EXPECT_EQ ((double) holder.effectTree["layer_start"], before);
    EXPECT_TRUE (notices.isEmpty());

    // The effect tree is updated on the message thread, so the test has to wait for it.
    ASSERT_TRUE (qltest::waitUntil ([&] { return (double) holder.effectTree["layer_start"] == 0.25; }));
    EXPECT_EQ (notices, juce::StringArray ("layer_start"));

    // Without notify the tree follows and nobody is told.
    holder.setParameter ("layer_start", 0.5f, false, false);
    drainInto (holder);
    ASSERT_TRUE (qltest::waitUntil ([&] { return (double) holder.effectTree["layer_start"] == 0.5; }));
    // Still the single notice from the first change.
    EXPECT_EQ (notices.size(), 1);
}

TEST_F (LayerParameterHolderTest, TheImmediatePathWritesTheAudioTreeOneChangeAndTheChain)
{
    onAudioThread ([&] { holder.setParameter ("filterone_cutoff", 0.7f, true, true); });

    // The tree holds the float widened to double, which is not the double 0.7; the expected value
    // has to take the same route to compare equal.
    EXPECT_EQ ((double) holder.audioTree["filterone_cutoff"], (double) 0.7f);
    EXPECT_EQ (holder.getNumPendingChanges(), 1);
    // The raw value is in the parameter's own units, so the expected number is mapped from the
    // normalised 0.7.
    EXPECT_NEAR (holder.getRawParameterValue ("filterone_cutoff"), samplerParameterFromNormalised ("filterone_cutoff", 0.7f), 0.01);
    EXPECT_EQ (QLSamplerControlQueue::getInstance().getNumPending(), 0);

    // Called directly, so the update is done when it returns and no wait is needed.
    holder.handleAsyncUpdate();
    EXPECT_EQ ((double) holder.effectTree["filterone_cutoff"], (double) 0.7f);
    EXPECT_EQ (holder.getNumPendingChanges(), 0);
}

TEST_F (LayerParameterHolderTest, BadIdsAndOtherThreadsAreHandledSafely)
{
    qltest::LogCapture log;

    // An unknown hash is an empty id: ignored.
    const int properties = holder.audioTree.getNumProperties();
    // Neither a change record nor a new tree property may result, which the two counts below
    // check.
    onAudioThread ([&] { holder.setParameterByHash (0x1234567, 0.5f, true, true); });
    EXPECT_EQ (holder.getNumPendingChanges(), 0);
    EXPECT_EQ (holder.audioTree.getNumProperties(), properties);

    // An id longer than the record holds is cut to 511 bytes, never written past it.
    const auto longId = juce::String::repeatedString ("x", 600);
    onAudioThread ([&] { holder.setParameter (longId, 0.5f, false, true); });
    holder.handleAsyncUpdate();
    EXPECT_TRUE (holder.effectTree.hasProperty (longId.substring (0, 511)));

    // A thread that is neither the message thread nor the audio side hands its change to the
    // message thread, which queues it for the audio side.
    std::thread other ([&] { holder.setParameter ("layer_start", 0.125f, false, false); });
    other.join();
    // The other thread is done, but its change still waits for the message thread, so the queue is
    // empty until the wait below.
    EXPECT_EQ (QLSamplerControlQueue::getInstance().getNumPending(), 0);
    ASSERT_TRUE (qltest::waitUntil ([] { return QLSamplerControlQueue::getInstance().getNumPending() == 1; }));
    // Nothing has been drained, so no value has been applied and there is nothing to report back.
    EXPECT_EQ (holder.getNumPendingChanges(), 0);
}

TEST_F (LayerParameterHolderTest, AFullChangeQueueDropsOnlyTheNewChangesAndTheTreeIsResynchronised)
{
    qltest::LogCapture log;
    onAudioThread ([&]
    {
        for (int i = 0; i < QLLayerParameterHolder::changeQueueCapacity + 9; ++i)
            holder.setParameter ("layer_start", (float) (i % 1000) / 1000.0f, false, true);
    });

    // The queue holds one change less than its capacity. Of capacity + 9 changes, capacity - 1 fit
    // and the other 10 are counted as dropped.
    EXPECT_EQ (holder.getNumPendingChanges(), QLLayerParameterHolder::changeQueueCapacity - 1);
    EXPECT_EQ (holder.getNumDroppedChanges(), 10);
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);

    // The chain took every value; the last ones reach the tree through the resynchronisation.
    holder.handleAsyncUpdate();
    // The update also resets the count of dropped changes.
    EXPECT_EQ (holder.getNumDroppedChanges(), 0);
    // The last loop index is capacity + 8, so this is the very last value set, one of those the
    // queue had no place for.
    EXPECT_NEAR ((double) holder.effectTree["layer_start"], (double) ((QLLayerParameterHolder::changeQueueCapacity + 8) % 1000) / 1000.0,
                 1.0e-6);
    EXPECT_NEAR ((double) holder.effectTree["layer_start"], (double) holder.getParameterValue ("layer_start"), 1.0e-6);
}

TEST (LayerParameterHolderChanges, LayersMadeAfterOthersWentCarryTheirChangesAsNewOnes)
{
    // Layers that filled their change queues go; the layers made after them (which take over
    // their storage) hand over exactly their own changes, in order.
    QLSamplerControlQueue::getInstance().clear();
    // The first round fills every queue to its last place; the later rounds make just three
    // changes, so anything left over from before would show in the counts.
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<QLLayerParameterHolder>> layers;
        // The slot numbers repeat after eight, so the last two layers share slots 0 and 1 with the
        // first two.
        for (int i = 0; i < 10; ++i)
            layers.push_back (std::make_unique<QLLayerParameterHolder> (i % 8, nullptr));
        for (auto& layer : layers)
        {
            juce::StringArray notices;
            // Bound to this layer only and ended with the loop body, before the list it fills goes
            // away.
            boost::signals2::scoped_connection connection = layer->parameterChanged.connect ([&notices] (juce::String id) { notices.add (id); });
            const int count = round == 0 ? QLLayerParameterHolder::changeQueueCapacity - 1 : 3;
            onAudioThread ([&]
            {
                for (int i = 0; i < count; ++i)
                    layer->setParameter (i % 2 == 0 ? "layer_start" : "layer_gain", (float) (i % 100) / 100.0f, true, true);
            });
            ASSERT_EQ (layer->getNumPendingChanges(), count) << round;
            layer->handleAsyncUpdate();
            EXPECT_EQ (layer->getNumPendingChanges(), 0);
            // Each change gives its own notice, even though only two ids alternate.
            ASSERT_EQ (notices.size(), count) << round;
            EXPECT_EQ (notices[count - 1], (count - 1) % 2 == 0 ? "layer_start" : "layer_gain");
            // Even indices set the start, so its final value comes from the last even index. With
            // three changes that is (3 - 1) / 2 * 2 = 2, which gives 0.02.
            EXPECT_NEAR ((double) layer->effectTree["layer_start"], (double) (((count - 1) / 2 * 2) % 100) / 100.0, 1.0e-6) << round;
        }
    }
    QLSamplerControlQueue::getInstance().clear();
}

TEST_F (LayerParameterHolderTest, SpanCouplingSetsRadiusThenAngleThenTheSpanAndIgnoresAnUnchangedValue)
{
    auto& queue = QLSamplerControlQueue::getInstance();
    // The span starts at 1, which is what makes the next call an unchanged value.
    ASSERT_EQ (holder.getRawParameterValue ("layer_spanx"), 1.0f);

    holder.setParameter ("layer_spanx", 1.0f, true, false);
    // Not even the coupled radius and angle are queued when the value stays the same.
    EXPECT_EQ (queue.getNumPending(), 0);

    // x = 0.5, y = 1: straight ahead, radius 1, angle 0 (the middle of the angle's range).
    holder.setParameter ("layer_spanx", 0.5f, true, false);
    const auto records = drainInto (holder);
    // One call queues three records, and their order matters to the checks: radius, then angle,
    // then the span itself.
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[0].idHash, hashOf ("layer_spanradius"));
    EXPECT_FLOAT_EQ (records[0].value, 1.0f);
    EXPECT_EQ (records[1].idHash, hashOf ("layer_spantheta"));
    // Angle 0 lies in the middle of its range, hence 0.5 as a normalised value.
    EXPECT_NEAR (records[1].value, 0.5f, 1.0e-6);
    EXPECT_EQ (records[2].idHash, hashOf ("layer_spanx"));

    // The drained "layer_spanx" record couples once more on the audio side, with the same values.
    ASSERT_TRUE (qltest::waitUntil ([&] { return notices.contains ("layer_spanx"); }));
    EXPECT_EQ (notices, juce::StringArray ({ "layer_spanradius", "layer_spantheta", "layer_spanradius", "layer_spantheta",
                                             "layer_spanx" }));

    // x = 0.5, y = 0: straight behind wraps to -pi.
    holder.setParameter ("layer_spany", 0.0f, true, false);
    const auto behind = drainInto (holder);
    ASSERT_EQ (behind.size(), 3u);
    // The record holds a normalised value, so it is mapped back to an angle before it is compared.
    EXPECT_NEAR (samplerParameterFromNormalised ("layer_spantheta", behind[1].value), -juce::MathConstants<float>::pi, 1.0e-5);
}

TEST (LayerParameterHolderTrees, EnvelopeTablesFollowTheirModes)
{
    // Each case gives the stored envelope, the table size, the start value and the entries
    // expected from them.
    struct Case { const char* name; const char* xml; int size; float start; std::vector<double> expected; };
    // Entry i belongs to position i / size, so the end position 1 is never reached. A curve is
    // stored upside down, as 1 - y: the straight line from 0 to 1 gives 1, 0.75, 0.5 and 0.25. A
    // two-state envelope keeps its values as they are: 0 before the point at 0.5 and 1 from there
    // on. In the last case the points move to 0 and 1 with values 0 and 0.5, so entry 1 is 1 -
    // 0.125 = 0.875.
    const Case cases[] = {
        { "curve without points", "<envelopes/>", 5, 0.0f, { 1, 1, 1, 1, 1 } },
        { "two-state, one point", "<envelopes twostate=\"1\"><envpoint x=\"0.5\" y=\"1\" ts=\"0\"/></envelopes>", 4, 0.0f,
          { 0, 0, 1, 1 } },
        { "straight curve from 0", "<envelopes><envpoint x=\"0\" y=\"0\" ts=\"0\"/><envpoint x=\"1\" y=\"1\" ts=\"0\"/></envelopes>",
          4, 0.0f, { 1, 0.75, 0.5, 0.25 } },
        // Found by the fuzzer in a stored envelope text: positions off the envelope and values that
        // are no numbers stand at its ends and at 0.
        { "two-state, off the envelope", "<envelopes twostate=\"1\"><envpoint x=\"1e30\" y=\"-4\" ts=\"nan\"/></envelopes>", 4, 0.0f,
          { 0, 0, 0, 0 } },
        { "curve, off the envelope", "<envelopes><envpoint x=\"-1e9\" y=\"inf\" ts=\"12\"/><envpoint x=\"1e30\" y=\"0.5\" ts=\"0\"/></envelopes>",
          4, 0.0f, { 1, 0.875, 0.75, 0.625 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto table = QLLayerParameterHolder::createEnvelopeTable (juce::ValueTree::fromXml (c.xml), c.size, c.start);
        ASSERT_TRUE (table.isArray());
        // Has to hold before the loop, which uses the table's size to index the expected values.
        ASSERT_EQ (table.size(), (int) c.expected.size());
        for (int i = 0; i < table.size(); ++i)
            EXPECT_NEAR ((double) table[i], c.expected[(size_t) i], 1.0e-9) << i;
    }
}

TEST (LayerParameterHolderTrees, TheTreesHoldTheTimedEnvelopeSettingsAndOnlyTheEffectTreeTheLfoCurves)
{
    QLLayerParameterHolder holder (0, nullptr);

    for (const auto* prefix : { "tseamp", "tsepan", "tsepitch", "tselpf", "tsehpf", "tsedoppler", "tsedirection",
                                "tsetimelinea", "tsetimelineb" })
        for (auto* tree : { &holder.effectTree, &holder.audioTree })
        {
            EXPECT_EQ (tree->getProperty (juce::String (prefix) + "loop"), juce::var (false)) << prefix;
            EXPECT_EQ (tree->getProperty (juce::String (prefix) + "duration"), juce::var (5)) << prefix;
        }
    // The two ranges have different defaults, so they are checked outside the loop.
    EXPECT_EQ (holder.audioTree["tsepitchrange"], juce::var (0));
    EXPECT_EQ (holder.audioTree["tsedopplerrange"], juce::var (8));
    EXPECT_FALSE (holder.audioTree.hasProperty ("lfoone"));
    EXPECT_FALSE (holder.audioTree.hasProperty ("lfotwo"));
    // Both curves start from the same text.
    EXPECT_EQ (holder.effectTree["lfoone"], holder.effectTree["lfotwo"]);
    EXPECT_EQ ((int) holder.modSettings["layer"], 0);

    // The curve is kept in the tree as XML text, so it is parsed before its points can be checked.
    const auto curve = juce::parseXML (holder.effectTree["lfoone"].toString());
    ASSERT_NE (curve, nullptr);
    EXPECT_TRUE (curve->hasTagName ("envelopes"));
    EXPECT_EQ (curve->getIntAttribute ("version"), 1);
    ASSERT_EQ (curve->getNumChildElements(), 5);

    // The points rise from 0 to 1 in the middle and fall back to 0. They are compared as text, not
    // as numbers, so a change in how the digits are written fails too; the last bend is spelt
    // shorter than the others.
    const char* const x[] = { "0", "0.25", "0.5", "0.75", "1" };
    const char* const y[] = { "0", "0.5", "1", "0.5", "0" };
    const char* const ts[] = { "0.85000002384185791016", "-0.85000002384185791016", "0.85000002384185791016",
                               "0.85000002384185791016", "-0.85" };
    for (int i = 0; i < 5; ++i)
    {
        const auto* point = curve->getChildElement (i);
        EXPECT_TRUE (point->hasTagName ("envpoint"));
        EXPECT_EQ (point->getStringAttribute ("x"), x[i]);
        EXPECT_EQ (point->getStringAttribute ("y"), y[i]);
        EXPECT_EQ (point->getStringAttribute ("ts"), ts[i]);
    }

    // A layer that has not played yet reads as silent on its meter.
    EXPECT_EQ (holder.getMeterLevel (2), 0.0f);
    // The refusal comes back as a text to show or log, not as an exception.
    EXPECT_EQ (holder.loadPlugin ("filterone", "VST", "1", nullptr), "no plugin");
}
}
