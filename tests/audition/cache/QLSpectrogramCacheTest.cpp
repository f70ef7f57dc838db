/*
 * These tests drive the spectrogram cache through real files and watch it from three sides: the
 * imageReady callback, the imagesChanged signal and its queries. A request passes a path, a job
 * number and a row; the analysis yields a grey image, and getImage returns a coloured one. Work
 * runs on the cache's own thread, so the tests wait for conditions, or hold that thread at a gate
 * while they count the queue. Preferences are changed through a shared tree to show that the cache
 * follows them.
 */
#include "QLTestSupport.h"

#include "audition/cache/QLSpectrogramCache.h"
#include "../../waveform/support/QLWaveformTestAudio.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
// Makes a uniform thumbnail of 173 by 44 single-channel pixels. Each pixel is one byte, so writing
// the level through its pointer sets the whole pixel.
juce::Image spectroGrey (juce::uint8 level)
{
    juce::Image image (juce::Image::SingleChannel, 173, 44, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 173; ++x)
            *data.getPixelPointer (x, y) = level;
    return image;
}

// Holds the cache thread inside imageReady until opened.
struct SpectroGate
{
    // Setting entered before blocking lets the test know the thread has arrived. The wait gives up
    // the lock while it sleeps, otherwise release could never take it to set open.
    void wait()
    {
        std::unique_lock<std::mutex> l (lock);
        entered = true;
        changed.notify_all();
        changed.wait (l, [this] { return open; });
    }
    // Returns false when the time runs out, so a callback that never comes fails the test instead
    // of hanging it.
    bool waitUntilEntered()
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, qltest::waitDuration, [this] { return entered; });
    }
    void release()
    {
        { std::lock_guard<std::mutex> l (lock); open = true; }
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    // Neither flag is ever reset: once open is true, later callbacks pass through wait without
    // blocking.
    bool entered = false, open = false;
};

class QLSpectrogramCacheTest : public ::testing::Test
{
protected:
    juce::String sineFile (const char* name)
    {
        const auto file = folder.child (name);
        EXPECT_TRUE (qlwavetest::writeAudioFile (file, 1, 22050.0, 4096, qlwavetest::sine (1000.0, 22050.0)));
        return file.getFullPathName();
    }

    // Must be declared before support, which is built from a child of this folder and is destroyed
    // first.
    qltest::TempFolder folder;
    qlwavetest::ScopedSupportFolder support { folder.child ("support") };
    juce::ValueTree prefsTree { "v5Prefs" };
};

TEST_F (QLSpectrogramCacheTest, AnalysesFilesIntoColouredThumbnailsAndRemembersFailures)
{
    QLSpectrogramCache cache (prefsTree);
    // Atomic because the callback raises it on the cache thread while the test reads it.
    std::atomic<int> ready { 0 };
    cache.imageReady = [&] (int row, const juce::String&, const juce::Image& grey)
    {
        EXPECT_EQ (row, 7);
        EXPECT_EQ (grey.getWidth(), 173);
        EXPECT_EQ (grey.getFormat(), juce::Image::SingleChannel);
        ++ready;
    };
    int changes = 0;
    cache.imagesChanged.connect ([&] { ++changes; });

    const auto path = sineFile ("tone.wav");
    cache.request (path, 1, 7);
    ASSERT_TRUE (qltest::waitUntil ([&] { return changes > 0; }));
    EXPECT_EQ (ready.load(), 1);
    const auto image = cache.getImage (7, path);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    EXPECT_EQ (image.getHeight(), 44);

    const auto missing = folder.child ("missing.wav").getFullPathName();
    cache.request (missing, 2, 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.hasFailed (missing); }));
    // A new job number does not help a path already known to have failed: nothing is queued until
    // clearAll forgets the failure.
    cache.request (missing, 3, 0);
    EXPECT_EQ (cache.getNumQueued(), 0);
    cache.clearAll();
    EXPECT_FALSE (cache.hasFailed (missing));
    EXPECT_EQ (cache.getNumImages(), 0);
}

