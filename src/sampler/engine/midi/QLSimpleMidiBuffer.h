#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>

/** One short MIDI message in a 32-bit slot: its length (1..3) and up to three bytes. */
struct PackedMidiMessage
{
    juce::uint8 length = 0;
    juce::uint8 bytes[3] {};

    /** Rebuilds the message (timestamp 0); any length but 1..3 asserts and leaves out as it was. */
    void unpack (juce::MidiMessage& out) const;
};

/**
    A lock-free queue of short MIDI messages (at most three bytes each) between one writer thread
    and one reader thread: MIDI learn's live input and the sampler's controller stream go through
    one each. The ring holds 2000 slots and keeps one free, so at most 1999 messages wait.

    A push into a full queue is lost and asks for everything pending to be dropped too; the reader
    does the dropping before its next read, so the writer never moves the read position.
*/
class QLSimpleMidiBuffer
{
public:
    static constexpr int capacity = 2000;

    QLSimpleMidiBuffer();
    virtual ~QLSimpleMidiBuffer();

    /** Writer side. Messages over three bytes are ignored; an empty one asserts. */
    void push (const juce::MidiMessage& message);

    /** Reader side: the oldest pending message into out; false (out unchanged) when none. */
    bool pop (juce::MidiMessage& out);
    /** Reader side: every pending message, oldest first, at sample positions 0, 1, 2 ... */
    void popAll (juce::MidiBuffer& out);
    /** Reader side: drops every pending message. */
    void reset();

    int getNumPending() const noexcept  { return fifo.getNumReady(); }

private:
    /** Applies a flush the writer asked for; reader side. */
    void flushIfRequested();

    juce::AbstractFifo fifo { capacity };
    std::unique_ptr<PackedMidiMessage[]> slots;
    PackedMidiMessage scratch;
    std::atomic<bool> flushRequested { false };

    JUCE_DECLARE_NON_COPYABLE (QLSimpleMidiBuffer)
};
