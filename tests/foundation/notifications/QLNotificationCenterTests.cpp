/*
 * Exercises a process-wide notification center that delivers named posts, with an optional record,
 * to registered listeners on the message thread. Recorders write each call into a shared list, and
 * the tests compare that list with the expected order and values. Synchronous posts made on the
 * message thread are delivered inside the call; the others wait until the test runs the message
 * queue with deliverPostedMessages. Listeners live on the test's stack while the center outlives
 * them, so each one has to be removed before it is destroyed.
 */
#include "QLTestSupport.h"

#include "foundation/notifications/QLNotificationCenter.h"

#include <thread>

namespace
{
// The center is shared by all tests in the process and keeps a name after its listeners are gone.
// A fresh name for each use keeps one test's posts away from another's.
juce::String uniqueName (const char* tag)
{
    static int counter = 0;
    return juce::String (tag) + juce::String (++counter);
}

struct Delivery
{
    juce::String listener, name, value;
    bool hadDictionary;
    bool onMessageThread;
};

// Holds the list by reference, so the list has to be declared before the recorder. Several
// recorders share one list, which is what makes the order between listeners visible.
struct Recorder : public QLNotificationListener
{
    Recorder (juce::String id, std::vector<Delivery>& log) : name (std::move (id)), deliveries (log) {}

    void handleNotification (const juce::String& n, CFDictionaryRef dictionary) override
    {
        juce::String value;
        if (dictionary != nullptr)
        {
            // The retain gives the temporary wrapper a reference of its own, so that the caller's
            // dictionary keeps its count when the wrapper goes.
            CFRetain (dictionary);
            value = QLCFDictionary (dictionary).getString ("value");
        }
        // The entry is stored before onDelivery runs, so a listener that removes itself there
        // still appears in the list.
        deliveries.push_back ({ name, n, value, dictionary != nullptr,
                                juce::MessageManager::getInstance()->isThisTheMessageThread() });
        if (onDelivery)
            onDelivery();
    }

    juce::String name;
    std::vector<Delivery>& deliveries;
    std::function<void()> onDelivery;
};

boost::shared_ptr<QLCFDictionary> recordWith (const char* value)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (value, "value");
    return record;
}

juce::StringArray listenersOf (const std::vector<Delivery>& deliveries)
{
    juce::StringArray names;
    for (auto& d : deliveries)
        names.add (d.listener);
    return names;
}

// Ties registration to a scope. Declared after the recorders, it is destroyed before them, so the
// center holds no pointer to a dead listener even when an assertion ends the test early. The
// destructor may remove a listener a second time, after a duplicate entry or a removal within the
// test.
struct Registered
{
    Registered (std::vector<QLNotificationListener*> l, const juce::String& name) : listeners (std::move (l))
    {
        for (auto* listener : listeners)
            QLNotificationCenter::getInstance()->addListener (listener, name);
    }
    ~Registered()
    {
        for (auto* listener : listeners)
            QLNotificationCenter::getInstance()->removeListener (listener);
    }
    std::vector<QLNotificationListener*> listeners;
};
}

TEST (QLNotificationCenter, AsyncPostsFromAWorkerCoalesceIntoOneDeliveryOfTheFirstRecord)
{
    const auto name = uniqueName ("MetadataChange");
    std::vector<Delivery> deliveries;
    Recorder a ("a", deliveries);
    Registered registered ({ &a }, name);

    std::thread worker ([&]
    {
        for (auto* v : { "first", "second", "third" })
            QLNotificationCenter::getInstance()->postNotification (name, recordWith (v), true);
    });
    // Joining first makes sure that all three posts are waiting before any is delivered. They
    // collapse into one message, and that message carries the record of the first post.
    worker.join();

    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (deliveries.size(), 1u);
    EXPECT_EQ (deliveries[0].value, "first");
    EXPECT_TRUE (deliveries[0].onMessageThread);

    // Once delivered, the next post goes out again.
    QLNotificationCenter::getInstance()->postNotification (name, recordWith ("fourth"), true);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (deliveries.size(), 2u);
    EXPECT_EQ (deliveries[1].value, "fourth");
}

TEST (QLNotificationCenter, SyncPostOnTheMessageThreadDeliversBeforeReturningLastRegisteredFirst)
{
    const auto name = uniqueName ("DuplicateTag");
    std::vector<Delivery> deliveries;
    Recorder a ("a", deliveries), b ("b", deliveries), c ("c", deliveries);
    Registered registered ({ &a, &b, &c, &b }, name);   // b twice is kept once

    QLNotificationCenter::getInstance()->postNotification (name, recordWith ("now"), false);

    // Delivery runs from the newest registration to the oldest. The second b neither adds a call
    // nor moves b to the front.
    EXPECT_EQ (listenersOf (deliveries), juce::StringArray ({ "c", "b", "a" }));
    EXPECT_EQ (deliveries[0].value, "now");
}

TEST (QLNotificationCenter, SyncPostFromAWorkerIsDeliveredAsynchronously)
{
    const auto name = uniqueName ("fileTransferComplete");
    std::vector<Delivery> deliveries;
    Recorder a ("a", deliveries);
    Registered registered ({ &a }, name);

    std::thread worker ([&] { QLNotificationCenter::getInstance()->postNotification (name, recordWith ("w"), false); });
    worker.join();
    // The worker has finished and nothing has arrived: a synchronous post from another thread
    // neither calls the listeners there nor waits for them.
    EXPECT_TRUE (deliveries.empty());

    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (deliveries.size(), 1u);
    EXPECT_TRUE (deliveries[0].onMessageThread);
}

