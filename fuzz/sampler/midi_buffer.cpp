// Short MIDI messages as a device delivers them, through the lock-free MIDI queue: every message
// of one to three bytes comes out as it went in, longer ones are dropped, and a queue that
// overflows loses what waited but keeps working.
#include "FuzzSupport.h"

#include "sampler/engine/midi/QLSimpleMidiBuffer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLSimpleMidiBuffer queue;
    juce::MidiMessage back;

    // Each message: a length byte (its low three bits, 1..7) and that many bytes; a length byte
    // with its top bit set pops what waits first.
    size_t at = 0;
    while (at < size)
    {
        const auto head = data[at++];
        if ((head & 0x80) != 0)
        {
            while (queue.pop (back))
                if (back.getRawDataSize() < 1 || back.getRawDataSize() > 3)
                    std::abort();
            continue;
        }
        const int length = juce::jmax (1, (int) (head & 0x07));
        if (at + (size_t) length > size)
            break;
        const juce::MidiMessage message (data + at, length, 0.0);
        at += (size_t) length;

        queue.push (message);
        if (length > 3)
            continue;
        if (queue.getNumPending() == 1)
        {
            if (! queue.pop (back) || back.getRawDataSize() != length
                || memcmp (back.getRawData(), message.getRawData(), (size_t) length) != 0)
                std::abort();
        }
    }

    juce::MidiBuffer all;
    queue.popAll (all);
    return 0;
}
