#include "ResultsTestSupport.h"

#include "app/results/ArtworkThread.h"
#include "app/results/QLArtworkThumbnails.h"
#include "app/results/QLBatchHelper.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace
{
using qltest::CountingProvider;

juce::MemoryBlock pngOf (juce::Colour colour, int size = 64)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

struct ArtworkThreads : public qltest::ResultsFixture
{
    juce::File thumbs = env.support.getChildFile ("LaunchPad").getChildFile ("Thumbs");

    ArtworkThreads()
    {
        // Hash h is red in the library, so a test can tell by colour where a painted image came
        // from.
        provider.artwork["h"] = pngOf (juce::Colours::red);
        model->setDataProvider (&provider);
        // Thumbnail files carry a size in their names: with this row height h is stored as
        // h4040.png, with a height of 60 as h6060.png.
        table.setRowHeight (50);
    }

    void paintArtwork (int row)  { paintCell (row, QLListboxModel::artworkColumn, 56, table.getRowHeight()); }

    bool settled()
    {
        // The model may have no thread yet, which counts as not settled. An empty queue says
        // nothing about success, so tests also look at the cache, the files or the call count.
        auto* thread = model->getArtworkThread();
        return thread != nullptr && thread->getNumRequests() == 0;
    }
};

TEST_F (ArtworkThreads, RowsSharingAHashShareOneThumbnailFileAndOneImage)
{
    provider.hashes[CountingProvider::idAt (0)] = "h";
    provider.hashes[CountingProvider::idAt (1)] = "h";

    paintArtwork (0);
    // Row 1 is painted after the image for row 0 is cached, so a second read could only come from
    // failing to share it.
    ASSERT_TRUE (qltest::waitUntil ([this] { return settled() && model->getArtworkThread()->getNumCachedImages() == 1; }));
    paintArtwork (1);
    ASSERT_TRUE (qltest::waitUntil ([this] { return settled(); }));
    qltest::runMessageLoopFor (50);   // shows that no second read follows

    EXPECT_EQ (model->getArtworkThread()->getNumCachedImages(), 1);
    EXPECT_EQ (provider.artworkCalls.load(), 1);
    EXPECT_TRUE (thumbs.getChildFile ("h4040.png").existsAsFile());
    EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto cell = paintCell (1, QLListboxModel::artworkColumn, 56, 50);
    // The middle of a 56 by 50 cell, well inside the picture.
    EXPECT_EQ (cell.getPixelAt (28, 25), juce::Colours::red);
}

TEST_F (ArtworkThreads, AThumbnailOnDiskIsUsedWithoutAskingTheLibrary)
{
    thumbs.createDirectory();
    // Blue on disk against red in the library for the same hash: a blue cell proves that the file
    // was used.
    thumbs.getChildFile ("h4040.png").replaceWithData (pngOf (juce::Colours::blue, 40).getData(), pngOf (juce::Colours::blue, 40).getSize());
    provider.hashes[CountingProvider::idAt (0)] = "h";

    paintArtwork (0);
    ASSERT_TRUE (qltest::waitUntil ([this] { return settled() && model->getArtworkThread()->getNumCachedImages() == 1; }));
    EXPECT_EQ (provider.artworkCalls.load(), 0);
    EXPECT_EQ (paintCell (0, QLListboxModel::artworkColumn, 56, 50).getPixelAt (28, 25), juce::Colours::blue);
}

TEST_F (ArtworkThreads, ANewRowHeightMakesNewKeysAndFilesAndKeepsTheOldFiles)
{
    provider.hashes[CountingProvider::idAt (0)] = "h";
    paintArtwork (0);
    ASSERT_TRUE (qltest::waitUntil ([this] { return thumbs.getChildFile ("h4040.png").existsAsFile() && settled(); }));

    // Gives the library its databasePrefs entry, where its row height is kept, before the height
    // changes.
    app.displayPrefs.getOrCreateChildWithName ("databasePrefs", nullptr).getOrCreateChildWithName (provider.uuid, nullptr);
    model->setRowHeight (60);
    // The change of height empties the image cache. Painting after that makes a request under the
    // new size.
    ASSERT_TRUE (qltest::waitUntil ([this] { return model->getArtworkThread()->getNumCachedImages() == 0; }));
    paintArtwork (0);
    ASSERT_TRUE (qltest::waitUntil ([this] { return thumbs.getChildFile ("h6060.png").existsAsFile() && settled(); }));

    EXPECT_TRUE (thumbs.getChildFile ("h4040.png").existsAsFile());
    // One read for each size: the second thumbnail is not made from the first file.
    EXPECT_EQ (provider.artworkCalls.load(), 2);
}

TEST_F (ArtworkThreads, UndecodableArtworkKeepsThePlaceholderAndIsAskedForAgain)
{
    // 13 is the length of the text without its terminating zero.
    provider.artwork["bad"] = juce::MemoryBlock ("not a picture", 13);
    provider.hashes[CountingProvider::idAt (0)] = "bad";

    paintArtwork (0);
    const auto placeholder = paintCell (0, QLListboxModel::artworkColumn, 56, 50);
    // Two paints lead to at least two reads and the next paint to a third, because a failed decode
    // leaves nothing in the cache to answer from. Lower bounds let extra reads pass.
    ASSERT_TRUE (qltest::waitUntil ([this] { return settled() && provider.artworkCalls.load() >= 2; }));
    paintArtwork (0);
    ASSERT_TRUE (qltest::waitUntil ([this] { return settled() && provider.artworkCalls.load() >= 3; }));

    EXPECT_EQ (model->getArtworkThread()->getNumCachedImages(), 0);
    EXPECT_GT (placeholder.getPixelAt (25, 25).getAlpha(), 0);
    EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (ArtworkThreads, HashesWithPathCharactersNeverLeaveTheThumbnailFolder)
{
    // A hash becomes part of a file name, so dots, slashes and the empty string are refused. The
    // longest accepted length is 128, hence the pair of 128 and 129.
    const juce::String unsafe[] = { "../../x", "a/b", "..", "", "x.y", juce::String::repeatedString ("a", 129) };
    for (auto& hash : unsafe)
        EXPECT_FALSE (QLArtworkThumbnails::isSafeHash (hash)) << hash;
    for (auto* hash : { "h", "0A_z-9", "a" })
        EXPECT_TRUE (QLArtworkThumbnails::isSafeHash (hash)) << hash;
    EXPECT_TRUE (QLArtworkThumbnails::isSafeHash (juce::String::repeatedString ("a", 128)));

    qltest::LogCapture log;
    provider.artwork["../../x"] = pngOf (juce::Colours::green);
    provider.hashes[CountingProvider::idAt (0)] = "../../x";
    paintArtwork (0);
    // A refused hash still gets its picture: the image is cached in memory and painted, but no
    // thumbnail is written.
    ASSERT_TRUE (qltest::waitUntil ([this] { return settled() && model->getArtworkThread()->getNumCachedImages() == 1; }));

    EXPECT_EQ (paintCell (0, QLListboxModel::artworkColumn, 56, 50).getPixelAt (28, 25), juce::Colours::green);
    // From LaunchPad/Thumbs, ../../x4040.png would resolve to this place in the support folder.
    EXPECT_FALSE (env.support.getChildFile ("x4040.png").exists());
    EXPECT_FALSE (thumbs.getParentDirectory().getParentDirectory().getChildFile ("x4040.png").exists());
    EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles), 0);
}

