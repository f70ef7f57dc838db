/*
 * Builds overviews with QLWaveformThread from generated audio files and checks the bytes, the
 * announcements and how a build ends. startBuild returns false when no decoder opens; otherwise a
 * worker does the reading, and ThreadEvents collects progress, built, ready and finished under one
 * mutex. HTTP addresses go to the fixture's stream factory, which serves files of the temp folder
 * through SlowAudioStream, so that a build lasts long enough to be watched, replaced or destroyed.
 * Tests wait for the finished callback, by which time the built and ready signals have come, and
 * run the message loop a little longer where they must show that nothing follows.
 */
#include "QLTestSupport.h"

#include "audition/decoders/QTManager.h"
#include "waveform/reader/QLWaveformThread.h"
#include "../support/QLWaveformTestAudio.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
using ThreadBlocks = QLWaveformThread::Blocks;

// The length is passed explicitly so that zero bytes, which are ordinary overview values, stay in
// the string. A null block compares as an empty one.
std::string threadTestBytes (const QLWaveformThread::Block& block)
{
    return block == nullptr ? std::string() : std::string ((const char*) block->getData(), block->getSize());
}

// Serves a file's bytes a little at a time with a pause before each read, as a slow server
// would, so that a build lasts long enough for several progress ticks.
class SlowAudioStream : public juce::InputStream
{
public:
    // The content is copied, so the factory's local block may go; the counter is held by reference
    // and has to outlive the stream.
    SlowAudioStream (const juce::MemoryBlock& content, std::atomic<int>& liveStreams, int pauseMs)
        : data (content), live (liveStreams), pause (pauseMs)
    {
        ++live;
    }
    ~SlowAudioStream() override  { --live; }

    juce::int64 getTotalLength() override  { return (juce::int64) data.getSize(); }
    bool isExhausted() override            { return position >= (juce::int64) data.getSize(); }
    juce::int64 getPosition() override     { return position; }
    bool setPosition (juce::int64 p) override
    {
        position = juce::jlimit ((juce::int64) 0, (juce::int64) data.getSize(), p);
        return true;
    }
    int read (void* dest, int bytes) override
    {
        juce::Thread::sleep (pause);
        // The smallest of the request, 4096 and what is left: a 10000-byte file asked for 8192 at
        // a time gives 4096, 4096, 1808 and then 0. Callers have to cope with short reads.
        const int n = (int) std::min<juce::int64> ({ (juce::int64) bytes, 4096, (juce::int64) data.getSize() - position });
        if (n <= 0)
            return 0;
        std::memcpy (dest, static_cast<const char*> (data.getData()) + position, (size_t) n);
        position += n;
        return n;
    }

private:
    juce::MemoryBlock data;
    std::atomic<int>& live;
    int pause;
    juce::int64 position = 0;
};

// Everything one build announces, from whichever thread.
struct ThreadEvents
{
    explicit ThreadEvents (QLWaveformThread& build)
    {
        build.channelProgress = [this] (QLWaveformThread::Block block)
        {
            std::lock_guard<std::mutex> g (lock);
            // Keeps the bytes and not the block, so that a record stays as it was at that tick
            // even if the block is written to later.
            progress.push_back (threadTestBytes (block));
        };
        build.buildFinished = [this] (const ThreadBlocks& blocks, const juce::String& path)
        {
            std::lock_guard<std::mutex> g (lock);
            finished.push_back ({ blocks, path });
        };
        build.overviewBuilt.connect ([this] (const ThreadBlocks& blocks, const juce::String& path, const juce::String& key)
        {
            std::lock_guard<std::mutex> g (lock);
            built.push_back ({ blocks, path + "|" + key });
        });
        build.overviewReady.connect ([this] (const ThreadBlocks& blocks, const juce::String& path)
        {
            std::lock_guard<std::mutex> g (lock);
            ready.push_back ({ blocks, path });
        });
    }

