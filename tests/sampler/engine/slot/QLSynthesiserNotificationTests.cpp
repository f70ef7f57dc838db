/*
 * Checks how a slot's notices reach the signals of its holder. publishCurrentSoundDisplay delivers
 * at once on the message thread, while notices raised on another thread are posted and arrive when
 * the messages are delivered. The tests therefore raise them in a short-lived thread, join it, see
 * that nothing has arrived and only then call deliverPostedMessages. The last test has one thread
 * write the current message while another reads it.
 */
#include "SlotTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/slot/QLSynthesiser.h"

#include <boost/make_shared.hpp>

#include <atomic>

using namespace qlslottest;

namespace
{
QLSharedAttributes makeSlotSound (const juce::String& name)
{
    auto attributes = std::make_shared<playerAttributes>();
    attributes->sourcePath = "/sounds/" + name + ".wav";
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setString (name, "Filename");
    return attributes;
}

// The samples are left unset: the tests compare these buffers by pointer and never read their
// content.
QLSharedAudio makeSlotAudio (int frames)
{
    return std::make_shared<juce::AudioBuffer<float>> (2, frames);
}

TEST (SlotNotifications, TwelveLoadsLeaveTheNewestTenInTheLoadHistory)
{
    QLSynthesiser slot (0);
    for (int i = 0; i < 12; ++i)
        slot.addSound (makeSlotSound ("s" + juce::String (i)), makeSlotAudio (16), (unsigned) 48000.0, {}, -1, 1, true);

    // A load without audio is no history item.
    slot.addSound (makeSlotSound ("silent"), nullptr, (unsigned) 48000.0, {}, -1, 1, true);

    ASSERT_TRUE (qltest::deliverPostedMessages());
    auto& history = slot.getHolder().loadHistory;
    ASSERT_EQ (history.getNumChildren(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE (history.getChild (i).hasType ("item"));
        // The newest load comes first: child 0 is "s11" and child 9 is "s2". "s0" and "s1" have
        // dropped out, and "silent" was never entered.
        EXPECT_EQ (history.getChild (i)["name"].toString(), "s" + juce::String (11 - i));
    }
}

TEST (SlotNotifications, AValueNoticeArrivesOnceOnTheMessageThreadAsPostedOrNotAtAll)
{
    auto slot = std::make_unique<QLSynthesiser> (2);
    const LoadSampleMessage first { makeSlotSound ("a"), makeSlotAudio (8) };
    const LoadSampleMessage second { makeSlotSound ("b"), makeSlotAudio (8) };

    std::vector<LoadSampleMessage> received;
    std::atomic<bool> offMessageThread { false };
    slot->getHolder().sampleLoad.connect ([&] (const LoadSampleMessage& m)
    {
        offMessageThread = offMessageThread || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        received.push_back (m);
    });

    std::thread loader ([&]
    {
        slot->setCurrentMessage (first);
        slot->postSoundUpdate();
        // The message is replaced after the post. The notice must still carry the first one, so it
        // has to hold the message as it stood when posted.
        slot->setCurrentMessage (second);
    });
    // Joining first makes the empty check below meaningful: the post has certainly happened, and
    // only the delivery is outstanding.
    loader.join();
    EXPECT_TRUE (received.empty());

    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].attributes, first.attributes);
    EXPECT_EQ (received[0].audio, first.audio);
    EXPECT_FALSE (offMessageThread.load());

    // Posted, then the slot (and its holder's signal) goes before delivery: dropped.
    int late = 0;
    // The counter outlives the slot, so a delivery after the reset would be seen as a count of 1.
    slot->getHolder().sampleLoad.connect ([&late] (const LoadSampleMessage&) { ++late; });
    slot->postSoundUpdate();
    slot.reset();
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (late, 0);
}

TEST (SlotNotifications, ACurrentSoundNoticeOnTheMessageThreadIsDeliveredBeforeTheCallReturns)
{
    QLSynthesiser slot (0);
    const auto attributes = makeSlotSound ("now");
    const auto audio = makeSlotAudio (4);
    slot.addSound (attributes, audio, (unsigned) 44100.0, {}, -1, 1, true);

    int delivered = 0;
    slot.getHolder().sampleLoad.connect ([&] (const LoadSampleMessage& m)
    {
        ++delivered;
        EXPECT_EQ (m.attributes, attributes);
        EXPECT_EQ (m.audio, audio);
    });
    int cleared = 0;
    slot.getHolder().changed.connect ([&] { ++cleared; });

    slot.publishCurrentSoundDisplay();
    EXPECT_EQ (delivered, 1);

    // From another thread the notices are posted.
    std::thread other ([&] { slot.publishCurrentSoundDisplay(); });
    other.join();
    EXPECT_EQ (delivered, 1);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (delivered, 2);

    std::thread clearing ([&] { slot.clearSound(); });
    clearing.join();
    // clearSound has returned on the other thread, yet the signal waits for the message thread.
    EXPECT_EQ (cleared, 0);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (cleared, 1);
    EXPECT_FALSE (slot.hasSound());
}

TEST (SlotNotifications, TheCurrentMessageIsNeverReadHalfWritten)
{
    QLSynthesiser slot (0);
    const LoadSampleMessage pairs[] = { { makeSlotSound ("a"), makeSlotAudio (1) }, { makeSlotSound ("b"), makeSlotAudio (2) } };
    slot.setCurrentMessage (pairs[0]);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        // The lowest bit of i switches between the two pairs on each write.
        for (int i = 0; ! stop; ++i)
            slot.setCurrentMessage (pairs[i & 1]);
    });

    int torn = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto copy = slot.getCurrentMessage();
        // The attributes tell which pair was read, and the audio must then belong to the same
        // pair. The attributes of "a" with the audio of "b" count as torn.
        const bool isFirst = copy.attributes == pairs[0].attributes;
        if (copy.audio != (isFirst ? pairs[0].audio : pairs[1].audio))
            ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ (torn, 0);
}
}
