#pragma once

#include "QLJuce.h"

#include <atomic>
#include <functional>

/**
    The engine's last MIDI message for the pages: the audio thread stores each block's last
    incoming message with the time on a steady clock (a wall clock set back would keep it shown),
    the message thread reads it back for three seconds after it arrived (an empty message after that). Both sides only try the flag (0 free, 1
    taken): a store that finds it busy is skipped, a read that finds it busy returns the previous
    result. Neither side waits.
*/
class QLSamplerMidiMonitor
{
public:
    /** Milliseconds of a steady clock; the system's by default (tests give their own). */
    using Clock = std::function<juce::int64()>;

    QLSamplerMidiMonitor();

    static constexpr juce::int64 visibleMilliseconds = 3000;

    /** Message thread, before the engine runs. */
    void setClock (Clock clock);

    /** Audio thread. */
    void store (const juce::MidiMessage& message) noexcept;
    /** Message thread. */
    juce::MidiMessage getLastMessage();

private:
    std::atomic<int> flag { 0 };
    juce::MidiMessage last;
    juce::int64 lastTime = 0;
    bool hasLast = false;
    juce::MidiMessage cached;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerMidiMonitor)
};
