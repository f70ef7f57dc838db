#pragma once

#include <cstdint>

/**
    One voice of the stereo flanger: a 2048-sample fractional delay line swept by a sine LFO in
    fixed-point arithmetic (a shared 4097-entry table, a 32-bit phase whose top 12 bits index it),
    with feedback and smoothed wet and dry gains. Delay positions are 16.16 fixed point. A change
    of delay glides from the last position over 1024 samples. Everything is sized at construction.
*/
class SimpleFlanger
{
public:
    static constexpr int lineLength = 2048;
    static constexpr int lineMask = lineLength - 1;
    static constexpr int glideLength = 1024;

    SimpleFlanger();

    /** Stores the rate, clears the line and the phase and takes the minimum delay in samples from
        the rate. The depth in samples is left as it was. */
    void setup (int sampleRate);

    void setMinDelay (float seconds);
    void setModDepth (float seconds);
    void setRate (float hz);
    void setWet (float gain);
    void setDry (float gain);
    void setFeedback (float f) noexcept     { feedback = f; }
    void setLfoActive (bool active) noexcept { lfoActive = active; }
    void setPhase (uint32_t p) noexcept      { phase = p; }

    /** Runs n samples in place; levelIn scales the input, levelOut the output. */
    void process (float* samples, int n, float levelIn, float levelOut) noexcept;

    uint32_t getPhase() const noexcept              { return phase; }
    uint32_t getPhaseIncrement() const noexcept     { return phaseIncrement; }
    int getSampleRate() const noexcept              { return sampleRate; }
    float getMinDelay() const noexcept              { return minDelay; }
    int32_t getMinDelaySamples() const noexcept     { return minDelaySamples; }
    int32_t getModDepthSamples() const noexcept     { return modDepthSamples; }
    int32_t getLastDelayPosition() const noexcept   { return lastDelayPos; }
    int32_t getLastActualPosition() const noexcept  { return lastActualPos; }
    int getRampPosition() const noexcept            { return rampPos; }
    /** Whether the last block ran the steady path (no glide in progress). */
    bool lastBlockWasSteady() const noexcept        { return lastSteady; }

    /** The 16.16 delay position for a phase: minimum delay + 2 + depth / 2 x (1 + sin). The
        product of depth and sine is taken in 64 bits; a sum beyond 31 bits wraps around the line. */
    static int32_t delayPosition (int32_t minDelaySamples, int32_t depthSamples, uint32_t phase) noexcept;

private:
    struct SmoothedGain
    {
        float target = 0.0f, current = 0.0f, step = 0.0f;
        int countdown = 0;
        static constexpr int rampLength = 64;

        void setTarget (float v) noexcept;
        float next() noexcept;
    };

    float read (int32_t position) const noexcept;

    int sampleRate = 0;
    bool lfoActive = true;
    float rate = 0.1f, wet = 0.0f, dry = 0.0f;
    SmoothedGain smoothedWet, smoothedDry;
    uint32_t phase = 0, phaseIncrement = 0;
    float reciprocalRate = 0.0f;
    int32_t minDelaySamples = 0, modDepthSamples = 0;
    float minDelay = 0.1f, modDepth = 0.0f;
    float line[lineLength] {};
    int writePos = 0;
    float feedback = 0.0f;
    int32_t lastDelayPos = 0, lastActualPos = 0;
    int rampPos = glideLength;
    int32_t rampStartPos = 0;
    bool lastSteady = false;
};
