/*
 * Feeds a synthetic waveform overview to the controller's ident detection and then uses the
 * detected regions for capturing and locating. The detected tree is kept in the current player
 * attributes and shown by the content, and tests that edit a region there change what the next
 * command sees. Positions and region bounds are fractions of the whole sound, from 0 to 1. The
 * sample rate has to be in the metadata before detection, since the overview itself carries no
 * time scale.
 */
#include "../TransferTestSupport.h"

#include "waveform/reader/QLWaveformReader.h"

namespace qltest
{
namespace
{
/** The overview of three one-second takes with one-second silences between them at 48 kHz
    (93.75 points a second): the takes lie at 0..0.2, 0.4..0.6 and 0.8..1 of the sound. */
juce::Array<boost::shared_ptr<juce::MemoryBlock>> threeTakeOverview()
{
    // Five seconds at 93.75 points a second make 468.75 points, rounded up to 469; at 48 kHz one
    // point stands for 512 samples.
    const int points = 469;
    auto block = boost::make_shared<juce::MemoryBlock> ((size_t) points * 2, true);
    auto* bytes = static_cast<juce::int8*> (block->getData());
    for (int i = 0; i < points; ++i)
    {
        const auto t = (double) i / points;
        const bool take = t < 0.2 || (t >= 0.4 && t < 0.6) || t >= 0.8;
        // A point takes two signed bytes, here the positive peak followed by the negative one. For
        // example, point 93 lies at 0.198 and is loud, while point 94 lies at 0.2004 and is
        // silent.
        bytes[i * 2] = take ? 90 : 0;
        bytes[i * 2 + 1] = take ? -90 : 0;
    }
    return { block };
}

struct Idents : public TransferFixture
{
    QLAppController& withTakes()
    {
        auto& c = start();
        player.ready = true;
        // The metadata is shared with the controller's current sound, so the sample rate set next
        // is seen by the detection.
        auto metadata = loadSound (6, -1, support.child ("takes.wav"));
        metadata->setInt (48000, "SampleRate");
        c.detectIdents (threeTakeOverview());
        return c;
    }

    static juce::String regions (const juce::ValueTree& ident)
    {
        // One decimal hides the rounding of region edges to overview points, so the result can be
        // compared as text.
        juce::StringArray parts;
        for (const auto& r : ident)
            parts.add (juce::String ((double) r["inpoint"], 1) + "-" + juce::String ((double) r["outpoint"], 1));
        return parts.joinIntoString (" ");
    }
};

TEST_F (Idents, ThreeTakesGiveThreeRegionsShownInTheOverview)
{
    auto& c = withTakes();
    EXPECT_EQ (regions (c.getPlayerAttributes().ident), "0.0-0.2 0.4-0.6 0.8-1.0");
    // Tree equality means the same underlying data: the content is given the controller's own
    // regions, not a copy of them.
    EXPECT_EQ (transferContent.shownIdents, c.getPlayerAttributes().ident);

    // Nothing without blocks.
    transferContent.shownIdents = {};
    c.detectIdents ({});
    EXPECT_FALSE (transferContent.shownIdents.isValid());
}

TEST_F (Idents, CaptureRegionTakesTheRegionUnderThePlayPositionAndTheFirstAtZero)
{
    auto& c = withTakes();

    struct Case { float position; double in, out; int selections; };
    // A running total, since the content's counter is not reset between cases. Position 0.3 lies
    // in the silence between the first two takes and must leave the total at 2.
    int selections = 0;
    for (auto& k : { Case { 0.0f, 0.0, 0.2, 1 }, Case { 0.5f, 0.4, 0.6, 1 }, Case { 0.3f, 0.4, 0.6, 0 } })
    {
        player.position = k.position;
        c.captureRegion();
        selections += k.selections;
        EXPECT_EQ (transferContent.regionSelections, selections) << k.position;
        if (k.selections > 0)
        {
            EXPECT_NEAR (transferContent.selectedRegion.first, k.in, 0.01) << k.position;
            EXPECT_NEAR (transferContent.selectedRegion.second, k.out, 0.01) << k.position;
        }
    }

    // A region without an out point ends at 1.
    auto ident = c.getPlayerAttributes().ident;
    ident.getChild (2).removeProperty ("outpoint", nullptr);
    player.position = 0.95f;
    c.captureRegion();
    EXPECT_DOUBLE_EQ (transferContent.selectedRegion.second, 1.0);
}

TEST_F (Idents, LocatingWrapsToTheFirstRegionAndSkipsTheRegionItIsIn)
{
    auto& c = withTakes();

    struct Case { const char* name; float position; bool next; float target; bool play; };
    // Going back looks for a region that ends before the position: from 0.9 that is the second,
    // ending at 0.6, and from 0.5 the first, ending at 0.2. When no region qualifies, the position
    // goes to the first region without starting playback.
    const Case cases[] = {
        { "next from the first", 0.1f, true, 0.4f, true },
        { "next inside the last wraps", 0.9f, true, 0.0f, false },
        { "previous inside the second", 0.5f, false, 0.0f, true },
        { "previous inside the first", 0.1f, false, 0.0f, false },
        { "previous inside the last", 0.9f, false, 0.4f, true },
    };

    for (auto& k : cases)
    {
        player.located.clear();
        player.position = k.position;
        if (k.next)
            c.locateNextRegion();
        else
            c.locatePreviousRegion();

        ASSERT_EQ (player.located.size(), 1) << k.name;
        EXPECT_NEAR (player.located[0].first, k.target, 0.01f) << k.name;
        EXPECT_EQ (player.located[0].second, k.play) << k.name;
    }

    // A missing out point counts as 1 for Previous: the region ends after the position.
    c.getPlayerAttributes().ident.getChild (1).removeProperty ("outpoint", nullptr);
    player.located.clear();
    player.position = 0.9f;
    c.locatePreviousRegion();
    // The second region starts at 0.4 but now counts as ending at 1, after 0.9, so the first
    // region is the nearest that has ended.
    EXPECT_NEAR (player.located[0].first, 0.0f, 0.01f);

    // Nothing to locate without a sound ready to play.
    player.ready = false;
    player.located.clear();
    c.locateNextRegion();
    EXPECT_TRUE (player.located.isEmpty());
}

TEST_F (Idents, TheArrivingOverviewIsDetectedAndAChangedSettingDetectsAgainOnIt)
{
    auto& c = start();
    auto metadata = loadSound (6, -1, support.child ("takes.wav"));
    metadata->setInt (48000, "SampleRate");

    // The blocks come in through the waveform reader, tagged with the path of the current sound,
    // and no direct call to detectIdents is made.
    c.getWaveformReader()->blocksReady (threeTakeOverview(), support.child ("takes.wav").getFullPathName());
    EXPECT_EQ (c.getPlayerAttributes().ident.getNumChildren(), 3);

    // No silence of three seconds: the whole sound is one region.
    app->extraPrefs.setProperty ("identSilenceDuration", 3.0, nullptr);
    // The silences in the overview last one second, so none reaches the three now required.
    // Changing the preference is enough to detect again, and removing it brings the three regions
    // back.
    EXPECT_EQ (regions (c.getPlayerAttributes().ident), "0.0-1.0");
    app->extraPrefs.removeProperty ("identSilenceDuration", nullptr);
    EXPECT_EQ (c.getPlayerAttributes().ident.getNumChildren(), 3);
}
}
}
