/*
 * These tests feed made-up overview data to the silence detection and read back the regions it
 * writes as children of a tree. An overview holds two signed bytes per point, the highest and the
 * lowest value, and positions come out as fractions of the whole length. The helpers build a
 * channel, run the detection at -80 dB and turn the tree into number pairs. The cases cover
 * levels, minimum durations, rolls, the choice between channels and the inputs that give no
 * regions.
 */
#include "QLTestSupport.h"

#include "audition/detection/QLAudioDetection.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

namespace
{
    /** An overview channel of `points` loud pairs (+100, -100) with the given runs made silent. */
    QLAudioDetection::Channel detectionChannel (int points, std::initializer_list<std::pair<int, int>> silentRuns = {})
    {
        // Two bytes for each point, so point i lives at bytes 2i and 2i + 1.
        auto block = boost::make_shared<juce::MemoryBlock> ((size_t) points * 2);
        auto* bytes = static_cast<juce::int8*> (block->getData());
        for (int i = 0; i < points; ++i)
        {
            bytes[2 * i] = 100;
            bytes[2 * i + 1] = -100;
        }
        // Runs are half open: { 20, 40 } silences points 20 to 39. Both bytes must be zero, since
        // the level comes from the distance between them.
        for (const auto& [from, to] : silentRuns)
            for (int i = from; i < to; ++i)
                bytes[2 * i] = bytes[2 * i + 1] = 0;
        return block;
    }

    // Keeps the children in tree order, so the tests can compare regions by index.
    std::vector<std::pair<double, double>> detectionSpans (const juce::ValueTree& tree)
    {
        std::vector<std::pair<double, double>> spans;
        for (const auto& child : tree)
        {
            EXPECT_TRUE (child.hasType ("marker"));
            spans.emplace_back ((double) child.getProperty ("inpoint"), (double) child.getProperty ("outpoint"));
        }
        return spans;
    }

    juce::ValueTree detectWith (const QLAudioDetection::Channels& channels, double rate, float duration = 0.5f,
                                float pre = 0.0f, float post = 0.0f, bool preMode = false, bool postMode = false)
    {
        juce::ValueTree ident ("ident");
        // A leftover child that the detection has to remove; if it stayed, the marker check and
        // the region counts would fail.
        ident.appendChild (juce::ValueTree ("stale"), nullptr);
        QLAudioDetection::detectRegions (ident, channels, -80.0f, duration, rate, pre, post, preMode, postMode);
        return ident;
    }
}

TEST (AudioDetection, PairsAreLittleEndianWordsAndASilentLevelIsMinus1000Decibels)
{
    // Low byte the highest (+64), high byte the lowest (-64): 128 / 256.
    EXPECT_FLOAT_EQ (QLAudioDetection::pointLevel ((juce::uint16) ((0xc0 << 8) | 0x40)), 0.5f);
    EXPECT_FLOAT_EQ (QLAudioDetection::pointLevel (0), 0.0f);
    EXPECT_FLOAT_EQ (QLAudioDetection::gainToDecibels (0.0f), -1000.0f);
    // Half gain is 20 * log10 (0.5), about -6.02 dB.
    EXPECT_NEAR (QLAudioDetection::gainToDecibels (0.5f), -6.0206f, 1e-3);

    EXPECT_EQ (QLAudioDetection::findSilence ({}, 0, -80.0f, 0), std::make_pair (0.0f, 0.0f));
    const QLAudioDetection::Channels one { detectionChannel (100, { { 20, 40 } }) };
    // Starting at point 100 of 100 leaves nothing to search, which gives the same pair of zeros as
    // having no channels.
    EXPECT_EQ (QLAudioDetection::findSilence (one, 100, -80.0f, 5), std::make_pair (0.0f, 0.0f));
    // The run of points 20 to 39 is longer than 5, and its bounds are divided by the 100 points:
    // 0.2 and 0.4.
    EXPECT_EQ (QLAudioDetection::findSilence (one, 0, -80.0f, 5), std::make_pair (0.2f, 0.4f));
}

TEST (AudioDetection, RegionsAreTheSpansBetweenSilences)
{
    // One point stands for 512 samples: 48000 / 512 = 93.75. Half a second is 46.875 points, cut
    // to 46, which is why 46 silent points do not count and 47 do.
    const double rate = 48000.0;   // 93.75 points a second: 0.5 s is a run of more than 46 points
    struct Case { const char* what; int points; std::initializer_list<std::pair<int, int>> silent;
                  std::vector<std::pair<double, double>> expected; };
    const Case cases[] = {
        { "never silent", 1000, {}, { { 0.0, 1.0 } } },
        { "all silent", 1000, { { 0, 1000 } }, {} },
        { "silent from 0.9 to the end", 1000, { { 900, 1000 } }, { { 0.0, 0.9 } } },
        { "46 silent points are no silence", 1000, { { 500, 546 } }, { { 0.0, 1.0 } } },
        { "47 silent points are one", 1000, { { 500, 547 } }, { { 0.0, 0.5 }, { 0.547, 1.0 } } },
        { "two silences, one at the start", 1000, { { 0, 100 }, { 400, 500 } }, { { 0.1, 0.4 }, { 0.5, 1.0 } } },
    };
    for (const auto& c : cases)
    {
        const auto spans = detectionSpans (detectWith ({ detectionChannel (c.points, c.silent) }, rate));
        // Stops at a wrong count, because the loop below indexes the expected spans by the spans
        // found.
        ASSERT_EQ (spans.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_NEAR (spans[i].first, c.expected[i].first, 1e-6) << c.what;
            EXPECT_NEAR (spans[i].second, c.expected[i].second, 1e-6) << c.what;
        }
    }
}

