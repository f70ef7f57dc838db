#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/cache/QLSpectroDBase.h"
#include "foundation/threads/JuceThreadQueue.h"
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

// A clear while the worker is inside a request: the pictures go at once, and the worker takes no
// request from the pending list until the clear has emptied it on the queue thread. The queue is
// held by a call of the test's own, so the emptying waits behind it for as long as the test looks.
TEST_F (QLWaveformCacheTest, ClearAllWhileBusyEmptiesPicturesAtOnceAndTakesNoRequestUntilThePendingListIsEmptied)
{
    std::mutex gateLock;
    std::condition_variable gate;
    bool armed = false, jobOpen = false, queueHeld = false, queueOpen = false;
    juce::String held;
    std::atomic<int> asked { 0 };

    QLWaveformCache cache (prefsTree);
    // The first request the worker takes once armed is held inside the provider.
    cache.primaryProvider = [&] (const juce::String& path)
    {
        ++asked;
        std::unique_lock<std::mutex> l (gateLock);
        if (armed && held.isEmpty())
        {
            held = path;
            gate.notify_all();
            gate.wait (l, [&] { return jobOpen; });
        }
        return cacheBlocks();
    };
    // Whatever an assertion cuts short, the worker and the queue are let go before the cache
    // waits for them.
    struct Release
    {
        std::function<void()> release;
        ~Release()  { release(); }
    } releaseAtEnd { [&]
    {
        {
            std::lock_guard<std::mutex> l (gateLock);
            jobOpen = queueOpen = true;
        }
        gate.notify_all();
    } };
    const auto waitFor = [&] (const std::function<bool()>& condition)
    {
        return qltest::waitUntil ([&]
        {
            std::lock_guard<std::mutex> l (gateLock);
            return condition();
        });
    };

    cache.requestWaveform ("/ready.wav");
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getCachedImage ("/ready.wav").isValid(); }));

    // As the cells ask: through the queue. A worker that wakes between the two takes the first
    // alone, and the queue thread then adds the second once the held request lets the list go.
    {
        std::lock_guard<std::mutex> l (gateLock);
        armed = true;
    }
    cache.postRequest ("/one.wav");
    cache.postRequest ("/two.wav");
    ASSERT_TRUE (waitFor ([&] { return held.isNotEmpty(); }));
    const auto other = held == "/one.wav" ? juce::String ("/two.wav") : juce::String ("/one.wav");

    cache.getQueue()->addCall ([&]
    {
        std::unique_lock<std::mutex> l (gateLock);
        queueHeld = true;
        gate.notify_all();
        gate.wait (l, [&] { return queueOpen; });
    });
    const int askedBeforeTheClear = asked.load();
    cache.clearAll();
    EXPECT_FALSE (cache.getCachedImage ("/ready.wav").isValid());
    {
        std::lock_guard<std::mutex> l (gateLock);
        jobOpen = true;
    }
    gate.notify_all();

    // Once the queue has come to the test's call, both requests were added; the list's count
    // waits for the held request's pass to end. The other request waits, untaken, while the
    // worker goes round (a sleeping one is woken by the cache's timer, which the loop runs).
    ASSERT_TRUE (waitFor ([&] { return queueHeld; }));
    EXPECT_EQ (cache.getNumPending(), 1);
    qltest::runMessageLoopFor (300);   // shows that the worker takes nothing while the clear waits
    EXPECT_EQ (cache.getNumPending(), 1);
    EXPECT_EQ (asked.load(), askedBeforeTheClear) << other << " was taken before the clear had emptied the list";

    {
        std::lock_guard<std::mutex> l (gateLock);
        queueOpen = true;
    }
    gate.notify_all();
    ASSERT_TRUE (qltest::waitUntil ([&] { return cache.getNumPending() == 0; }));
    qltest::runMessageLoopFor (100);   // shows that nothing takes the cleared request later
    EXPECT_EQ (asked.load(), askedBeforeTheClear);
    EXPECT_FALSE (cache.getCachedImage (other).isValid());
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
