/*
 * Renders the waveform component and reads the pixels back to check where channels land, which
 * ones are drawn and in what colour. Channel data are blocks of signed bytes, one per slot, and
 * zero bytes give a single line on the lane's centre row. The expected rows fit lanes of (height -
 * 2) / lanes whole pixels with the centre at half a lane, and a byte is drawn value x height /
 * lanes / 256 rows above it. The helpers show the component in a viewport, so scrolling can be
 * tested too. The voice position strip is checked at the end.
 */
#include "QLTestSupport.h"

#include "waveform/overview/QLOverviewComponent.h"
#include "waveform/overview/QLSamplerPositions.h"

#include <vector>

namespace
{
const juce::Colour overviewTestColour (0xff3060d0);

QLOverviewComponent::Block overviewTestBlock (size_t size, int value)
{
    QLOverviewComponent::Block block (new juce::MemoryBlock (size));
    // Going through int8 keeps the bit pattern of a negative value, since fillWith takes an
    // unsigned byte.
    block->fillWith ((juce::uint8) (juce::int8) value);
    return block;
}

// Shows the component in a viewport of its own size (or of viewWidth, scrolled to viewX) and
// returns what the viewport shows.
juce::Image overviewTestRender (QLOverviewComponent& overview, int width, int height, int viewWidth = 0, int viewX = 0)
{
    juce::Viewport viewport;
    viewport.setScrollBarsShown (false, false);
    viewport.setViewedComponent (&overview, false);
    // Both sizes are set before the view position, because a viewport limits the position to what
    // its content allows.
    overview.setSize (width, height);
    viewport.setSize (viewWidth > 0 ? viewWidth : width, height);
    viewport.setViewPosition (viewX, 0);
    auto image = viewport.createComponentSnapshot (viewport.getLocalBounds(), true, 1.0f);
    viewport.setViewedComponent (nullptr, false);
    return image;
}

// Lists the rows from top to bottom, so front() is the highest one drawn. It works because the
// background stays transparent.
std::vector<int> overviewTestRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            rows.push_back (y);
    return rows;
}

struct QLOverviewComponentTest : ::testing::Test
{
    QLOverviewComponentTest()  { overview.setColour (QLOverviewComponent::waveformColourId, overviewTestColour); }

    void fill (int channels, size_t bytes = 4000)
    {
        for (int c = 0; c < channels; ++c)
            overview.setChannelData (overviewTestBlock (bytes, 0), c);
    }

    QLOverviewComponent overview;
};

TEST_F (QLOverviewComponentTest, LanesAndOverlayPlaceEachChannelOnItsCentreRow)
{
    overview.enableAutoOverlay();
    fill (1);
    EXPECT_EQ (overviewTestRows (overviewTestRender (overview, 400, 60), 10), std::vector<int> { 29 });
    EXPECT_TRUE (overview.areChannelsOverlaid());

    overview.clearChannels();
    fill (8);
    overview.enableAutoOverlay (false);
    // Automatic overlay has left the channels overlaid, so turning it off is not enough to get
    // lanes.
    overview.setChannelsOverlaid (false);
    const auto lanes = overviewTestRender (overview, 400, 400);
    // (400 - 2) / 8 gives lanes of 49 whole pixels, with the first centre at 24 and each next one
    // 49 lower.
    EXPECT_EQ (overviewTestRows (lanes, 10), (std::vector<int> { 24, 73, 122, 171, 220, 269, 318, 367 }));
    auto colour = overviewTestColour;
    // The hue turns by 0.03 from one lane to the next, starting from the plain waveform colour.
    for (int lane = 0; lane < 8; ++lane, colour = colour.withRotatedHue (0.03f))
        EXPECT_EQ (lanes.getPixelAt (10, 24 + 49 * lane), colour) << "lane " << lane;

    overview.enableAutoOverlay();
    const auto overlaid = overviewTestRender (overview, 400, 90);
    EXPECT_EQ (overviewTestRows (overlaid, 10), std::vector<int> { 44 });
    EXPECT_EQ (overlaid.getPixelAt (10, 44), overviewTestColour) << "overlaid channels share the first colour";
}

