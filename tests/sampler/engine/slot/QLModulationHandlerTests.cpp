#include "SlotTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"

#include <atomic>

using namespace qlslottest;

namespace
{
class ModulationRoutingTest : public ::testing::Test
{
protected:
    juce::ValueTree addRouting (int cc, const char* dest)
    {
        juce::ValueTree routing ("routing");
        routing.setProperty ("cc", cc, nullptr);
        routing.setProperty ("dest", dest, nullptr);
        holder.modSettings.appendChild (routing, nullptr);
        return routing;
    }

    QLModulationHandler::Table& table()  { return holder.getModulationTable(); }

    const ModulationSettings* find (int source, const juce::String& id)
    {
        auto& t = table();
        const auto found = t.find (source);
        if (found == t.end())
            return nullptr;
        const auto it = found->second->routings.find (id.toStdString());
        return it != found->second->routings.end() ? &it->second : nullptr;
    }

    QLLayerParameterHolder holder { 1, nullptr };
};

TEST_F (ModulationRoutingTest, AnAddedRoutingGetsAFreshIdAndReachesTheTableAtTheNextRead)
{
    auto routing = addRouting (163, "stpanner_pan");

    const auto id = routing["id"].toString();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (holder.getModulationHandler()->getNumPendingUpdates(), 1);

    const auto* settings = find (163, id);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->dest, "stpanner_pan");
    EXPECT_TRUE (settings->on);

    // A preset's own "id" is never taken over.
    juce::ValueTree copy ("routing");
    copy.setProperty ("cc", 163, nullptr);
    copy.setProperty ("id", id, nullptr);
    holder.modSettings.appendChild (copy, nullptr);
    EXPECT_NE (copy["id"].toString(), id);
    EXPECT_EQ (table()[163]->routings.size(), 2u);
}

TEST_F (ModulationRoutingTest, NewccMovesTheRoutingWithItsIdAndSettings)
{
    auto routing = addRouting (163, "stpanner_pan");
    routing.setProperty ("max", 0.6, nullptr);
    const auto id = routing["id"].toString();
    table();

    routing.setProperty ("newcc", 164, nullptr);
    EXPECT_EQ ((int) routing["cc"], 164);
    EXPECT_EQ (table().count (163), 0u);

    const auto* moved = find (164, id);
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->dest, "stpanner_pan");
    EXPECT_EQ (moved->max, 0.6);
}

TEST_F (ModulationRoutingTest, AnEditKeepsTheRunningStateAndAZeroRangeIsWidened)
{
    auto routing = addRouting (500, "layer_gain");
    const auto id = routing["id"].toString();
    table();

    auto& live = table()[500]->routings[id.toStdString()];
    live.phase = 0.3f;
    live.valueSmoother.current = 0.7f;
    live.valueSmoother.remainingSteps = 5;
    live.rateSmoother.target = 2.0f;

    routing.setProperty ("min", 0.2, nullptr);
    const auto* edited = find (500, id);
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->min, 0.2);
    EXPECT_EQ (edited->phase, 0.3f);
    EXPECT_EQ (edited->valueSmoother.current, 0.7f);
    EXPECT_EQ (edited->valueSmoother.remainingSteps, 5);
    EXPECT_EQ (edited->rateSmoother.target, 2.0f);

    struct Case { double min, max, start, end; };
    for (const auto& c : { Case { 1.0, 1.0, 0.99999, 1.0 }, Case { 0.3, 0.3, 0.3, 0.30001 }, Case { 0.2, 0.8, 0.2, 0.8 } })
    {
        routing.setProperty ("min", c.min, nullptr);
        routing.setProperty ("max", c.max, nullptr);
        const auto* r = find (500, id);
        ASSERT_NE (r, nullptr);
        EXPECT_NEAR (r->range.start, c.start, 1.0e-12) << c.min;
        EXPECT_NEAR (r->range.end, c.end, 1.0e-12) << c.max;
    }

    // prepareToPlay clears the smoothing of slot-level sources only.
    auto joystick = addRouting (163, "layer_pan");
    table()[163]->routings[joystick["id"].toString().toStdString()].valueSmoother.current = 0.4f;
    holder.prepareToPlay (48000.0, 512);
    EXPECT_EQ (find (500, id)->valueSmoother.current, 0.0f);
    EXPECT_EQ (find (500, id)->valueSmoother.remainingSteps, 0);
    EXPECT_EQ (find (163, joystick["id"].toString())->valueSmoother.current, 0.4f);
}