/** A library whose first artwork read waits until released, recording the order of reads. */
struct GatedProvider : public CountingProvider
{
    juce::WaitableEvent started, release;
    std::mutex lock;
    juce::StringArray order;

    boost::shared_ptr<juce::MemoryBlock> getArtworkForHash (const juce::String& hash) override
    {
        {
            // Reads arrive on the artwork thread. The lock is given up before the wait below, so
            // it is not held while the gate is closed.
            std::lock_guard<std::mutex> l (lock);
            order.add (hash);
        }
        if (hash == "first")
        {
            started.signal();
            // The timeout lets the thread go on, and so end, even if a test fails before it
            // signals release.
            release.wait (qltest::waitMilliseconds);
        }
        return boost::make_shared<juce::MemoryBlock> (pngOf (juce::Colours::white, 8));
    }
};

TEST (ArtworkThread, RequestsQueuedWhileBusyAreServedNewestFirstAndTheCacheHoldsAHundred)
{
    TestApplication env;
    env.start();
    qltest::TempFolder folder;
    GatedProvider provider;
    {
        // Declared in an inner block so that the thread is gone before the provider and the folder
        // it uses.
        ArtworkThread thread (&provider, nullptr, 8, folder.get());
        thread.requestArtwork (1, "first");
        thread.notify();
        // Once this returns, the thread is inside the read of first and cannot take a, b or c
        // while they are being queued.
        ASSERT_TRUE (provider.started.wait (qltest::waitMilliseconds));
        for (auto* hash : { "a", "b", "c" })
            thread.requestArtwork ((std::uint64_t) juce::String (hash).hashCode64(), hash);
        provider.release.signal();
        ASSERT_TRUE (qltest::waitUntil ([&] { return thread.getNumRequests() == 0; }));
        EXPECT_EQ (provider.order.joinIntoString (","), "first,c,b,a");

        // The keys run from 100 to 209. They stay clear of 1 and of the one-letter hash codes 97,
        // 98 and 99, so these are 110 new images, more than the cache holds.
        for (int i = 0; i < 110; ++i)
            thread.requestArtwork (100 + (std::uint64_t) i, "n" + juce::String (i));
        thread.notify();
        ASSERT_TRUE (qltest::waitUntil ([&] { return thread.getNumRequests() == 0; }));
        EXPECT_EQ (thread.getNumCachedImages(), ArtworkThread::cacheCapacity);
    }
}

