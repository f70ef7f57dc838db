#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/cache/QLSpectroDBase.h"
#include "waveform/picturestore/LookupCache.h"
#include "waveform/cache/QLWaveformCache.h"
#include "waveform/reader/QLWaveformReader.h"
#include "../support/QLWaveformTestAudio.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
using Blocks = QLWaveformCache::Blocks;

Blocks cacheBlocks()
{
    QLWaveformCache::Block block (new juce::MemoryBlock (64));
    block->fillWith (100);
    return { block };
}

class QLWaveformCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLApplication::setSupportFolderOverride (support.get());
        application = QLApplication::getInstance();
    }
    void TearDown() override
    {
        application = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    qltest::TempFolder support;
    QLApplication::Ptr application;
    juce::ValueTree prefsTree { "v5Prefs" };
};

TEST_F (QLWaveformCacheTest, EachRequestIsItsOwnPassAskingTheSourcesAgain)
{
    QLWaveformCache cache (prefsTree);
    std::atomic<int> asked { 0 };
    cache.primaryProvider = [&] (const juce::String& path) { ++asked; return path == "/a.wav" ? cacheBlocks() : Blocks(); };
    int updates = 0;
    cache.waveformsUpdated.connect ([&] { ++updates; });

    cache.requestWaveform ("/a.wav");
    cache.requestWaveform ("/a.wav");
    EXPECT_EQ (cache.getNumPending(), 2);
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getNumPending() == 0 && updates > 0; }));
    EXPECT_EQ (asked.load(), 2);
    const auto picture = cache.getCachedImage ("/a.wav");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 100);
    EXPECT_EQ (picture.getHeight(), 50);
    EXPECT_FALSE (cache.getCachedImage ("/b.wav").isValid());
}

TEST_F (QLWaveformCacheTest, NullPicturesAreNotKeptSoALaterPictureShows)
{
    QLWaveformCache cache (prefsTree);
    cache.setPictureHeight (0);    // nothing can be drawn at this size
    cache.imageFromBlocks (cacheBlocks(), "/null.wav");
    EXPECT_FALSE (cache.getCachedImage ("/null.wav").isValid());

    cache.setPictureHeight (30);
    cache.imageFromBlocks (cacheBlocks(), "/null.wav");
    const auto picture = cache.getCachedImage ("/null.wav");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getHeight(), 30);
}

TEST_F (QLWaveformCacheTest, BurstsKeepTheNewest102Requests)
{
    QLWaveformCache cache (prefsTree);
    for (int i = 0; i < 150; ++i)
        cache.requestWaveform ("/burst/" + juce::String (i) + ".wav");
    EXPECT_EQ (cache.getNumPending(), 102);
}

TEST_F (QLWaveformCacheTest, UnavailablePathsAreIgnoredUntilClearAll)
{
    QLWaveformCache cache (prefsTree);
    const auto bad = support.child ("bad.wav");
    bad.replaceWithText ("not audio");
    cache.requestWaveform (bad.getFullPathName());
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.isUnavailable (bad.getFullPathName()); }));

    cache.requestWaveform (bad.getFullPathName());
    EXPECT_EQ (cache.getNumPending(), 0);

    cache.clearAll();
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getNumPending() == 0; }));
    EXPECT_FALSE (cache.isUnavailable (bad.getFullPathName()));
}

TEST_F (QLWaveformCacheTest, ClearAllWhileBusyEmptiesPicturesAtOnceAndTakesNoNewRequest)
{
    QLWaveformCache cache (prefsTree);
    std::mutex gateLock;
    std::condition_variable gate;
    bool open = false, entered = false;
    std::atomic<int> asked { 0 };
    cache.primaryProvider = [&] (const juce::String& path)
    {
        ++asked;
        if (path == "/slow.wav")
        {
            std::unique_lock<std::mutex> l (gateLock);
            entered = true;
            gate.notify_all();
            gate.wait (l, [&] { return open; });
        }
        return cacheBlocks();
    };
    // Whatever an assertion cuts short, the worker is let go before the cache waits for it.
    struct Release
    {
        std::function<void()> release;
        ~Release()  { release(); }
    } releaseAtEnd { [&]
    {
        {
            std::lock_guard<std::mutex> l (gateLock);
            open = true;
        }
        gate.notify_all();
    } };

    cache.requestWaveform ("/ready.wav");
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getCachedImage ("/ready.wav").isValid(); }));

    cache.requestWaveform ("/other.wav");
    cache.requestWaveform ("/slow.wav");
    // A worker that went to sleep before these requests is woken by the cache's timer, so the
    // message loop runs while the test waits for it to come to "/slow.wav".
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        std::lock_guard<std::mutex> l (gateLock);
        return entered;
    }));

    // Usually "/other.wav" still waits behind "/slow.wav" here; a worker that woke between the
    // two requests has taken it already. Either way nothing may be taken after the clear.
    const int askedBeforeTheClear = asked.load();
    cache.clearAll();
    EXPECT_FALSE (cache.getCachedImage ("/ready.wav").isValid());
    {
        std::lock_guard<std::mutex> l (gateLock);
        open = true;
    }
    gate.notify_all();

    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getNumPending() == 0; }));
    qltest::runMessageLoopFor (100);   // shows that nothing takes the cleared request later
    EXPECT_EQ (asked.load(), askedBeforeTheClear);
    EXPECT_FALSE (cache.getCachedImage ("/other.wav").isValid());
}

TEST_F (QLWaveformCacheTest, BuiltPicturesAreStoredUnderTheLocationAndTheDataUnderThePath)
{
    QLWaveformCache cache (prefsTree);
    const auto audio = support.child ("tone.wav");
    ASSERT_TRUE (qlwavetest::writeAudioFile (audio, 2, 44100.0, 512 * 30, qlwavetest::sine (220.0, 44100.0, 0.5f)));
    const auto path = audio.getFullPathName();

    std::atomic<int> secondary { 0 };
    cache.secondaryProvider = [&] (const juce::String&) { ++secondary; return Blocks(); };
    cache.requestWaveform (path);
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getCachedImage (path).isValid(); }));
    EXPECT_EQ (secondary.load(), 2);    // the worker asks it, then the reader before building
    EXPECT_EQ (QLSpectroDBase::getInstance()->loadOverviews (path).size(), 2);
}
}