    struct Event { ThreadBlocks blocks; juce::String text; };

    size_t count (const std::vector<Event>& list)  { std::lock_guard<std::mutex> g (lock); return list.size(); }
    size_t progressCount()                         { std::lock_guard<std::mutex> g (lock); return progress.size(); }

    std::mutex lock;
    std::vector<std::string> progress;
    std::vector<Event> finished, built, ready;
};

class QLWaveformThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is a static hook that captures the fixture, so TearDown has to remove it
        // before the fixture goes.
        QTManager::setHttpStreamFactory ([this] (const juce::String& url) -> std::unique_ptr<juce::InputStream>
        {
            {
                std::lock_guard<std::mutex> g (urlLock);
                askedUrls.add (url);
            }
            // The last part of the address names a file in the temp folder; a file that cannot be
            // loaded gives a null stream, which stands for a failed request.
            const auto file = folder.child (url.fromLastOccurrenceOf ("/", false, false));
            juce::MemoryBlock content;
            if (! file.loadFileAsData (content))
                return nullptr;
            return std::make_unique<SlowAudioStream> (content, liveStreams, 1);
        });
    }
    void TearDown() override  { QTManager::setHttpStreamFactory ({}); }

    juce::String write (const char* name, int channels, juce::int64 frames, qlwavetest::SampleFunction sample)
    {
        const auto file = folder.child (name);
        // EXPECT and not ASSERT, since a fatal GoogleTest assertion needs a function that returns
        // void.
        EXPECT_TRUE (qlwavetest::writeAudioFile (file, channels, 44100.0, frames, sample));
        return file.getFullPathName();
    }

    qltest::TempFolder folder;
    qlwavetest::ScopedSupportFolder support { folder.get() };
    std::atomic<int> liveStreams { 0 };
    std::mutex urlLock;
    juce::StringArray askedUrls;
};

qlwavetest::SampleFunction constantLevels (float left, float right)
{
    return [=] (int channel, juce::int64) { return channel == 0 ? left : right; };
}

TEST_F (QLWaveformThreadTest, ThousandFramesGiveFourBytesPerChannelDeliveredOnceTheFileIsRead)
{
    const auto path = write ("short.wav", 2, 1000, constantLevels (0.5f, -0.25f));

    QLWaveformThread build;
    ThreadEvents events (build);
    ASSERT_TRUE (build.startBuild (path, "key"));
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.finished) == 1; }));

    // The decoder reports its end only after one more, silent, buffer: the build stops at the
    // file's own length instead, so no (0, 0) pair trails the overview. The second buffer holds
    // 488 frames and silence.
    ASSERT_EQ (events.built.size(), 1u);
    EXPECT_EQ (events.built[0].text, path + "|key");
    const auto& blocks = events.built[0].blocks;
    ASSERT_EQ (blocks.size(), 2);
    // Each 512-frame block gives a (maximum, minimum) pair of signed bytes: 0.5 becomes 0x40 and
    // -0.25 becomes 0xe0, which is -32. In the second pair the silence supplies the 0, as minimum
    // here and as maximum on the next channel. The length is spelled out because the literal
    // contains a zero byte.
    EXPECT_EQ (threadTestBytes (blocks[0]), std::string ("\x40\x40\x40\x00", 4));
    EXPECT_EQ (threadTestBytes (blocks[1]), std::string ("\xe0\xe0\x00\xe0", 4));

    ASSERT_EQ (events.ready.size(), 1u);
    EXPECT_EQ (events.ready[0].blocks[0], blocks[0]) << "both signals carry the same blocks";
    EXPECT_EQ (events.finished[0].text, path);
    EXPECT_EQ (threadTestBytes (events.finished[0].blocks[1]), threadTestBytes (blocks[1]));

    // The completing tick reports every channel once more, and then the timer has stopped.
    const auto reported = events.progressCount();
    EXPECT_GE (reported, 2u);
    qltest::runMessageLoopFor (500);   // two ticks and more: shows that no report follows
    EXPECT_EQ (events.progressCount(), reported);
    for (const auto& p : events.progress)
        EXPECT_EQ (p.size(), 4u);
}