TEST (ResultsBatchTimer, RestartsEveryTenMillisecondsFireItOnceFiftyMillisecondsAfterTheLast)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        // The framework's timer thread counts its first timer from the moment the thread
        // starts; in the program it is long running when a list is first painted.
        QLBatchHelper warmUp;
        bool warm = false;
        warmUp.fired.connect ([&warm] { warm = true; });
        warmUp.start (10);
        qltest::waitUntil ([&warm] { return warm; });
    }

    // Each restart is stamped just before and just after the call: the timer's own start lies
    // between the two. The message thread runs both the restarts and the signal, so every
    // signal falls between two restarts' stamps, or after the last.
    QLBatchHelper batch;
    std::vector<double> before, after, fires;
    batch.fired.connect ([&] { fires.push_back (juce::Time::getMillisecondCounterHiRes()); });

    const auto begin = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - begin < 1000.0)
    {
        // The stamp before the call is the earliest moment the timer can have started. Measuring a
        // signal from there cannot make a proper 50 ms wait look too short.
        before.push_back (juce::Time::getMillisecondCounterHiRes());
        batch.start (50);
        after.push_back (juce::Time::getMillisecondCounterHiRes());
        qltest::runMessageLoopFor (10);
    }
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! fires.empty() && fires.back() > after.back(); }));
    qltest::runMessageLoopFor (100);   // shows that no second signal follows the last restart

    // However the machine's load stretches the pauses: a signal comes only once the latest
    // restart has lasted its 50 ms (the framework's timer thread, waking late, can count time
    // from before a restart), at most once per pause, and exactly once after the last restart.
    // A timer that the restarts did not hold back would signal 10 ms after a restart.
    std::vector<int> firesPerPause (before.size(), 0);
    for (auto f : fires)
    {
        // Finds the last restart finished by the time of the signal. With after-stamps 0, 10 and
        // 20 and a signal at 15, upper_bound points to index 2 and the result is 1. A signal
        // before the first stamp gives -1, which the next line stops before it is used as an
        // index.
        const auto latest = std::upper_bound (after.begin(), after.end(), f) - after.begin() - 1;
        ASSERT_GE (latest, 0) << "a signal before the first start";
        EXPECT_GE (f - before[(size_t) latest], 49.0) << "a signal " << f - before[(size_t) latest]
                                                      << " ms after restart " << latest;
        ++firesPerPause[(size_t) latest];
    }
    EXPECT_EQ (firesPerPause.back(), 1);
    EXPECT_LE (*std::max_element (firesPerPause.begin(), firesPerPause.end()), 1);
}
}
