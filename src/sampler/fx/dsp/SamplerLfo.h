#pragma once

/**
    The sampler's low-frequency oscillator: a phase in 0..1 stepped by an increment per sample and
    read through one of nine shapes (0 sine from its trough, 1 triangle, 2 square, 3 ramp up,
    4 ramp down, 5 squared triangle, 6 held random, 7 smoothed random, 8 random gate), times a
    depth. Random values (0..1) come from the process-wide 15-bit generator and are drawn only
    when the phase wraps, at most once per advance. Audio thread; allocates nothing.
*/
class SamplerLfo
{
public:
    enum Shape
    {
        sine = 0, triangle, square, risingRamp, fallingRamp, squaredTriangle, heldRandom,
        smoothedRandom, randomGate, numShapes
    };

    SamplerLfo();

    /** Phase 0, increment 1 (the owner sets its own next), and two fresh random values. */
    void reset();
    void setDepth (float newDepth) noexcept          { depth = newDepth; }
    /** Shapes outside 0..8 read 0. */
    void setShape (int index) noexcept;
    void setPhaseIncrement (float perSample) noexcept  { increment = perSample; }
    /** The time one step stands for, in seconds, for owners that step by blocks. */
    void setTimeStep (float seconds) noexcept        { timeStep = seconds; }
    float getTimeStep() const noexcept               { return timeStep; }

    /** n samples on; a crossing of 1 wraps once (fmod) and draws one random value; a negative
        phase stops at 0. */
    void advance (int n = 1) noexcept;
    /** The shape's value (0..1) times the depth. */
    float getValue() const noexcept;

    float getPhase() const noexcept      { return phase; }
    float getIncrement() const noexcept  { return increment; }
    float getDepth() const noexcept      { return depth; }
    int getShape() const noexcept        { return shape; }
    float getCurrentRandom() const noexcept   { return currentRandom; }
    float getPreviousRandom() const noexcept  { return previousRandom; }

private:
    using Waveform = float (*) (float);

    Waveform waveform = nullptr;
    float phase = 0.0f, increment = 0.0f, currentRandom = 0.0f, previousRandom = 0.0f, depth = 0.0f;
    int shape = sine;
    float timeStep = 0.0f;
};
