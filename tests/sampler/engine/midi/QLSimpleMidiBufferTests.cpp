#include "../../SamplerTestSupport.h"

#include "sampler/engine/midi/QLSimpleMidiBuffer.h"

#include <atomic>
#include <thread>

namespace
{
TEST (QLSimpleMidiBuffer, PopAllGivesShortMessagesAtPositionsFromZeroWithTimestampZero)
{
    qltest::LogCapture log;
    QLSimpleMidiBuffer queue;
    EXPECT_TRUE (log.contains ("QLSimpleMidiBuffer-" + juce::String ((juce::int64) (juce::pointer_sized_int) &queue)));

    const juce::MidiMessage sent[] = { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100).withTimeStamp (55.0),
                                       juce::MidiMessage::controllerEvent (3, 7, 64),
                                       juce::MidiMessage::programChange (1, 9) };
    for (const auto& message : sent)
        queue.push (message);
    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x09, 0x01 };
    queue.push (juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData)));   // ignored
    EXPECT_EQ (queue.getNumPending(), 3);

    juce::MidiBuffer out;
    queue.popAll (out);
    int i = 0;
    for (const auto metadata : out)
    {
        ASSERT_LT (i, 3);
        EXPECT_EQ (metadata.samplePosition, i);
        const auto message = metadata.getMessage();
        EXPECT_EQ (message.getRawDataSize(), sent[i].getRawDataSize());
        EXPECT_EQ (0, memcmp (message.getRawData(), sent[i].getRawData(), (size_t) message.getRawDataSize()));
        ++i;
    }
    EXPECT_EQ (i, 3);

    // A message comes back with timestamp 0 (its sample position is the buffer's to give).
    queue.push (sent[0]);
    juce::MidiMessage back;
    ASSERT_TRUE (queue.pop (back));
    EXPECT_EQ (back.getTimeStamp(), 0.0);
    EXPECT_TRUE (back.isNoteOn());

    juce::MidiMessage untouched = juce::MidiMessage::noteOff (1, 1);
    EXPECT_FALSE (queue.pop (untouched));
    EXPECT_TRUE (untouched.isNoteOff());
}

TEST (QLSimpleMidiBuffer, TheMessageAfter1999PendingIsLostWithEverythingPending)
{
    QLSimpleMidiBuffer queue;
    for (int i = 0; i < 1999; ++i)
        queue.push (juce::MidiMessage::controllerEvent (1, 1, i % 128));
    EXPECT_EQ (queue.getNumPending(), 1999);

    qltest::LogCapture log;
    queue.push (juce::MidiMessage::controllerEvent (1, 2, 5));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);

    juce::MidiBuffer out;
    queue.popAll (out);
    EXPECT_TRUE (out.isEmpty());

    // The queue works again afterwards.
    queue.push (juce::MidiMessage::controllerEvent (1, 3, 6));
    juce::MidiMessage back;
    ASSERT_TRUE (queue.pop (back));
    EXPECT_EQ (back.getControllerNumber(), 3);
}

TEST (QLSimpleMidiBuffer, OneMessageAtATimeAcrossTheRingsEndAndResetDropsThePending)
{
    QLSimpleMidiBuffer queue;
    juce::MidiMessage back;
    for (int i = 0; i < 2 * QLSimpleMidiBuffer::capacity + 3; ++i)
    {
        queue.push (juce::MidiMessage::pitchWheel (1 + i % 16, i % 16384));
        ASSERT_TRUE (queue.pop (back));
        ASSERT_EQ (back.getPitchWheelValue(), i % 16384);
        ASSERT_EQ (back.getChannel(), 1 + i % 16);
    }

    queue.push (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1));
    queue.reset();
    EXPECT_FALSE (queue.pop (back));
}

TEST (QLSimpleMidiBuffer, AnEmptyMessageIsRefusedWithAnAssertion)
{
    QLSimpleMidiBuffer queue;
    const juce::uint8 status = 0x90;
    qltest::LogCapture log;
    const juce::MidiMessage empty (&status, 0);
    ASSERT_EQ (empty.getRawDataSize(), 0);
    log.clear();
    queue.push (empty);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    EXPECT_EQ (queue.getNumPending(), 0);

    PackedMidiMessage packed;
    packed.length = 4;
    juce::MidiMessage out = juce::MidiMessage::noteOn (1, 5, (juce::uint8) 5);
    packed.unpack (out);
    EXPECT_EQ (out.getNoteNumber(), 5);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);
}
}

namespace
{
// The writer overruns the reader again and again; whatever the reader gets is still in the
// order it was written and never a torn or repeated message, because only the reader moves the
// read position (a full queue asks it to drop what waits).
TEST (QLSimpleMidiBuffer, AnOverrunWriterNeverTearsOrReordersWhatTheReaderGets)
{
    qltest::LogCapture log;   // the overruns assert; keep them out of the run's output
    QLSimpleMidiBuffer queue;
    constexpr int total = 200000;
    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < total; ++i)
        {
            queue.push (juce::MidiMessage::pitchWheel (1 + (i / 16384) % 16, i % 16384));
            if (i % 64 == 0)
                std::this_thread::yield();   // lets the reader in now and then
        }
        done = true;
    });

    int last = -1, received = 0;
    bool ordered = true;
    juce::MidiMessage message;
    while (! done || queue.getNumPending() > 0)
    {
        while (queue.pop (message))
        {
            const int sequence = ((message.getChannel() - 1) * 16384 + message.getPitchWheelValue());
            ordered = ordered && sequence > last;   // 200000 stays below 16 x 16384: no wrap
            last = sequence;
            ++received;
        }
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE (ordered);
    EXPECT_LE (received, total);   // a writer that ran ahead may have had every message dropped
}
}
