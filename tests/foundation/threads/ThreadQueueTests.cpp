/*
 * Tests a queue that runs posted work in batches, and the threads built for background work. add()
 * appends an element and calls wake() when the queue was empty; runPending() takes the waiting
 * batch, runs it, deletes its elements and calls drained(). JuceThreadQueue does this on a thread
 * of its own and finishes pending work in its destructor. The bare queue is driven by hand here,
 * which makes batch limits visible, and it has to be closed before it is destroyed. The flexi
 * threads run a callable body, and their tests check the result, message delivery and shutdown.
 */
#include "QLTestSupport.h"

#include "foundation/threads/JuceThreadQueue.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/QLFlexiThread.h"

#include <thread>

namespace
{
struct Recorder
{
    // note() runs on the queue's thread.
    std::mutex lock;
    std::vector<int> order;

    void note (int value)
    {
        const std::lock_guard<std::mutex> g (lock);
        order.push_back (value);
    }
};

// A queue that exposes the hooks, so the batch boundaries can be observed.
struct CountingQueue : public ThreadQueue
{
    // Plain ints are enough because these tests call add() and runPending() on one thread.
    int wakes = 0, drains = 0;
    void wake() override     { ++wakes; }
    void drained() override  { ++drains; }
};
}

TEST (ThreadQueue, ElementsFromSeveralThreadsRunInTheOrderTheirAddTookTheLock)
{
    // Declared outside the queue's scope, because the queue's destructor still runs calls that
    // write to the recorder. Once that scope ends, all the work is done and order can be read
    // without the lock.
    Recorder recorder;
    std::mutex addOrderLock;
    std::vector<int> addOrder;

    {
        JuceThreadQueue queue ("ordered", 5);
        std::vector<std::thread> producers;

        for (int t = 0; t < 4; ++t)
            producers.emplace_back ([&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    // i stays below 200, so values from different threads can't collide.
                    const int value = t * 1000 + i;
                    // Recording and adding under one lock fixes the order in which add() ran.
                    const std::lock_guard<std::mutex> g (addOrderLock);
                    addOrder.push_back (value);
                    queue.addCall (boost::bind (&Recorder::note, &recorder, value));
                }
            });

        // The producers must be finished before the queue goes out of scope, since they add to it
        // by reference.
        for (auto& p : producers)
            p.join();
    }

    EXPECT_EQ (recorder.order, addOrder);
    EXPECT_EQ (recorder.order.size(), 800u);
}

