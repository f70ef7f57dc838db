#include "sampler/fx/dsp/SamplerLfo.h"

#include "platform/random/QLRandom15.h"

#include <cmath>

namespace
{
constexpr float lfoTwoPi = 6.283185307179586f;

float sineWave (float p)      { return (std::sin (lfoTwoPi * (p - 0.25f)) + 1.0f) * 0.5f; }
float triangleWave (float p)  { return p < 0.5f ? 2.0f * p : 1.0f - 2.0f * (p - 0.5f); }
float squareWave (float p)    { return p < 0.5f ? 1.0f : 0.0f; }
float rampUp (float p)        { return p; }
float rampDown (float p)      { return 1.0f - p; }
float squaredTriangle (float p)
{
    const float t = triangleWave (p);
    return t * t;
}

constexpr float (*qlWaveforms[]) (float) = { sineWave, triangleWave, squareWave, rampUp, rampDown, squaredTriangle };
}

SamplerLfo::SamplerLfo()
{
    setShape (sine);
    reset();
}

void SamplerLfo::reset()
{
    phase = 0.0f;
    increment = 1.0f;
    previousRandom = qlrandom15::nextUnit();
    currentRandom = qlrandom15::nextUnit();
}

void SamplerLfo::setShape (int index) noexcept
{
    shape = index;
    waveform = (index >= sine && index <= squaredTriangle) ? qlWaveforms[index] : nullptr;
}

void SamplerLfo::advance (int n) noexcept
{
    phase += (float) n * increment;
    if (phase >= 1.0f)
    {
        phase = std::fmod (phase, 1.0f);
        previousRandom = currentRandom;
        currentRandom = qlrandom15::nextUnit();
    }
    else if (phase < 0.0f)
    {
        phase = 0.0f;
    }
}

float SamplerLfo::getValue() const noexcept
{
    switch (shape)
    {
        case heldRandom:     return depth * currentRandom;
        case smoothedRandom: return depth * ((1.0f - phase) * previousRandom + phase * currentRandom);
        case randomGate:     return depth * (currentRandom > 0.5f ? 0.0f : 1.0f);
        default:             return waveform != nullptr ? depth * waveform (phase) : 0.0f;
    }
}