TEST (QLNotificationCenter, ListenersRemovedDuringDeliveryAreNotCalled)
{
    struct Case { const char* removing; std::vector<const char*> removes; juce::StringArray expected; };

    // Delivery goes d, c, b, a. Each case removes listeners that have been called or are being
    // called at that moment, so the list shrinks during the pass and the remaining ones must still
    // be called exactly once.
    const Case cases[] = {
        { "c", { "c" },      { "d", "c", "b", "a" } },     // removes itself
        { "c", { "d" },      { "d", "c", "b", "a" } },     // removes one already called
        { "b", { "b", "d" }, { "d", "c", "b", "a" } },     // removes itself and a later one
    };

    for (const auto& c : cases)
    {
        const auto name = uniqueName ("removal");
        std::vector<Delivery> deliveries;
        // Named cc because c is already the case of the loop.
        Recorder a ("a", deliveries), b ("b", deliveries), cc ("c", deliveries), d ("d", deliveries);
        std::map<juce::String, Recorder*> byName { { "a", &a }, { "b", &b }, { "c", &cc }, { "d", &d } };
        Registered registered ({ &a, &b, &cc, &d }, name);

        // Capturing by reference works because the post below is synchronous: the callback runs
        // while c and byName still exist.
        byName[c.removing]->onDelivery = [&]
        {
            for (auto* r : c.removes)
                QLNotificationCenter::getInstance()->removeListener (byName[r]);
        };

        QLNotificationCenter::getInstance()->postNotification (name, {}, false);
        EXPECT_EQ (listenersOf (deliveries), c.expected) << c.removing;
    }
}

TEST (QLNotificationCenter, EmptyRecordArrivesWithoutADictionary)
{
    const auto name = uniqueName ("PlaybackEngineLogging");
    std::vector<Delivery> deliveries;
    Recorder a ("a", deliveries);
    Registered registered ({ &a }, name);

    // The synchronous post arrives first and the queued one second, so the two entries cover both
    // routes.
    QLNotificationCenter::getInstance()->postNotification (name, {}, false);
    QLNotificationCenter::getInstance()->postNotification (name, {}, true);
    ASSERT_TRUE (qltest::deliverPostedMessages());

    ASSERT_EQ (deliveries.size(), 2u);
    EXPECT_FALSE (deliveries[0].hadDictionary);
    EXPECT_FALSE (deliveries[1].hadDictionary);
}

TEST (QLNotificationCenter, PostsForUnknownOrUnheardNamesAreDropped)
{
    std::vector<Delivery> deliveries;
    Recorder a ("a", deliveries);
    const auto heard = uniqueName ("heard");
    // Adding and removing at once leaves a name that the center knows but nobody hears, in
    // contrast to the name below that was never registered.
    QLNotificationCenter::getInstance()->addListener (&a, heard);
    QLNotificationCenter::getInstance()->removeListener (&a);

    QLNotificationCenter::getInstance()->postNotification (uniqueName ("nobody"), recordWith ("x"), false);
    QLNotificationCenter::getInstance()->postNotification (heard, recordWith ("x"), true);
    QLNotificationCenter::getInstance()->postNotification (heard, recordWith ("x"), false);
    ASSERT_TRUE (qltest::deliverPostedMessages());

    EXPECT_TRUE (deliveries.empty());

    // A name whose listener came back later is heard again: the broadcaster stayed.
    Registered registered ({ &a }, heard);
    QLNotificationCenter::getInstance()->postNotification (heard, recordWith ("y"), true);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (deliveries.size(), 1u);
    EXPECT_EQ (deliveries[0].value, "y");
}

TEST (QLNotificationCenter, PendingMessageKeepsTheRecordAliveUntilDelivered)
{
    const auto name = uniqueName ("alive");
    std::vector<Delivery> deliveries;
    Recorder a ("a", deliveries);
    Registered registered ({ &a }, name);

    auto record = recordWith ("kept");
    QLNotificationCenter::getInstance()->postNotification (name, record, true);
    // Drops the test's own reference while the message is still waiting. From here on only the
    // pending message can keep the record alive.
    record.reset();

    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (deliveries.size(), 1u);
    EXPECT_EQ (deliveries[0].value, "kept");
}

TEST (QLNotificationCenter, RegisteringTwiceUnderOneNameDeliversOnce)
{
    std::vector<Delivery> log;
    Recorder listener ("a", log);
    const auto name = uniqueName ("twice");
    // The same pointer is listed twice in a row, with no other listener in between.
    Registered registered ({ &listener, &listener }, name);

    QLNotificationCenter::getInstance()->postNotification (name, nullptr, false);

    EXPECT_EQ (listenersOf (log), juce::StringArray ("a"));
}

TEST (QLNotificationCenter, RemovingAListenerStopsEveryNameItHeard)
{
    std::vector<Delivery> log;
    Recorder listener ("a", log);
    const auto first = uniqueName ("first"), second = uniqueName ("second");
    auto* centre = QLNotificationCenter::getInstance();
    centre->addListener (&listener, first);
    centre->addListener (&listener, second);

    // A single call without a name ends both registrations. One name is then tried synchronously
    // and the other through the queue.
    centre->removeListener (&listener);
    centre->postNotification (first, nullptr, false);
    centre->postNotification (second, nullptr, true);
    ASSERT_TRUE (qltest::deliverPostedMessages());

    EXPECT_TRUE (log.empty());
}

TEST (QLNotificationCenter, RemovingANullListenerIsAnAssertion)
{
    qltest::LogCapture capture;
    QLNotificationCenter::getInstance()->removeListener (nullptr);

    // JUCE reports a failed assertion as a log line, so counting those lines shows that the null
    // was noticed exactly once and that execution went on.
    int assertions = 0;
    for (auto& line : capture.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++assertions;
    EXPECT_EQ (assertions, 1);
}
