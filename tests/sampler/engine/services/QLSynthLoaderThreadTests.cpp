/*
 * Sends a loader thread one request without a source path and one with it. The first is refused at
 * the call; the second reaches the callback, which notes its thread and slot in atomics that the
 * test waits on.
 */
#include "QLTestSupport.h"

#include "sampler/engine/services/QLSynthLoaderThread.h"

TEST (QLSynthLoaderThread, LoadsRequestsWithASourceOnItsOwnThreadAndRefusesOthers)
{
    qltest::LogCapture log;
    QLSynthLoaderThread loader;
    EXPECT_EQ (loader.getThreadName(), "samplerLoader");

    std::atomic<int> loadedSlot { -1 };
    std::atomic<bool> onLoaderThread { false };
    loader.loader = [&] (const juce::var& request, int slot, boost::shared_ptr<void>, const QLSynthLoaderThread::Result&)
    {
        // This flag is stored before the slot, so once the wait sees slot 3 the flag is already
        // final.
        onLoaderThread = juce::Thread::getCurrentThread() == &loader && request["sourcePath"] == juce::var ("/a.wav");
        loadedSlot = slot;
    };

    EXPECT_FALSE (loader.addLoadRequest (juce::JSON::parse ("{\"name\":\"x\"}"), false, 1, nullptr));
    EXPECT_TRUE (log.contains ("No Audio to load"));

    EXPECT_TRUE (loader.addLoadRequest (juce::JSON::parse ("{\"sourcePath\":\"/a.wav\"}"), false, 3, nullptr));
    EXPECT_TRUE (qltest::waitUntil ([&] { return loadedSlot.load() == 3; }));
    EXPECT_TRUE (onLoaderThread.load());
}
