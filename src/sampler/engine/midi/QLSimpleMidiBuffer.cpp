/*
 * Moves short MIDI messages from a writer thread to a reader thread through a ring of preallocated
 * four-byte slots. push packs a message into the slot the fifo hands out; pop and popAll copy
 * slots out and rebuild the messages. The two sides share the fifo's positions, the slots and
 * flushRequested, which the writer raises and the reader consumes before it looks for messages.
 */
#include "sampler/engine/midi/QLSimpleMidiBuffer.h"

static_assert (sizeof (PackedMidiMessage) == 4, "a packed message is one 32-bit store");

void PackedMidiMessage::unpack (juce::MidiMessage& out) const
{
    if (length < 1 || length > 3)
    {
        jassertfalse;
        return;
    }
    // The raw form keeps exactly the stored bytes (a running-status or short message included).
    out = juce::MidiMessage (bytes, (int) length, 0.0);
}

QLSimpleMidiBuffer::QLSimpleMidiBuffer()
    : slots (new PackedMidiMessage[(size_t) capacity])
{
    juce::Logger::writeToLog ("QLSimpleMidiBuffer-" + juce::String ((juce::int64) (juce::pointer_sized_int) this));
}

QLSimpleMidiBuffer::~QLSimpleMidiBuffer()
{
    juce::Logger::writeToLog ("~QLSimpleMidiBuffer-" + juce::String ((juce::int64) (juce::pointer_sized_int) this));
}

void QLSimpleMidiBuffer::push (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size > 3)
        return;
    if (size <= 0)
    {
        jassertfalse;
        return;
    }

    // The slot becomes visible to the reader when scope is destroyed at return, so it must be
    // filled before then.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 == 0)
    {
        // Full: this message is lost and so is everything pending, as a burst that overran the
        // reader is stale. The reader drops it, because only the reader may move its position.
        jassertfalse;
        flushRequested = true;
        return;
    }

    const auto* data = message.getRawData();
    auto& slot = slots[(size_t) scope.startIndex1];
    slot.length = (juce::uint8) size;
    for (int i = 0; i < 3; ++i)
        slot.bytes[i] = i < size ? data[i] : 0;
}

void QLSimpleMidiBuffer::flushIfRequested()
{
    // exchange takes the request and clears it in one step, so one raised meanwhile stays for the
    // next call. The temporary scope moves the read position past the pending slots as it is
    // destroyed.
    if (flushRequested.exchange (false))
        fifo.read (fifo.getNumReady());
}

bool QLSimpleMidiBuffer::pop (juce::MidiMessage& out)
{
    flushIfRequested();
    const auto scope = fifo.read (1);
    if (scope.blockSize1 == 0)
        return false;
    scratch = slots[(size_t) scope.startIndex1];
    scratch.unpack (out);
    return true;
}

void QLSimpleMidiBuffer::popAll (juce::MidiBuffer& out)
{
    flushIfRequested();
    int position = 0;
    juce::MidiMessage message;
    const auto scope = fifo.read (fifo.getNumReady());
    // Pending messages can wrap round the ring's end: five starting at slot 1998 come as slots
    // 1998 to 1999, then 0 to 2.
    for (int block = 0; block < 2; ++block)
    {
        const int start = block == 0 ? scope.startIndex1 : scope.startIndex2;
        const int count = block == 0 ? scope.blockSize1 : scope.blockSize2;
        for (int i = 0; i < count; ++i)
        {
            scratch = slots[(size_t) (start + i)];
            scratch.unpack (message);
            out.addEvent (message, position++);
        }
    }
}

void QLSimpleMidiBuffer::reset()
{
    flushRequested = false;
    fifo.read (fifo.getNumReady());
}
