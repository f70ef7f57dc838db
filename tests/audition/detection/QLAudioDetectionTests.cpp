/*
 * A table of cases runs the detection over one overview channel at a time and compares the regions
 * as text; a second test goes past the limit on silences. Each case builds its channel from runs
 * of silent points, passes a tree holding a stale child and expects only the new regions in it.
 * Positions are fractions of 1000 points, so three decimals name a point exactly.
 */
#include "QLTestSupport.h"

#include "audition/detection/QLAudioDetection.h"

#include <boost/make_shared.hpp>

namespace
{
/** An overview channel of n points; the points in [from, to) of each run are silent. */
boost::shared_ptr<juce::MemoryBlock> overviewWithSilences (int n, std::initializer_list<std::pair<int, int>> silences)
{
    auto block = boost::make_shared<juce::MemoryBlock> ((size_t) n * 2, true);
    auto* bytes = static_cast<juce::int8*> (block->getData());
    for (int i = 0; i < n; ++i)
    {
        // A point is silent if it lies in at least one run, so runs may overlap or come in any
        // order.
        bool quiet = false;
        for (auto& s : silences)
            quiet = quiet || (i >= s.first && i < s.second);
        bytes[i * 2] = quiet ? 0 : 100;
        bytes[i * 2 + 1] = quiet ? 0 : -100;
    }
    return block;
}

// Joins the regions as "start-end" with three decimals, so a pre-roll of 9.375 points before point
// 400 reads 0.391. A tree without children gives an empty string, which is what the all-silent
// case expects.
juce::String regionsText (const juce::ValueTree& regions)
{
    juce::StringArray parts;
    for (const auto& r : regions)
        parts.add (juce::String ((double) r["inpoint"], 3) + "-" + juce::String ((double) r["outpoint"], 3));
    return parts.joinIntoString (" ");
}

TEST (QLAudioDetection, RegionsLieBetweenTheSilencesOfTheOverview)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<int, int>> silences;
        double sampleRate, duration, preRoll;
        // Turns the pre-roll into a trim: the start moves from 0.400 to 0.409 instead of back to
        // 0.391, and a region starting at 0 moves to 0.009.
        bool preMode;
        const char* expected;
    };

    // 1000 points; at 48 kHz and 0.5 s a silence must be longer than 46 points.
    const Case cases[] = {
        { "never silent", {}, 48000.0, 0.5, 0.0, false, "0.000-1.000" },
        { "all silent", { { 0, 1000 } }, 48000.0, 0.5, 0.0, false, "" },
        { "silent end", { { 900, 1000 } }, 48000.0, 0.5, 0.0, false, "0.000-0.900" },
        { "two gaps", { { 300, 400 }, { 600, 700 } }, 48000.0, 0.5, 0.0, false, "0.000-0.300 0.400-0.600 0.700-1.000" },
        { "gap too short", { { 300, 346 } }, 48000.0, 0.5, 0.0, false, "0.000-1.000" },
        { "gap just long enough", { { 300, 347 } }, 48000.0, 0.5, 0.0, false, "0.000-0.300 0.347-1.000" },
        // 0.1 s of pre-roll at 48 kHz is 9.375 points, 0.009 of the sound.
        { "pre-roll", { { 300, 400 } }, 48000.0, 0.5, 0.1, false, "0.000-0.300 0.391-1.000" },
        { "pre-trim", { { 300, 400 } }, 48000.0, 0.5, 0.1, true, "0.009-0.300 0.409-1.000" },
        // Without a sample rate the duration is a point count and no roll applies.
        { "no sample rate", { { 300, 310 } }, 0.0, 5.0, 0.1, false, "0.000-0.300 0.310-1.000" },
    };

    for (auto& c : cases)
    {
        juce::ValueTree regions ("ident");
        // Must vanish in every case, including the all-silent one: a leftover child would show up
        // as an extra 0.000-0.000.
        regions.appendChild (juce::ValueTree ("stale"), nullptr);
        QLAudioDetection::detectRegions (regions, { overviewWithSilences (1000, c.silences) }, -80, c.duration, c.sampleRate,
                                         c.preRoll, 0.0, c.preMode, false);
        EXPECT_EQ (regionsText (regions), juce::String (c.expected)) << c.name;
    }
}

TEST (QLAudioDetection, MoreThanFiveHundredSilencesGiveNoRegions)
{
    std::vector<std::pair<int, int>> gaps;
    auto block = boost::make_shared<juce::MemoryBlock> ((size_t) 30000 * 2, true);
    auto* bytes = static_cast<juce::int8*> (block->getData());
    // Blocks of 20 points are loud and silent by turns, starting loud: 1500 blocks, 750 of them
    // silent. The silent ones need no writing because the memory block starts zeroed.
    for (int i = 0; i < 30000; ++i)
        if ((i / 20) % 2 == 0)
        {
            bytes[i * 2] = 100;
            bytes[i * 2 + 1] = -100;
        }

    juce::ValueTree regions ("ident");
    // With no sample rate the duration of 5 is a point count, so each run of 20 qualifies and the
    // limit of 500 is passed well before the end.
    QLAudioDetection::detectRegions (regions, { block }, -80, 5.0, 0.0, 0.0, 0.0, false, false);
    EXPECT_EQ (regions.getNumChildren(), 0);
    EXPECT_EQ (QLAudioDetection::gainToDecibels (0.0f), -1000.0f);
}
}