TEST_F (QLWaveformThreadTest, ProgressBlocksHaveTheFinalLengthWithAZeroTail)
{
    // Served slowly, and longer than the decoder's read-ahead, whose first fill takes 1048576
    // frames at once: the rest arrives 512 frames at a time, while the 200 ms tick watches.
    const juce::int64 frames = 44100 * 30;
    // Of the 1323000 frames, 274424 remain after the first fill, about 536 reads of 512 for a tick
    // to fall between.
    write ("slow.wav", 1, frames, qlwavetest::sine (50.0, 44100.0, 0.9f));

    QLWaveformThread build;
    ThreadEvents events (build);
    ASSERT_TRUE (build.startBuild ("http://example.test/slow.wav", "slow"));
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.finished) == 1; }, 60.0));

    const auto final = threadTestBytes (events.finished[0].blocks[0]);
    ASSERT_EQ ((int) final.size(), QLWaveformThread::expectedBytes (frames));
    // 1323000 / 512 is just under 2584, and the unfinished last block counts as a whole one, with
    // two bytes for each block.
    ASSERT_EQ (final.size(), 2u * 2584u);

    size_t partial = 0;
    for (const auto& p : events.progress)
    {
        ASSERT_EQ (p.size(), final.size());
        size_t same = 0;
        // Measures the part that already agrees with the final overview; whatever follows must be
        // zero. With a final 40 c0 30 d0, a tick of 40 c0 00 00 has same = 2 and passes, while 40
        // c0 11 00 fails.
        while (same < p.size() && p[same] == final[same])
            ++same;
        if (same < p.size())
            ++partial;
        for (size_t i = same; i < p.size(); ++i)
            ASSERT_EQ (p[i], 0) << "byte " << i << " of a block delivered before its end";
    }
    EXPECT_GE (partial, 1u) << "no tick came while the build was running";
    // The tick that completes the build delivers the whole overview, so a display fed by progress
    // alone ends with the full data.
    EXPECT_EQ (events.progress.back(), final);
}

TEST_F (QLWaveformThreadTest, SplitPairBuildsOneOverviewInSiblingOrder)
{
    const auto left = write ("Take.L.wav", 1, 2048, constantLevels (0.5f, 0.5f));
    write ("Take.R.wav", 1, 2048, constantLevels (-0.25f, -0.25f));
    write ("Solo.L.wav", 1, 2048, constantLevels (0.5f, 0.5f));
    // Solo.R.wav exists under the sibling's name but cannot be decoded, so the build has to go on
    // with one channel.
    folder.child ("Solo.R.wav").replaceWithText ("not audio");

    struct Case { const char* what; juce::String path; std::vector<int> firstBytes; };
    const Case cases[] = {
        { "a pair", left, { 0x40, -0x20 } },
        { "a second member that does not open", folder.child ("Solo.L.wav").getFullPathName(), { 0x40 } },
    };
    for (const auto& c : cases)
    {
        QLWaveformThread build;
        ThreadEvents events (build);
        ASSERT_TRUE (build.startBuild (c.path, {})) << c.what;
        ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.finished) == 1; })) << c.what;
        const auto& blocks = events.built[0].blocks;
        ASSERT_EQ ((size_t) blocks.size(), c.firstBytes.size()) << c.what;
        for (int i = 0; i < blocks.size(); ++i)
        {
            EXPECT_EQ (blocks[i]->getSize(), 8u) << c.what;
            EXPECT_EQ ((int) static_cast<const juce::int8*> (blocks[i]->getData())[0], c.firstBytes[(size_t) i]) << c.what;
        }
    }
}

