#pragma once

#include "QLJuce.h"

/**
    The low-frequency oscillator of the sampler's modulation units: a phase in 0..1 stepped by a
    fixed increment, read through one of nine shapes and scaled by a depth. The random shapes draw
    a new value each time the phase wraps. Audio thread; allocates nothing.
*/
class SamplerLfo
{
public:
    enum Shape
    {
        sine = 0, triangle, square, risingRamp, fallingRamp, squaredTriangle, heldRandom,
        smoothedRandom, invertedHeldSquare, numShapes
    };

    SamplerLfo();

    /** Phase 0, and fresh random values. */
    void reset();
    void setDepth (float newDepth) noexcept          { depth = newDepth; }
    /** Any index outside 0..8 leaves the LFO without a shape: it reads 0. */
    void setShape (int index) noexcept               { shape = index; }
    void setPhaseIncrement (float perStep) noexcept  { increment = perStep; }
    /** The time one step stands for, in seconds; kept for the units that set rates in Hz. */
    void setTimeStep (float seconds) noexcept        { timeStep = seconds; }
    float getTimeStep() const noexcept               { return timeStep; }

    /** n steps; the phase wraps at 1, and each wrap draws a new random value. */
    void advance (int n = 1) noexcept;
    /** Shape value (0..1) times depth. */
    float getValue() const noexcept;

    float getPhase() const noexcept      { return phase; }
    float getIncrement() const noexcept  { return increment; }
    float getDepth() const noexcept      { return depth; }
    int getShape() const noexcept        { return shape; }

private:
    void drawRandom() noexcept;

    juce::Random random;
    float phase = 0.0f, increment = 0.0f, depth = 1.0f, timeStep = 0.0f;
    float previousRandom = 0.0f, currentRandom = 0.0f;
    int shape = sine;
    bool squareState = false;
};