TEST (AudioDetection, RollsWidenOrWithTheirModesTrimEveryRegion)
{
    // A 10-second sound at 48 kHz has 937 points; 0.1 s of roll is 9.375 of them, about 0.01.
    const int n = 937;
    const QLAudioDetection::Channels channels { detectionChannel (n, { { 0, 100 }, { 500, 600 } }) };
    // The roll as a fraction of the sound: 9.375 / 937, about 0.010.
    const double roll = 0.1 * 93.75 / n;

    const auto widened = detectionSpans (detectWith (channels, 48000.0, 0.5f, 0.1f, 0.1f));
    ASSERT_EQ (widened.size(), 2u);
    EXPECT_NEAR (widened[0].first, 100.0 / n - roll, 1e-6);
    EXPECT_NEAR (widened[0].second, 500.0 / n + roll, 1e-6);
    EXPECT_NEAR (widened[1].first, 600.0 / n - roll, 1e-6);
    // The last region already ends at the end of the sound, so the post-roll has no room to widen
    // it.
    EXPECT_DOUBLE_EQ (widened[1].second, 1.0);

    // With both modes on the same rolls change sign: starts move later and ends earlier, so the
    // first region shrinks from both sides.
    const auto trimmed = detectionSpans (detectWith (channels, 48000.0, 0.5f, 0.1f, 0.1f, true, true));
    ASSERT_EQ (trimmed.size(), 2u);
    EXPECT_NEAR (trimmed[0].first, 100.0 / n + roll, 1e-6);
    EXPECT_NEAR (trimmed[0].second, 500.0 / n - roll, 1e-6);

    // Starts never go below 0 and ends never past 1.
    const QLAudioDetection::Channels edges { detectionChannel (n, { { 900, n } }) };
    // Three seconds of post-roll are 281.25 points, so the end at point 900 would land past point
    // 937 without the limit; the start is at 0 before any pre-roll.
    const auto clamped = detectionSpans (detectWith (edges, 48000.0, 0.5f, 1.0f, 3.0f));
    ASSERT_EQ (clamped.size(), 1u);
    EXPECT_DOUBLE_EQ (clamped[0].first, 0.0);
    EXPECT_DOUBLE_EQ (clamped[0].second, 1.0);

    // Without a sample rate the duration is a point count and no roll applies.
    const QLAudioDetection::Channels shortRuns { detectionChannel (100, { { 10, 14 } }) };
    // The run of 4 points is longer than the duration of 3. Rolls of 5 would shift the bounds if
    // they were applied, but they stay at exactly 0.10 and 0.14.
    const auto noRate = detectionSpans (detectWith (shortRuns, 0.0, 3.0f, 5.0f, 5.0f));
    ASSERT_EQ (noRate.size(), 2u);
    EXPECT_NEAR (noRate[0].second, 0.1, 1e-6);
    EXPECT_NEAR (noRate[1].first, 0.14, 1e-6);
}

TEST (AudioDetection, TheFirstChannelWithASilenceDecidesAndTooManySilencesLeaveNothing)
{
    // The first channel has no qualifying silence, the second does: the second decides; a third
    // that is shorter than the first is read only as far as it goes.
    const QLAudioDetection::Channels channels { detectionChannel (1000, { { 100, 120 } }),
                                                detectionChannel (1000, { { 300, 400 } }),
                                                detectionChannel (10) };
    // At 48 kHz the first channel's 20 silent points fall short of the 47 needed, so they split
    // nothing: the first region runs on to 0.3.
    const auto spans = detectionSpans (detectWith (channels, 48000.0));
    ASSERT_EQ (spans.size(), 2u);
    EXPECT_NEAR (spans[0].second, 0.3, 1e-6);
    EXPECT_NEAR (spans[1].first, 0.4, 1e-6);

    // 501 silences of 2 points each (a run of more than 1): the detection is abandoned.
    std::initializer_list<std::pair<int, int>> none {};
    auto many = detectionChannel (2000, none);
    auto* bytes = static_cast<juce::int8*> (many->getData());
    // Silent points 3s and 3s + 1 are followed by a loud one at 3s + 2, which keeps the runs
    // apart. The last run ends at point 1501, inside the 2000.
    for (int s = 0; s < 501; ++s)
        for (int i = 3 * s; i < 3 * s + 2; ++i)
            bytes[2 * i] = bytes[2 * i + 1] = 0;
    // The stale child is gone too: giving up still empties the tree.
    EXPECT_EQ (detectWith ({ many }, 0.0, 1.0f).getNumChildren(), 0);
    // The control case: one run of the same length gives one region, so it is the number of
    // silences and not their length that emptied the tree above.
    EXPECT_EQ (detectWith ({ detectionChannel (2000, { { 0, 2 } }) }, 0.0, 1.0f).getNumChildren(), 1);
}

TEST (AudioDetection, AnInvalidTreeOrNoChannelsWritesNothing)
{
    qltest::LogCapture log;
    juce::ValueTree ident ("ident");
    ident.appendChild (juce::ValueTree ("kept"), nullptr);
    // With no channels the existing child stays, unlike the abandoned detection, which clears the
    // tree.
    QLAudioDetection::detectRegions (ident, {}, -80.0f, 0.5f, 48000.0, 0, 0, false, false);
    EXPECT_EQ (ident.getNumChildren(), 1);
    // An invalid tree has nowhere to put regions, so the only visible result is the log message.
    QLAudioDetection::detectRegions ({}, { detectionChannel (10) }, -80.0f, 0.5f, 48000.0, 0, 0, false, false);
    EXPECT_TRUE (log.contains ("needs a valid tree"));
}