TEST_F (QLSpectrogramCacheTest, KeepsTheNewest20RequestsAndIgnoresTheCurrentJob)
{
    QLSpectrogramCache cache (prefsTree);
    SpectroGate gate;
    cache.imageReady = [&] (int, const juce::String&, const juce::Image&) { gate.wait(); };

    cache.request (sineFile ("first.wav"), 100, 0);
    // From here the first job is stuck in its callback, so nothing leaves the queue and the counts
    // below are exact.
    ASSERT_TRUE (gate.waitUntilEntered());

    cache.request ("/elsewhere/first.wav", 100, 0);    // the job being worked on
    EXPECT_EQ (cache.getNumQueued(), 0);

    juce::StringArray paths;
    // 25 requests for a queue of 20 push out the oldest five, numbers 0 to 4.
    for (int i = 0; i < 25; ++i)
    {
        paths.add (folder.child ("none" + juce::String (i) + ".wav").getFullPathName());
        cache.request (paths[i], i, i);
    }
    EXPECT_EQ (cache.getNumQueued(), 20);
    cache.request (paths[24], 24, 24);    // already waiting: only wakes the thread
    EXPECT_EQ (cache.getNumQueued(), 20);

    gate.release();
    // Path 5 is the oldest one kept. The checks below need all newer ones to have failed by then,
    // so they rely on the queue being worked from the newest back.
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.hasFailed (paths[5]); }));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ (cache.hasFailed (paths[i]), i >= 5) << i;
}

TEST_F (QLSpectrogramCacheTest, ProviderThumbnailsSkipTheAnalysisAndFollowTheColourScheme)
{
    // Set before the cache is built, so the first image shows that the constructor reads the
    // scheme.
    prefsTree.setProperty ("spectrumColour", 1, nullptr);
    QLSpectrogramCache cache (prefsTree);
    std::atomic<int> analysed { 0 };
    cache.imageReady = [&] (int, const juce::String&, const juce::Image&) { ++analysed; };
    cache.imageProvider = [] (int, const juce::String& path) { return path.endsWith ("kept.wav") ? spectroGrey (128) : juce::Image(); };

    const auto path = sineFile ("kept.wav");
    const auto first = cache.getImage (0, path);
    ASSERT_TRUE (first.isValid());
    EXPECT_NEAR (first.getPixelAt (3, 3).getHue(), 0.666f, 0.01f);

    // Empties the cache so that the count of one below can only come from the request.
    cache.clearAll();
    cache.request (path, 1, 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getNumImages() == 1; }));
    qltest::runMessageLoopFor (50);   // shows that no analysis follows
    EXPECT_EQ (analysed.load(), 0);

    // The coloured images are dropped on a scheme change; the next getImage colours the provider's
    // grey again.
    prefsTree.setProperty ("spectrumColour", 5, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getNumImages() == 0; }));
    EXPECT_FLOAT_EQ (cache.getHue(), 0.15134f);
    const auto recoloured = cache.getImage (0, path);
    ASSERT_TRUE (recoloured.isValid());
    EXPECT_NEAR (recoloured.getPixelAt (3, 3).getHue(), 0.15134f, 0.01f);
    // The grey level survives as brightness: 128 of 255 is about 0.502, whatever the hue.
    EXPECT_NEAR (recoloured.getPixelAt (3, 3).getBrightness(), 128.0f / 255.0f, 0.01f);
}

TEST_F (QLSpectrogramCacheTest, TracksTheSavePathOnlyWhenTheFolderExists)
{
    prefsTree.setProperty ("spectralSavePath", folder.get().getFullPathName(), nullptr);
    QLSpectrogramCache cache (prefsTree);
    EXPECT_EQ (cache.getSavePath(), folder.get());
    // This child folder is never created, so the path falls back to an empty File rather than
    // keeping the earlier folder.
    prefsTree.setProperty ("spectralSavePath", folder.child ("nowhere").getFullPathName(), nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getSavePath() == juce::File(); }));
}
}
