#include "sampler/fx/dsp/SimpleFlanger.h"

#include <cmath>

namespace
{
struct FlangerSineTable
{
    int32_t values[4097];

    FlangerSineTable()
    {
        for (int i = 0; i < 4097; ++i)
            values[i] = (int32_t) (65536.0 * std::sin (2.0 * 3.14159265358979323846 * i / 4096.0));
    }
};

const FlangerSineTable& flangerSine()
{
    static const FlangerSineTable table;
    return table;
}

constexpr float flangerTiny = 1.0f / 16777216.0f;   // 2^-24

uint32_t phaseStep (double hz, int sampleRate) noexcept
{
    if (sampleRate <= 0 || ! std::isfinite (hz))
        return 0;
    const double cycles = std::fmod (hz / sampleRate, 1.0);
    return (uint32_t) (int64_t) ((cycles < 0.0 ? cycles + 1.0 : cycles) * 4294967296.0);
}
}

SimpleFlanger::SimpleFlanger()
{
    flangerSine();
}

void SimpleFlanger::SmoothedGain::setTarget (float v) noexcept
{
    if (v == target)
        return;
    target = v;
    step = (target - current) / (float) rampLength;
    countdown = rampLength;
}

float SimpleFlanger::SmoothedGain::next() noexcept
{
    if (countdown > 0)
    {
        current += step;
        if (--countdown == 0)
            current = target;
    }
    return current;
}

void SimpleFlanger::setup (int newRate)
{
    sampleRate = newRate;
    reciprocalRate = newRate > 0 ? 1.0f / (float) newRate : 0.0f;
    for (auto& s : line)
        s = 0.0f;
    writePos = 0;
    phase = 0;
    phaseIncrement = phaseStep (rate, sampleRate);
    minDelaySamples = (int32_t) (minDelay * 65536.0 * sampleRate);
}

void SimpleFlanger::setMinDelay (float seconds)
{
    minDelay = seconds;
    minDelaySamples = (int32_t) ((double) sampleRate * seconds * 65536.0);
}

void SimpleFlanger::setModDepth (float seconds)
{
    modDepth = seconds;
    modDepthSamples = (int32_t) ((double) sampleRate * seconds * 32.0);
}

void SimpleFlanger::setRate (float hz)
{
    rate = hz;
    phaseIncrement = phaseStep (hz, sampleRate);
}

void SimpleFlanger::setWet (float gain)
{
    wet = gain;
    smoothedWet.setTarget (gain);
}

void SimpleFlanger::setDry (float gain)
{
    dry = gain;
    smoothedDry.setTarget (gain);
}

int32_t SimpleFlanger::delayPosition (int32_t minSamples, int32_t depthSamples, uint32_t p) noexcept
{
    const auto& table = flangerSine().values;
    const uint32_t i = p >> 20;
    const int32_t f = (int32_t) ((p >> 6) & 16383);
    const int32_t lfo = table[i] + ((f * (table[i + 1] - table[i])) >> 14);
    // At high rates depth x sine needs more than 32 bits.
    int64_t position = (int64_t) minSamples + (int64_t) depthSamples * 1024 + 131072 + (((int64_t) depthSamples * lfo) >> 6);
    if (position >= ((int64_t) 1 << 31) || position < 0)
        position &= ((int64_t) lineMask << 16) | 65535;
    return (int32_t) position;
}

float SimpleFlanger::read (int32_t q) const noexcept
{
    const int k = (writePos - (q >> 16)) & lineMask;
    const float a = line[k];
    const float y = a + (line[(k - 1) & lineMask] - a) * ((float) (q & 65535) * (1.0f / 65536.0f));
    return std::abs (y) < flangerTiny ? 0.0f : y;
}

void SimpleFlanger::process (float* samples, int n, float levelIn, float levelOut) noexcept
{
    if (n <= 0)
        return;

    int32_t position = delayPosition (minDelaySamples, modDepthSamples, phase);
    const bool steady = position == lastDelayPos && rampPos >= glideLength;
    if (! steady && position != lastDelayPos)
    {
        rampStartPos = lastActualPos;
        rampPos = 0;
    }

    int32_t q = position;
    for (int i = 0; i < n; ++i)
    {
        const float s = levelIn * samples[i];
        float out;
        if (steady)
        {
            q = position;
            const float y = read (q);
            out = (smoothedWet.next() * y + smoothedDry.next() * s) * levelOut;
            line[writePos] = y * feedback + s;
        }
        else
        {
            const int64_t r = rampPos;
            q = (int32_t) (((int64_t) rampStartPos * (glideLength - r) + (int64_t) position * r) >> 10);
            if (rampPos < glideLength)
                ++rampPos;
            const float y = read (q);
            out = (wet * y + dry * s) * levelOut;
            line[writePos] = y * feedback + s;
        }
        samples[i] = out;
        writePos = (writePos + 1) & lineMask;
        if (lfoActive)
            phase += phaseIncrement;
        position = delayPosition (minDelaySamples, modDepthSamples, phase);
    }

    lastActualPos = steady ? position : q;
    lastDelayPos = position;
    lastSteady = steady;
}
