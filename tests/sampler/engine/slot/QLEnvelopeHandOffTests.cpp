/*
 * Runs a simulated audio thread that commits posted envelope curves while the test thread posts
 * thousands of new ones and collects the replaced ones. A custom deleter counts on which thread
 * each curve is freed, and an allocation scope counts what the audio loop allocates. Both counts
 * must be zero on the audio side.
 */
#include "SlotTestSupport.h"

#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"

#include <atomic>
#include <thread>

namespace
{
/** Curves that note on which thread they are freed. */
struct FreedOn
{
    std::atomic<int> onAudio { 0 }, elsewhere { 0 };
    std::thread::id audio;

    std::shared_ptr<QLEnvelope> make (double v)
    {
        // The deleter travels with the shared pointer, so the count is right whichever holder lets
        // go last.
        return std::shared_ptr<QLEnvelope> (new QLEnvelope (v, v), [this] (QLEnvelope* e)
        {
            (std::this_thread::get_id() == audio ? onAudio : elsewhere)++;
            delete e;
        });
    }
};
}

TEST (QLEnvelopeHandOff, PostedCurvesReachTheAudioSideWithoutFreeingThere)
{
    // Declared before the layer and so destroyed after it: the curves the layer still owns at the
    // end count themselves here when they are freed.
    FreedOn freed;
    QLLayerParameterHolder layer (0, nullptr);
    std::atomic<bool> running { true };
    std::atomic<int> commits { 0 };
    std::atomic<long> allocations { 0 };

    std::thread audio ([&]
    {
        freed.audio = std::this_thread::get_id();
        qlsamplertest::AllocationScope scope;
        std::shared_ptr<QLEnvelope> seen;
        while (running.load())
        {
            layer.commitPendingEnvelopes();
            // A voice holds the curve for a while, as it does over a block.
            seen = layer.curves[QLLayerParameterHolder::sampleAmpCurve];
            if (seen != nullptr)
                ++commits;
            // The layer's own entry still holds the curve, as the next commit comes only after
            // this, so this release is not the last one.
            seen = nullptr;
        }
        allocations = scope.count();
    });
    while (freed.audio == std::thread::id())
        std::this_thread::yield();

    for (int i = 0; i < 5000; ++i)
    {
        layer.pendingCurves[QLLayerParameterHolder::sampleAmpCurve].post (freed.make (i));
        layer.timedEnvelopes["tseamp"].pending.post (freed.make (i));
        // Collecting only every 16th round lets replaced curves pile up between collections.
        if (i % 16 == 0)
            layer.collectReplacedEnvelopes();
    }

    // The last posted curve arrives.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qltest::waitMilliseconds;
    while (layer.pendingCurves[QLLayerParameterHolder::sampleAmpCurve].hasPending()
           && juce::Time::getMillisecondCounter() < deadline)
        layer.collectReplacedEnvelopes();
    // Stopped only after the wait, so that the audio loop is still there to take the last posted
    // curve.
    running = false;
    audio.join();

    EXPECT_GT (commits.load(), 0);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (freed.onAudio.load(), 0);
    // Each curve has the same value at both ends, so its middle reads back the loop index; the
    // last one posted is 4999.
    EXPECT_FLOAT_EQ (layer.curves[QLLayerParameterHolder::sampleAmpCurve]->getValueAt (0.5f), 4999.0f);
}