TEST_F (QLWaveformThreadTest, UrlsAreNeverSearchedForSiblings)
{
    write ("Take.L.wav", 1, 2048, constantLevels (0.5f, 0.5f));
    write ("Take.R.wav", 1, 2048, constantLevels (-0.25f, -0.25f));

    QLWaveformThread build;
    ThreadEvents events (build);
    ASSERT_TRUE (build.startBuild ("http://example.test/Take.L.wav", {}));
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.finished) == 1; }));
    // Take.R.wav could be served too, so one block and one asked address show that no sibling was
    // tried.
    EXPECT_EQ (events.built[0].blocks.size(), 1);
    std::lock_guard<std::mutex> g (urlLock);
    EXPECT_EQ (askedUrls, juce::StringArray ("http://example.test/Take.L.wav"));
}

TEST_F (QLWaveformThreadTest, NothingStartsAndNothingFollowsWhenNoDecoderOpens)
{
    folder.child ("text.wav").replaceWithText ("plain words, no audio");
    const juce::String paths[] = { folder.child ("missing.wav").getFullPathName(),
                                   folder.child ("text.wav").getFullPathName(),
                                   "http://example.test/missing.wav", "" };
    for (const auto& path : paths)
    {
        QLWaveformThread build;
        ThreadEvents events (build);
        EXPECT_FALSE (build.startBuild (path, "key")) << path;
        // The failure is reported by the return value alone: no thread is left running, and none
        // of the four announcements is made.
        EXPECT_FALSE (build.isThreadRunning()) << path;
        qltest::runMessageLoopFor (300);   // shows that no signal follows
        EXPECT_EQ (events.progressCount() + events.count (events.finished) + events.count (events.built) + events.count (events.ready), 0u) << path;
    }
}

TEST_F (QLWaveformThreadTest, NewBuildStopsTheRunningOneWhoseSignalsNeverFollow)
{
    write ("long.wav", 1, 44100 * 60, qlwavetest::sine (50.0, 44100.0));
    const auto second = write ("short.wav", 1, 1000, constantLevels (0.5f, 0.5f));

    QLWaveformThread build;
    ThreadEvents events (build);
    ASSERT_TRUE (build.startBuild ("http://example.test/long.wav", "first"));
    // Progress has to be seen first; otherwise the second start might come before the first build
    // had anything to announce.
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.progressCount() > 0; }));
    ASSERT_TRUE (build.startBuild (second, "second"));
    // The second build reads a local file and opens no SlowAudioStream, so the counter covers the
    // first build alone.
    EXPECT_EQ (liveStreams.load(), 0) << "the first build's decoder is released";
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.finished) == 1; }));
    qltest::runMessageLoopFor (300);   // shows that none of the first build's signals follows

    ASSERT_EQ (events.built.size(), 1u);
    EXPECT_EQ (events.built[0].text, second + "|second");
    ASSERT_EQ (events.ready.size(), 1u);
    EXPECT_EQ (events.finished[0].text, second);
}

TEST_F (QLWaveformThreadTest, DestroyingDuringABuildWaitsForTheWorkerAndAnnouncesNothing)
{
    write ("long.wav", 1, 44100 * 60, qlwavetest::sine (50.0, 44100.0));

    // Held by pointer so that it can be destroyed in mid-build while the recorder is still there
    // to notice a late signal.
    auto build = std::make_unique<QLWaveformThread>();
    ThreadEvents events (*build);
    ASSERT_TRUE (build->startBuild ("http://example.test/long.wav", "first"));
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.progressCount() > 0; }));
    build.reset();

    EXPECT_EQ (liveStreams.load(), 0) << "the worker and its decoder are gone when the destructor returns";
    qltest::runMessageLoopFor (300);   // shows that nothing is announced afterwards
    // Progress is left out of the sum, since some had to come before the reset.
    EXPECT_EQ (events.count (events.built) + events.count (events.ready) + events.count (events.finished), 0u);
}
} // namespace
