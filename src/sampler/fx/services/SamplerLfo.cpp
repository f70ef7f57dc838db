/*
 * Steps a phase and shapes it into a modulation value on demand. Only advance and reset change the
 * state; getValue just reads, so repeated calls between steps agree.
 */
#include "sampler/fx/services/SamplerLfo.h"

#include <cmath>

SamplerLfo::SamplerLfo()
{
    reset();
}

void SamplerLfo::reset()
{
    phase = 0.0f;
    // drawRandom moves this value into previousRandom, so smoothedRandom has two ends to glide
    // between from the start.
    currentRandom = random.nextFloat();
    drawRandom();
}

void SamplerLfo::drawRandom() noexcept
{
    previousRandom = currentRandom;
    currentRandom = random.nextFloat();
    squareState = random.nextBool();
}

void SamplerLfo::advance (int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        phase += increment;
        if (phase >= 1.0f)
        {
            // Removes whole turns, so a phase of 2.3 becomes 0.3, with a single draw.
            phase -= std::floor (phase);
            drawRandom();
        }
    }
}

float SamplerLfo::getValue() const noexcept
{
    float v = 0.0f;
    switch (shape)
    {
        case sine:               v = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * phase); break;
        case triangle:           v = 1.0f - std::abs (2.0f * phase - 1.0f); break;
        case square:             v = phase < 0.5f ? 1.0f : 0.0f; break;
        case risingRamp:         v = phase; break;
        case fallingRamp:        v = 1.0f - phase; break;
        case squaredTriangle:    { const float t = 1.0f - std::abs (2.0f * phase - 1.0f); v = t * t; break; }
        case heldRandom:         v = currentRandom; break;
        // Reaches currentRandom as the phase nears 1; the wrap makes that value previousRandom, so
        // the curve does not jump.
        case smoothedRandom:     v = previousRandom + (currentRandom - previousRandom) * phase; break;
        case invertedHeldSquare: v = squareState ? 0.0f : 1.0f; break;
        default:                 return 0.0f;
    }
    return v * depth;
}
