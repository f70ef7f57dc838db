#pragma once

#include "QLJuce.h"

#include <atomic>

/**
    The sampler's MIDI-learn registry, one for the program: every message of the primary MIDI
    input is handed to it so that a control waiting to learn can take the next controller. The
    sampler engine fills in the learning; this registry only counts what it is handed. Any thread.
*/
class QLMidiLearn
{
public:
    static QLMidiLearn& getInstance();

    void handleMidiMessage (const juce::MidiMessage& message);
    int getNumMessagesHandled() const noexcept  { return handled; }

private:
    QLMidiLearn() = default;
    std::atomic<int> handled { 0 };
};
