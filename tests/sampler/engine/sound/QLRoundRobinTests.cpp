/*
 * Checks the order in which a sound's regions are drawn and the in and out points that come with
 * them. A test builds a value tree, hands it to setRegions() and then draws, either indexes
 * through next() or pairs through nextRegion(). Each draw moves the state on, so results depend on
 * how many came before. The tree stays shared with the caller, and mirrorRegions() rewrites it in
 * place, even while another thread is drawing.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/sound/QLRoundRobinRegions.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Leaves the "rnd" property unset, which means shuffling is on; tests that need a known order set
// it to false.
std::shared_ptr<juce::ValueTree> regionsTree (std::initializer_list<std::pair<double, double>> regions)
{
    auto tree = std::make_shared<juce::ValueTree> ("regions");
    for (const auto& r : regions)
    {
        juce::ValueTree child ("region");
        child.setProperty ("in", r.first, nullptr);
        child.setProperty ("out", r.second, nullptr);
        tree->appendChild (child, nullptr);
    }
    return tree;
}

std::vector<int> draw (QLRoundRobinState& state, int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back (state.next());
    return result;
}
}

TEST (QLRoundRobin, OneOrTwoRegionsRepeatInOrderEvenWhenShuffling)
{
    QLRoundRobinRegions one;
    one.setRegions (regionsTree ({ { 0.1, 0.4 } }));
    EXPECT_EQ (draw (one, 3), (std::vector<int> { 0, 0, 0 }));

    QLRoundRobinRegions two;
    two.setRegions (regionsTree ({ { 0.0, 0.5 }, { 0.5, 1.0 } }));
    EXPECT_TRUE (two.isShuffling());
    // With two regions, the rule against a repeat between cycles leaves no choice: after 0, 1 the
    // next cycle cannot start with 1, so it is 0, 1 again.
    EXPECT_EQ (draw (two, 5), (std::vector<int> { 0, 1, 0, 1, 0 }));
}

TEST (QLRoundRobin, RndFalsePlaysInAscendingOrder)
{
    auto tree = regionsTree ({ { 0.0, 0.3 }, { 0.3, 0.6 }, { 0.6, 1.0 } });
    tree->setProperty ("rnd", false, nullptr);
    QLRoundRobinRegions regions;
    regions.setRegions (tree);
    EXPECT_FALSE (regions.isShuffling());
    EXPECT_EQ (draw (regions, 7), (std::vector<int> { 0, 1, 2, 0, 1, 2, 0 }));
}

TEST (QLRoundRobin, ShuffledCyclesPlayEachRegionOnceAndNeverRepeatAcrossTheSeam)
{
    // The first pass leaves "rnd" unset and the second sets it to true; both must shuffle.
    for (bool rndTrue : { false, true })
    {
        auto tree = regionsTree ({ { 0.0, 0.2 }, { 0.2, 0.4 }, { 0.4, 0.6 }, { 0.6, 0.8 } });
        if (rndTrue)
            tree->setProperty ("rnd", true, nullptr);
        QLRoundRobinRegions regions;
        regions.setRegions (tree);
        const auto sequence = draw (regions, 400);
        bool anyShuffled = false;
        for (size_t cycle = 0; cycle < 100; ++cycle)
        {
            // 400 draws from four regions make 100 cycles. A set drops duplicates, so a size of 4
            // proves that the cycle played each region once.
            const std::set<int> seen (sequence.begin() + (long) cycle * 4, sequence.begin() + (long) cycle * 4 + 4);
            EXPECT_EQ (seen.size(), 4u);
            if (cycle > 0)
            {
                // Compares the first draw of a cycle with the last of the one before, for example
                // draws 4 and 3.
                EXPECT_NE (sequence[cycle * 4], sequence[cycle * 4 - 1]);
            }
            // Ascending order would start each cycle with 0, 1, so one cycle that starts otherwise
            // is enough to prove shuffling.
            anyShuffled = anyShuffled || sequence[cycle * 4] != 0 || sequence[cycle * 4 + 1] != 1;
        }
        EXPECT_TRUE (anyShuffled);

        // The generator's fixed seed: a fresh sound over an equal tree repeats the sequence.
        QLRoundRobinRegions again;
        again.setRegions (tree);
        EXPECT_EQ (draw (again, 400), sequence);
    }
}

TEST (QLRoundRobin, RegionsReadWithDefaultsClampsAndNanReplacements)
{
    // Points outside 0 to 1 are clamped, NaN becomes 0 for in and 1 for out, and a region without
    // properties gets the same defaults. The reversed pair 0.7, 0.2 is kept as it is, not swapped.
    auto tree = regionsTree ({ { -0.5, 1.5 }, { std::nan (""), std::nan ("") }, { 0.7, 0.2 } });
    tree->appendChild (juce::ValueTree ("region"), nullptr);
    tree->setProperty ("rnd", false, nullptr);
    QLRoundRobinRegions regions;
    regions.setRegions (tree);
    using Pair = std::pair<double, double>;
    EXPECT_EQ (regions.nextRegion(), Pair (0.0, 1.0));
    EXPECT_EQ (regions.nextRegion(), Pair (0.0, 1.0));
    EXPECT_EQ (regions.nextRegion(), Pair (0.7, 0.2));
    EXPECT_EQ (regions.nextRegion(), Pair (0.0, 1.0));
}

TEST (QLRoundRobin, MirroringTurnsRegionsRoundAndBack)
{
    auto tree = regionsTree ({ { 0.2, 0.5 } });
    QLRoundRobinRegions regions;
    regions.setRegions (tree);
    regions.mirrorRegions();
    // Mirroring replaces in with 1 - out and out with 1 - in, so 0.2 to 0.5 becomes 0.5 to 0.8.
    // The swap keeps in below out.
    EXPECT_DOUBLE_EQ ((double) tree->getChild (0)["in"], 0.5);
    EXPECT_DOUBLE_EQ ((double) tree->getChild (0)["out"], 0.8);
    const auto mirrored = regions.nextRegion();
    EXPECT_DOUBLE_EQ (mirrored.first, 0.5);
    EXPECT_DOUBLE_EQ (mirrored.second, 0.8);
    regions.mirrorRegions();
    // 1 - 0.8 is not exactly 0.2 in floating point, hence the tolerance.
    EXPECT_NEAR ((double) tree->getChild (0)["in"], 0.2, 1.0e-12);
    EXPECT_NEAR ((double) tree->getChild (0)["out"], 0.5, 1.0e-12);
}

TEST (QLRoundRobin, EmptyOrderGivesMinusOneAndTheWholeSound)
{
    QLRoundRobinRegions regions;
    // Holds both before any tree is set and with a tree that has no regions. A caller of next()
    // must check for -1 before using it as an index.
    EXPECT_EQ (regions.next(), -1);
    EXPECT_EQ (regions.nextRegion(), (std::pair<double, double> (0.0, 1.0)));
    regions.setRegions (regionsTree ({}));
    EXPECT_EQ (regions.next(), -1);
}

TEST (QLRoundRobin, MirroringOnAnotherThreadNeverTearsTheRegionsTheAudioThreadReads)
{
    auto tree = regionsTree ({ { 0.1, 0.3 }, { 0.3, 0.6 }, { 0.6, 0.9 } });
    QLRoundRobinRegions regions;
    regions.setRegions (tree);
    std::atomic<bool> stop { false };
    std::thread mirror ([&] { while (! stop) regions.mirrorRegions(); });

    int bad = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto r = regions.nextRegion();
        // A pair must match one region fully plain or fully mirrored. For the first region these
        // are 0.1 to 0.3 and 0.7 to 0.9, so a torn read such as 0.1 to 0.9 matches nothing and is
        // counted. The tolerance absorbs rounding from repeated mirroring.
        const bool plain = (std::abs (r.first - 0.1) < 1e-9 && std::abs (r.second - 0.3) < 1e-9)
                        || (std::abs (r.first - 0.3) < 1e-9 && std::abs (r.second - 0.6) < 1e-9)
                        || (std::abs (r.first - 0.6) < 1e-9 && std::abs (r.second - 0.9) < 1e-9);
        const bool mirrored = (std::abs (r.first - 0.7) < 1e-9 && std::abs (r.second - 0.9) < 1e-9)
                           || (std::abs (r.first - 0.4) < 1e-9 && std::abs (r.second - 0.7) < 1e-9)
                           || (std::abs (r.first - 0.1) < 1e-9 && std::abs (r.second - 0.4) < 1e-9);
        bad += (plain || mirrored) ? 0 : 1;
    }
    // The flag must be set before join(), or the mirror loop would never end. The join also has to
    // come before the locals go, as the thread uses them by reference.
    stop = true;
    mirror.join();
    EXPECT_EQ (bad, 0);
}
