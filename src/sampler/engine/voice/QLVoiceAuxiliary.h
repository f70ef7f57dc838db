#pragma once

#include "QLJuce.h"

#include <cstdlib>
#include <memory>
#include <vector>

/**
    The per-voice companion record a voice resets at every note start: a speed ratio, two
    lengths (in source samples), a position index and four counters, with the buffers it was
    made with. The voice does not render through it.
*/
struct QLVoiceAuxiliary
{
    QLVoiceAuxiliary (double ratio = 1.0, double firstSeconds = 0.05, double secondSeconds = 0.002);

    /** At a note start: ratio = output rate / source rate, the lengths from their seconds at the
        source rate, the index from the position, the counters cleared. */
    void reset (double outputRate, double sourceRate, double position);

    double ratio;
    const double firstSeconds, secondSeconds;
    double firstLength = 0.0, secondLength = 0.0;
    double index = 0.0;
    int counters[4] = { -1, -1, -1, -1 };

    /** Samples in each work array. */
    static constexpr size_t workSize = 32768;
    struct FreeWork
    {
        void operator() (float* samples) const noexcept  { std::free (samples); }
    };

    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    /** Zeroed, workSize samples each (null only when the memory could not be had). */
    std::unique_ptr<float[], FreeWork> work[2];
    juce::Random random;
};
