/*
 * Covers the image cache, its text hash, the live preferences of the mini waveform and the
 * rendering of waveform bytes into an image. The cache tests identify images by their width, which
 * makes it visible which of two stored under one key survived. The preference test edits the tree
 * after construction and expects the object to follow. The rendering test checks single pixels in
 * the lanes.
 */
#include "QLTestSupport.h"

#include "waveform/picturestore/LookupCache.h"
#include "waveform/cache/MiniWaveformPrefs.h"
#include "waveform/image/QLWaveformImage.h"

namespace
{
// One row is enough, as width alone tells the images apart.
juce::Image lookupImage (int width)
{
    return juce::Image (juce::Image::ARGB, width, 1, true);
}

TEST (LookupCache, EvictsTheOldestStoredWhateverIsRead)
{
    LookupCache cache (3);
    cache.put (1, lookupImage (1));
    cache.put (2, lookupImage (2));
    cache.put (3, lookupImage (3));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (cache.get (1).getWidth(), 1);    // reading does not protect it

    // The cache is full with 1, 2 and 3, so the oldest stored key, 1, goes despite its ten reads.
    cache.put (4, lookupImage (4));
    EXPECT_FALSE (cache.get (1).isValid());
    EXPECT_FALSE (cache.get (99).isValid());
    EXPECT_EQ (cache.size(), 3);

    // Storing again keeps the first image and makes the key the newest.
    cache.put (2, lookupImage (20));
    EXPECT_EQ (cache.get (2).getWidth(), 2);
    cache.put (5, lookupImage (5));
    EXPECT_FALSE (cache.get (3).isValid());
    EXPECT_TRUE (cache.get (2).isValid());

    const auto kept = cache.get (4);
    cache.clear();
    EXPECT_FALSE (cache.get (4).isValid());
    EXPECT_EQ (kept.getWidth(), 4);    // handles outlive their entries
}

TEST (LookupCache, TextHashMultipliesBy101AndWraps)
{
    EXPECT_EQ (LookupCache::hashText (""), 0u);
    // 'a' is 97 and 'b' is 98: 97 * 101 + 98 = 9895.
    EXPECT_EQ (LookupCache::hashText ("ab"), 9895u);
    juce::String longText;
    // The text mixes characters of one to four UTF-8 bytes, and twenty repeats take the hash far
    // past 64 bits, so the expected value pins both the handling of non-ASCII text and the
    // wrap-around.
    for (int i = 0; i < 20; ++i)
        longText += juce::String (juce::CharPointer_UTF8 ("Thunder/\xce\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"));
    EXPECT_EQ (LookupCache::hashText (longText), 16705295318562536240ull);
}

TEST (MiniWaveformPrefs, ReadsTheMiniChildAndFollowsItsChanges)
{
    // Without a "mini" child every field falls back to its default.
    juce::ValueTree none ("v5Prefs");
    MiniWaveformPrefs defaults (none);
    EXPECT_EQ (defaults.width, 100);
    EXPECT_EQ (defaults.height, 50);
    EXPECT_EQ (defaults.waveformColour.getARGB(), 0xffd3d3d3u);
    EXPECT_EQ (defaults.positionLineColour.getARGB(), 0xff00ff00u);

    juce::ValueTree prefsTree ("v5Prefs");
    juce::ValueTree mini ("mini");
    mini.setProperty ("width", 173, nullptr);
    mini.setProperty ("waveformColour", "ff112233", nullptr);
    prefsTree.appendChild (mini, nullptr);
    MiniWaveformPrefs prefs (prefsTree);
    EXPECT_EQ (prefs.width, 173);
    EXPECT_EQ (prefs.height, 50);
    EXPECT_EQ (prefs.waveformColour.getARGB(), 0xff112233u);

    // The tree handle shares its data with the child inside prefsTree, so these edits reach the
    // listening object. Removing a property restores its default, here 100, rather than keeping
    // the last value of 173.
    mini.setProperty ("height", 44, nullptr);
    mini.removeProperty ("width", nullptr);
    EXPECT_EQ (prefs.height, 44);
    EXPECT_EQ (prefs.width, 100);
}

TEST (QLWaveformImage, DrawsEachChannelInItsLaneInTheColour)
{
    QLWaveformImage::Blocks blocks;
    for (int c = 0; c < 2; ++c)
    {
        QLWaveformImage::Block block (new juce::MemoryBlock (20));
        auto* bytes = static_cast<juce::int8*> (block->getData());
        for (int p = 0; p < 10; ++p)
        {
            bytes[2 * p] = c == 0 ? 127 : 0;
            bytes[2 * p + 1] = c == 0 ? -127 : 0;
        }
        blocks.add (block);
    }
    // Two channels in 40 rows give lanes of 20 rows. Row 2 lies inside the full-scale first lane;
    // row 25 is in the second lane, whose centre is near row 30, so silence leaves it transparent.
    const auto image = QLWaveformImage::render (blocks, 10, 40, juce::Colour (0xff102030), 1.0f);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (image.getPixelAt (5, 2).getARGB(), 0xff102030u);     // full-scale lane 1
    EXPECT_EQ (image.getPixelAt (5, 25).getAlpha(), 0);              // silent lane 2, off its centre
    // No channels or a zero width give an invalid image, which callers must test for.
    EXPECT_FALSE (QLWaveformImage::render ({}, 10, 40, juce::Colours::white, 1.0f).isValid());
    EXPECT_FALSE (QLWaveformImage::render (blocks, 0, 40, juce::Colours::white, 1.0f).isValid());
}
}
