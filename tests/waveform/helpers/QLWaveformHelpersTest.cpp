/*
 * Checks three helpers: block compression, saved window bounds and a list model over a value tree.
 * Compression is tested by round trips and by damaged input that must give null. The window tests
 * store bounds as a preference, restore them against made-up display layouts and compare the
 * result, using a temporary support folder and an application reference held by their fixture. The
 * model test reads row texts and also paints a row into an image to examine its pixels.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "waveform/helpers/QLBlockCompression.h"
#include "waveform/helpers/QLWindowBounds.h"
#include "waveform/helpers/ValueTreeModel.h"
#include "../support/QLWaveformTestAudio.h"

#include <snappy.h>

namespace
{
// Gives null its own text, so a failed call cannot be mistaken for a valid empty block, which
// becomes "".
std::string helpersTestString (const std::unique_ptr<juce::MemoryBlock>& block)
{
    return block == nullptr ? std::string ("<null>") : std::string ((const char*) block->getData(), block->getSize());
}

struct QLWindowBoundsTest : ::testing::Test
{
    // The reference is taken in the constructor body, after the folder and support members have
    // been initialised. The destructor drops it while both still exist.
    QLWindowBoundsTest()  { application = QLApplication::getInstance(); }
    ~QLWindowBoundsTest() override  { application = nullptr; }

    // Overwrites the same preference on each call, so cases do not affect one another, then
    // restores into a fresh component with the given displays.
    juce::Rectangle<int> restored (juce::Rectangle<int> stored, const QLWindowBounds::DisplayAreas& displays)
    {
        application->setBoundsPreference ("testWindow", stored);
        juce::Component window;
        restoreWindowBounds (window, "testWindow", 640, 480, displays);
        return window.getBounds();
    }

    // Each entry in the display list pairs a full area with the part left free by task bars. Here
    // the two are equal.
    static QLWindowBounds::DisplayAreas oneDisplay()
    {
        return { { 0, 0, 1280, 800 }, { { { 0, 0, 1280, 800 }, { 0, 0, 1280, 800 } } } };
    }

    // Must stay declared before the support member, whose initialiser reads this folder.
    qltest::TempFolder folder;
    qlwavetest::ScopedSupportFolder support { folder.get() };
    QLApplication::Ptr application;
};

TEST (QLBlockCompression, RoundTripsAnyNonEmptyRangeAndGivesNullOnFailure)
{
    // A fixed seed keeps the noise the same from run to run.
    juce::Random random (7);
    std::string noise (100000, '\0');
    for (auto& c : noise)
        c = (char) random.nextInt (256);
    // Covers a single byte, repeated text, noise that hardly compresses and 1 MiB of zeros.
    const std::string inputs[] = { "x", "the same words, the same words, the same words", noise, std::string (1 << 20, '\0') };
    for (const auto& input : inputs)
    {
        const auto packed = compressBlock (input.data(), input.size());
        ASSERT_NE (packed, nullptr) << input.size();
        EXPECT_EQ (helpersTestString (uncompressBlock (*packed)), input) << input.size();
    }
    // The 1048576 zero bytes must shrink below 100000, which shows that the data is really
    // compressed and not just stored.
    EXPECT_LT (compressBlock (juce::MemoryBlock (1 << 20, true))->getSize(), 100000u);

    EXPECT_EQ (compressBlock ("abc", 0), nullptr);
    EXPECT_EQ (compressBlock (nullptr, 10), nullptr);
    EXPECT_EQ (compressBlock (juce::MemoryBlock()), nullptr);

    const auto packed = compressBlock (noise.data(), noise.size());
    std::string header;
    // Snappy writes a valid stream even for no input. compressBlock refuses an empty range, so the
    // stream for the last check has to be made directly.
    snappy::Compress ("", 0, &header);
    struct Case { const char* what; std::string bytes; };
    // Snappy data begins with the uncompressed length in 7-bit groups, where a set top bit means
    // that another byte follows. Six 0xff bytes never end that number. The last case encodes
    // 4294967295, and its explicit size of 6 keeps the trailing zero byte, which a plain literal
    // conversion would drop.
    const Case damaged[] = {
        { "no bytes", "" },
        { "no snappy length", "\xff\xff\xff\xff\xff\xff" },
        { "cut short", std::string ((const char*) packed->getData(), packed->getSize() / 2) },
        { "claims 4 GiB", std::string ("\xff\xff\xff\xff\x0f\x00", 6) },
    };
    for (const auto& c : damaged)
        EXPECT_EQ (uncompressBlock (c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    EXPECT_EQ (helpersTestString (uncompressBlock (header.data(), header.size())), "") << "an empty range stays empty";
}

TEST_F (QLWindowBoundsTest, StoredOriginCentresAndWindowsOffTheDisplaysAreCentredWithinThem)
{
    struct Case { const char* what; juce::Rectangle<int> stored; juce::Rectangle<int> expected; };
    // Centring 800 x 600 in 1280 x 800 gives x (1280 - 800) / 2 = 240 and y (800 - 600) / 2 = 100.
    // The third window would reach x 1800, past the display's edge at 1280, so it is centred too.
    // The last one is first cut down to the display's size.
    const Case cases[] = {
        { "stored at the origin", { 0, 0, 800, 600 }, { 240, 100, 800, 600 } },
        { "kept where it was", { 100, 50, 800, 600 }, { 100, 50, 800, 600 } },
        { "partly on a removed display", { 1000, 100, 800, 600 }, { 240, 100, 800, 600 } },
        { "larger than what remains", { 1500, 100, 1600, 900 }, { 0, 0, 1280, 800 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (restored (c.stored, oneDisplay()), c.expected) << c.what;

    // A task bar along the top of the second display: the title bar is moved below it.
    const QLWindowBounds::DisplayAreas two { { 0, 0, 1280, 800 },
                                             { { { 0, 0, 1280, 800 }, { 0, 0, 1280, 800 } },
                                               { { 1280, 0, 1280, 800 }, { 1280, 40, 1280, 760 } } } };
    // Just y changes, from 10 to 40, the top of the second display's free area. The size and x are
    // kept.
    EXPECT_EQ (restored ({ 1400, 10, 600, 400 }, two), juce::Rectangle<int> (1400, 40, 600, 400));

    // Nothing stored: the default size, centred on the real main display.
    juce::Component window;
    restoreWindowBounds (window, "neverStored", 640, 480);
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (primary, nullptr) << "runs under an X server";
    const auto main = primary->userArea;
    EXPECT_EQ (window.getBounds(), main.withSizeKeepingCentre (640, 480));

    window.setBounds (30, 40, 500, 300);
    saveWindowBounds (window, "savedWindow");
    // The fallback is an empty rectangle, so a save that stored nothing would fail here.
    EXPECT_EQ (application->getBoundsPreference ("savedWindow", {}), juce::Rectangle<int> (30, 40, 500, 300));
}

TEST (ValueTreeModel, ListsEachPropertyAsNameAndValueAndFollowsTheTree)
{
    juce::ValueTree tree ("session");
    tree.setProperty ("a", 1, nullptr);
    tree.setProperty ("b", "x", nullptr);
    ValueTreeModel model (tree);
    EXPECT_EQ (model.getNumRows(), 2);
    EXPECT_EQ (model.getRowText (0), "a : 1");
    EXPECT_EQ (model.getRowText (1), "b : x");
    // A row past the end gives empty text.
    EXPECT_EQ (model.getRowText (2), "");

    tree.setProperty ("sampleRate", 48000, nullptr);
    // The tree changed after the model was built, and the new row shows without any refresh call.
    EXPECT_EQ (model.getNumRows(), 3);
    EXPECT_EQ (model.getRowText (2), "sampleRate : 48000");

    auto paintRow = [&] (bool selected)
    {
        // The image starts fully transparent, so a pixel with some alpha was painted by the row.
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        model.paintListBoxItem (2, g, 200, 20, selected);
        return image;
    };
    const auto plain = paintRow (false), selected = paintRow (true);
    // lit counts painted pixels of the plain row, and different counts pixels that change with
    // selection. The first proves that text was drawn, without which the comparison would pass on
    // two blank images.
    int lit = 0, different = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
        {
            lit += plain.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            different += plain.getPixelAt (x, y) != selected.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (lit, 20);
    EXPECT_EQ (different, 0) << "selected rows look the same";
    EXPECT_EQ (plain.getPixelAt (0, 10).getAlpha(), 0) << "text starts 2 pixels in";
}

} // namespace