TEST (ThreadQueue, ElementAddedWhileRunningRunsInTheNextBatchAfterTheRestOfItsOwn)
{
    CountingQueue queue;
    std::vector<std::string> order;

    queue.add (ThreadQueue::makePacket ([&]
    {
        order.push_back ("a");
        queue.add (ThreadQueue::makePacket ([&] { order.push_back ("added by a"); }));
    }));
    queue.add (ThreadQueue::makePacket ([&] { order.push_back ("b"); }));

    queue.runPending();
    EXPECT_EQ (order, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ (queue.drains, 1);
    // The first add finds the queue empty and wakes it, the add of "b" doesn't. When "a" adds its
    // element, the running batch has already been taken off, so the queue is empty again and a
    // second wake follows.
    EXPECT_EQ (queue.wakes, 2);   // the empty-to-non-empty edge, once per batch

    queue.runPending();
    EXPECT_EQ (order, (std::vector<std::string> { "a", "b", "added by a" }));

    queue.runPending();   // an empty batch calls no hook
    EXPECT_EQ (queue.drains, 2);
    queue.close();
}

TEST (ThreadQueue, BatchRunsEveryElementBeforeDeletingAny)
{
    CountingQueue queue;
    // Declared after the queue but filled by the elements' destructors, so those must run in
    // runPending(), while the vector still exists.
    std::vector<std::string> events;

    struct Noisy : ThreadQueue::Element
    {
        Noisy (std::vector<std::string>& e, std::string n) : events (e), name (std::move (n)) {}
        ~Noisy() override  { events.push_back ("delete " + name); }
        void run() override  { events.push_back ("run " + name); }
        std::vector<std::string>& events;
        std::string name;
    };

    // The queue takes ownership of the raw pointer and deletes the element after its batch.
    queue.add (new Noisy (events, "1"));
    queue.add (new Noisy (events, "2"));
    queue.runPending();
    queue.close();

    EXPECT_EQ (events, (std::vector<std::string> { "run 1", "run 2", "delete 1", "delete 2" }));
}

TEST (ThreadQueue, PacketKeepsSharedArgumentAliveUntilDeleted)
{
    auto shared = boost::make_shared<int> (7);
    boost::weak_ptr<int> watcher = shared;
    CountingQueue queue;

    // bind stores a copy of the shared pointer in the packet. The unary plus turns the lambda into
    // a function pointer, whose result type boost::bind can work out.
    queue.add (ThreadQueue::makePacket (boost::bind (+[] (boost::shared_ptr<int>) {}, shared)));
    // Now the packet holds the sole reference, so the watcher shows when the packet is deleted.
    shared.reset();
    EXPECT_FALSE (watcher.expired());

    queue.runPending();
    EXPECT_TRUE (watcher.expired());
    queue.close();
}

TEST (JuceThreadQueue, DestructorRunsPendingWorkBeforeReturning)
{
    std::atomic<int> done { 0 };
    juce::WaitableEvent release;

    {
        JuceThreadQueue queue ("pending", 5);
        // The first call blocks the queue's thread until the releaser signals, about 50 ms later.
        // This leaves the 50 short calls waiting when the destructor starts, and all 1 + 50 must
        // have run when it returns.
        queue.addCall ([&] { release.wait (qltest::waitMilliseconds); ++done; });
        for (int i = 0; i < 50; ++i)
            queue.addCall ([&] { juce::Thread::sleep (1); ++done; });

        std::thread releaser ([&] { juce::Thread::sleep (50); release.signal(); });
        releaser.detach();
    }

    EXPECT_EQ (done.load(), 51);
}

TEST (JuceThreadQueue, QueueThatNeverGotWorkShutsDown)
{
    auto queue = std::make_unique<JuceThreadQueue> ("idle", 5);
    EXPECT_TRUE (queue->isThreadRunning());
    // The thread is waiting with nothing to do, so the destructor has to wake it. A failure would
    // show as a hang, not as a failed check.
    queue.reset();
    SUCCEED();
}

TEST (JuceThreadQueue, AddingToAClosedQueueIsReportedAndStillAppended)
{
    qltest::LogCapture log;
    CountingQueue queue;
    // The bare queue is used because runPending() can still be called by hand after closing.
    queue.close();

    bool ran = false;
    queue.add (ThreadQueue::makePacket ([&] { ran = true; }));
    queue.runPending();

    EXPECT_TRUE (log.contains ("JUCE Assertion failure in"));
    EXPECT_TRUE (ran);
}

TEST (JuceThreadQueue, DestroyingAnUnclosedQueueIsReported)
{
    qltest::LogCapture log;
    {
        // The inner scope makes the destructor run before the log is examined.
        CountingQueue queue;
    }
    EXPECT_TRUE (log.contains ("JUCE Assertion failure in"));
}

TEST (QLFlexiThread, RunAndWaitReportsWhetherTheBodyCancelled)
{
    struct Case { bool setCancelled; bool expected; };

    // runAndWait() returns the opposite of the cancelled flag that the body leaves behind.
    for (auto c : { Case { false, true }, Case { true, false } })
    {
        QLFlexiThread thread ("flexi");
        std::atomic<bool> ranOnOtherThread { false };
        const auto caller = std::this_thread::get_id();

        thread.body = [&] (QLFlexiThread* t)
        {
            ranOnOtherThread = (std::this_thread::get_id() != caller);
            t->cancelled = c.setCancelled;
        };

        EXPECT_EQ (thread.runAndWait(), c.expected);
        EXPECT_TRUE (ranOnOtherThread.load());
    }
}

TEST (QLFlexiThread, MessagesPostedByTheBodyAreDeliveredWhileItRuns)
{
    QLFlexiThread thread ("flexi");
    std::atomic<bool> delivered { false };

    thread.body = [&] (QLFlexiThread*)
    {
        // The message is delivered only if messages are still dispatched while runAndWait() waits.
        // If it merely blocked the message thread, the flag would not be set during the body.
        juce::MessageManager::callAsync ([&] { delivered = true; });
        qltest::waitUntil ([&] { return delivered.load(); });
    };

    EXPECT_TRUE (thread.runAndWait());
    EXPECT_TRUE (delivered.load());
}

TEST (QLFlexiThread, EmptyBodyThrowsBadFunctionCall)
{
    QLFlexiThread thread ("flexi");
    // run() is called directly, so the exception is thrown on the test's own thread, where it can
    // be caught.
    EXPECT_THROW (thread.run(), boost::bad_function_call);
}

TEST (QLFlexiProgressThread, DestructorWaitsForACancelledBodyToReturn)
{
    // Both flags sit outside the thread's scope because the body still writes to them while the
    // destructor waits.
    std::atomic<bool> started { false }, returned { false };
    {
        QLFlexiProgressThread thread ("Working", true);
        thread.body = [&] (QLFlexiProgressThread* t)
        {
            started = true;
            t->setStatusMessage ("busy");
            while (! t->threadShouldExit())
                juce::Thread::sleep (2);
            // The pause after the exit signal gives a destructor that doesn't wait time to return
            // first, which would leave returned false.
            juce::Thread::sleep (30);
            returned = true;
        };

        thread.launchThread();
        // Without this wait the exit signal could arrive before the body has begun.
        ASSERT_TRUE (qltest::waitUntil ([&] { return started.load(); }));
        thread.signalThreadShouldExit();   // what the cancel button does
    }
    EXPECT_TRUE (returned.load());
}
