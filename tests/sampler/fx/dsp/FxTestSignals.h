/*
 * Fills buffers with sines, constants or noise, measures their level, and runs a unit on one
 * block. Nothing here keeps state: the caller passes in the sine's position and the random
 * generator.
 */
#pragma once

#include "QLJuce.h"

#include <cmath>

/** Test signals made in code for the effect units' tests. */
namespace fxtest
{
constexpr double testRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

/* All channels get the same wave. Passing n * blockSize as startSample keeps the phase continuous
   from block to block. */
inline void fillSine (juce::AudioBuffer<float>& b, double frequency, double rate, float amplitude, int startSample = 0)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (startSample + i) / rate));
}

inline void fillConstant (juce::AudioBuffer<float>& b, float value)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, b.getNumSamples());
}

/** Seeded white noise in -amplitude .. amplitude. */
inline void fillNoise (juce::AudioBuffer<float>& b, juce::Random& random, float amplitude)
{
    /* nextFloat gives 0 up to but not including 1, so 0.75 at amplitude 0.5 becomes 0.25. Channels
       draw in turn and therefore differ. */
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

inline float peakOf (const juce::AudioBuffer<float>& b)
{
    float p = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        p = juce::jmax (p, b.getMagnitude (c, 0, b.getNumSamples()));
    return p;
}

/* The range must lie inside the buffer, and count must be above 0 because the sum is divided by
   it. */
inline double rmsOf (const juce::AudioBuffer<float>& b, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / count);
}

/** A unit's process on one block, with an empty MIDI buffer. */
template <typename Unit>
void run (Unit& unit, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    unit.process (block, midi, nullptr);
}
}