TEST_F (ModulationRoutingTest, RemovalsAndTheMasterSwitch)
{
    auto routing = addRouting (130, "layer_pan");
    const auto id = routing["id"].toString();
    table();

    // A removal of an id the table does not hold changes nothing and makes no source entry.
    ModulationRoutingUpdate unknown;
    unknown.source = 77;
    unknown.id = "0123456789abcdef0123456789abcdef";
    unknown.settings.amount = -1.0;
    holder.getModulationHandler()->enqueueUpdate (unknown);
    unknown.source = 130;
    holder.getModulationHandler()->enqueueUpdate (unknown);
    EXPECT_EQ (table().size(), 1u);
    EXPECT_EQ (table().count (77), 0u);
    EXPECT_EQ (table()[130]->routings.size(), 1u);

    holder.modSettings.setProperty ("active", false, nullptr);
    EXPECT_FALSE (holder.isModulationActive());
    EXPECT_NE (find (130, id), nullptr);
    holder.modSettings.setProperty ("active", true, nullptr);
    EXPECT_TRUE (holder.isModulationActive());

    holder.modSettings.removeChild (routing, nullptr);
    EXPECT_EQ (table().count (130), 0u);
}

TEST_F (ModulationRoutingTest, AFullUpdateQueueLosesNoRoutingWhetherOrNotBlocksRun)
{
    qltest::LogCapture log;

    // No block runs: the message thread applies the queue itself when it is full, which is the
    // ordinary course of a large preset restored while the sampler is stopped, not a fault.
    for (int i = 0; i < 150; ++i)
        addRouting (130, "layer_pan");
    EXPECT_EQ (qlsamplertest::countAssertions (log), 0) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (table()[130]->routings.size(), 150u);

    // Blocks run: the audio side keeps reading.
    holder.getModulationHandler()->setConsumerRunning (true);
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        const QLSamplerAudioRole role;
        while (! stop)
        {
            holder.getModulationTable();
            std::this_thread::yield();
        }
    });

    // The records that find the queue full wait on the message thread, which never waits for
    // the audio side, and go onto the queue as it frees places.
    for (int i = 0; i < 300; ++i)
        addRouting (131, "layer_pan");
    EXPECT_TRUE (qltest::waitUntil ([&] { return holder.getModulationHandler()->getNumPendingUpdates() == 0; }));
    stop = true;
    audio.join();
    holder.getModulationHandler()->setConsumerRunning (false);

    EXPECT_EQ (table()[131]->routings.size(), 300u);
    EXPECT_EQ (table()[130]->routings.size(), 150u);
}
TEST_F (ModulationRoutingTest, TheTableFollowsEveryEditWhetherOrNotTheQueueWasReadBetween)
{
    // The nodes a record carries depend on what the table will hold by the time it is applied;
    // the table must come out right however the edits and the reads interleave.
    const std::string longDest = "a_destination_longer_than_any_short_string";
    for (bool readBetween : { false, true })
    {
        auto routing = addRouting (150, "layer_pan");
        const auto id = routing["id"].toString();
        if (readBetween) table();

        routing.setProperty ("dest", juce::String (longDest), nullptr);
        if (readBetween) table();
        routing.setProperty ("dest", juce::String (longDest + "_2"), nullptr);
        if (readBetween) table();
        const auto* edited = find (150, id);
        ASSERT_NE (edited, nullptr) << readBetween;
        EXPECT_EQ (edited->dest, longDest + "_2") << readBetween;

        // Removed and added again under the same source, then moved away from it.
        holder.modSettings.removeChild (routing, nullptr);
        if (readBetween) table();
        auto again = addRouting (150, "layer_gain");
        if (readBetween) table();
        again.setProperty ("newcc", 151, nullptr);
        EXPECT_EQ (table().count (150), 0u) << readBetween;
        ASSERT_NE (find (151, again["id"].toString()), nullptr) << readBetween;
        EXPECT_EQ (find (151, again["id"].toString())->dest, "layer_gain") << readBetween;

        holder.modSettings.removeChild (again, nullptr);
        EXPECT_TRUE (table().empty()) << readBetween;
    }
}
}
