/*
 * One compare-and-swap on flag guards the stored message and its time, while cached is touched by
 * the reader alone and so can be returned after the flag is freed.
 */
#include "sampler/engine/midi/QLSamplerMidiMonitor.h"

namespace
{
juce::int64 monitorSteadyMilliseconds() noexcept
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}
}

QLSamplerMidiMonitor::QLSamplerMidiMonitor()
    : cached (juce::MidiMessage()), clock (&monitorSteadyMilliseconds)
{
}

void QLSamplerMidiMonitor::setClock (Clock newClock)
{
    // An empty function restores the default: calling one would throw, and noexcept store would
    // terminate.
    clock = newClock ? std::move (newClock) : Clock (&monitorSteadyMilliseconds);
}

void QLSamplerMidiMonitor::store (const juce::MidiMessage& message) noexcept
{
    int expected = 0;
    if (! flag.compare_exchange_strong (expected, 1))
        return;
    last = message;
    lastTime = clock();
    hasLast = true;
    flag.exchange (0);
}

juce::MidiMessage QLSamplerMidiMonitor::getLastMessage()
{
    int expected = 0;
    if (flag.compare_exchange_strong (expected, 1))
    {
        if (hasLast && clock() - lastTime <= visibleMilliseconds)
            cached = last;
        else
            cached = juce::MidiMessage();
        flag.exchange (0);
    }
    return cached;
}