TEST_F (QLOverviewComponentTest, VisibleChannelsAndEmptySlotsDecideWhatIsDrawn)
{
    // Channel i's bytes are all 20 x i, so each channel lands on a row of its own: in two lanes
    // of 100 at height 202, row = centre - trunc (20 i x 202 / 2 / 256).
    for (int c = 0; c < 4; ++c)
        overview.setChannelData (overviewTestBlock (4000, 20 * c), c);
    juce::BigInteger mask;
    mask.setBit (1);
    mask.setBit (3);
    overview.setVisibleChannels (mask);
    // Channels 1 and 3 close up into the first two lanes, with centres 50 and 150. Their bytes of
    // 20 and 60 lift them by 7 and 23 rows, to 43 and 127.
    EXPECT_EQ (overviewTestRows (overviewTestRender (overview, 400, 202), 10), (std::vector<int> { 43, 127 }));

    overview.clearChannels();
    overview.setChannelData (overviewTestBlock (4000, 0), 0);
    overview.setChannelData (overviewTestBlock (4000, 40), 2);
    EXPECT_EQ (overview.getNumChannels(), 2);
    // Row 50 is the centre of the first of two lanes, so slot 2 still counts in the layout
    // although it is not drawn. With one lane the line would be at 100.
    EXPECT_EQ (overviewTestRows (overviewTestRender (overview, 400, 202), 10), std::vector<int> { 50 })
        << "drawing stops at the empty slot 1";
    // 3 has bits 0 and 1 set: clearing has dropped the earlier mask, and the new one follows the
    // channel count of 2.
    EXPECT_EQ (overview.getVisibleChannels(), juce::BigInteger (3));
    EXPECT_EQ (overview.getOverviewLength(), 4000);

    qltest::LogCapture log;
    // A refused slot, whether too high or negative, leaves the count as it was.
    overview.setChannelData (overviewTestBlock (10, 0), 30);
    overview.setChannelData (overviewTestBlock (10, 0), -1);
    EXPECT_EQ (overview.getNumChannels(), 2);
    EXPECT_TRUE (log.contains ("slot 30 refused"));
}

TEST_F (QLOverviewComponentTest, OnlyTheVisibleAreaIsRenderedAtTheScrollPosition)
{
    // 8000 bytes over 4000 pixels: silence, then full-scale bytes in the second half.
    QLOverviewComponent::Block block (new juce::MemoryBlock (8000, true));
    std::memset (static_cast<char*> (block->getData()) + 4000, 100, 4000);
    overview.setChannelData (block, 0);
    overview.setChannelsOverlaid (true);

    EXPECT_EQ (overviewTestRows (overviewTestRender (overview, 4000, 60, 400, 0), 200), std::vector<int> { 29 });
    // View x 200 is content x 3200, which at two bytes per pixel reads from byte 6400, in the loud
    // half. 100 x 60 / 256 gives the 23 rows.
    const auto scrolled = overviewTestRender (overview, 4000, 60, 400, 3000);
    EXPECT_EQ (overviewTestRows (scrolled, 200).front(), 29 - 23) << "bytes of 100 seen at view x 3000";

    // Few bytes per pixel: the outline is stroked and filled down to the centre line.
    overview.clearChannels();
    overview.setChannelData (overviewTestBlock (100, 64), 0);
    // The zoom is limited to 20. It goes back to 1 so that the outline below is drawn unscaled.
    overview.setVerticalZoom (50.0f);
    EXPECT_EQ (overview.getVerticalZoom(), 20.0f);
    overview.setVerticalZoom (1.0f);
    const auto outline = overviewTestRender (overview, 400, 60);
    // A byte of 64 at height 60 rises 64 x 60 / 256 = 15 rows, from the centre 29 up to 14. The
    // rows between have to be filled.
    for (int y = 15; y <= 28; ++y)
        EXPECT_GT (outline.getPixelAt (200, y).getAlpha(), 0) << y;
    EXPECT_EQ (outline.getPixelAt (200, 45).getAlpha(), 0);
}

TEST (QLSamplerPositions, DrawsAThinLineAtEachVoicePosition)
{
    QLSamplerPositions strip;
    strip.setSize (400, 30);
    juce::ValueTree voices ("voices");
    // Positions are fractions of the width, so 0.25 and 0.5 of 400 pixels put the lines at 100 and
    // 200.
    for (auto p : { 0.25, 0.5 })
        voices.appendChild (juce::ValueTree ("voice", { { "p", p } }), nullptr);
    strip.setPositions (voices);

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    const juce::Colour line (QLSamplerPositions::lineColour);
    for (int x : { 100, 200 })
    {
        const auto pixel = image.getPixelAt (x, 15);
        ASSERT_GT (pixel.getAlpha(), 0) << x;
        EXPECT_NEAR (pixel.getRed(), line.getRed(), 2) << x;
        EXPECT_NEAR (pixel.getBlue(), line.getBlue(), 2) << x;
    }
    for (int x : { 0, 50, 150, 300, 399 })
        EXPECT_EQ (image.getPixelAt (x, 15).getAlpha(), 0) << x;
}

} // namespace
