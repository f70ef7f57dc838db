#pragma once

#include "QLJuce.h"

#include <memory>

/**
    A variable-rate resampler driven one output sample at a time, for a sampler voice's read head.

    Before each output sample the caller sets the rates (input rate, output rate), asks how many
    input samples that sample needs, pushes them one by one and takes exactly one output sample.
    The rates may change on every sample. Between input samples it interpolates with a
    Catmull-Rom cubic over the four neighbouring inputs; when the output rate is below the input
    rate the inputs first pass a two-pole low-pass at `filterPosition` times the output's Nyquist
    frequency with quality `filterQ`, so that reading faster does not fold the highs back down.

    All storage is made at construction: setting rates, pushing, producing, resetting, moving and
    swapping never allocate, so a voice can swap two read heads on the audio thread.
*/
class QLVoiceResampler
{
public:
    QLVoiceResampler (double filterPosition = 0.693, double filterQ = 0.707);
    ~QLVoiceResampler();

    QLVoiceResampler (QLVoiceResampler&&) noexcept;
    QLVoiceResampler& operator= (QLVoiceResampler&&) noexcept;

    /** Input and output sample rates (Hz) for the next output sample. */
    void setRates (double inputRate, double outputRate) noexcept;

    /** How many input samples the next output sample needs (0 or more). */
    int getInputSamplesNeeded() const noexcept;

    /** Pushes one input sample. */
    void pushSample (float sample) noexcept;

    /** Produces one output sample into out; returns the number produced, 1 once every input the
        sample needs was pushed, else 0 (out then holds the last output). */
    int produce (float& out) noexcept;

    /** Forgets the input history; the first output then falls `fraction` (0..1) after the first
        input pushed. */
    void reset (double fraction = 0.0) noexcept;

    /** The last sample produced (what a head standing still keeps giving). */
    float getLastOutput() const noexcept  { return lastOutput; }

    bool isFiltering() const noexcept  { return filtering; }

    static float catmullRom (float a, float b, float c, float d, float t) noexcept
    {
        return b + t * (0.5f * (c - a))
                 + t * t * (a - 2.5f * b + 2.0f * c - 0.5f * d)
                 + t * t * t * (1.5f * b - 0.5f * a - 1.5f * c + 0.5f * d);
    }

private:
    void updateFilter() noexcept;

    double filterPosition, filterQ;
    double inRate = 44100.0, outRate = 44100.0, step = 1.0;
    // The rates the filter's coefficients were made for (input, and the lower of the two).
    double filteredInRate = 0.0, filteredOutRate = 0.0;
    // Position of the next output between history[1] and history[2]; at or above 1 it needs
    // that many more inputs.
    double phase = 0.0;
    int primeCount = 3;
    int pushed = 0;
    float history[4] = {};
    float lastOutput = 0.0f;
    bool filtering = false;
    bool started = false;
    std::unique_ptr<juce::SingleThreadedIIRFilter> filter;
};
