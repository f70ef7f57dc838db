// The layer effect units on the audio path at 48 kHz in 512-frame blocks (budget 10.67 ms): the
// nanoseconds per stereo sample of each unit switched on, switched off, and during the 100 blocks
// after it is switched off; the worst block of 8 layer chains with all these units on; the
// limiter's worst case (alternating full-scale peaks, 10 ms attack, 192 kHz) beside a sine. The
// heap allocations of the measuring thread are counted throughout (expected 0).

#include "QLJuce.h"

#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/services/QLAmplitude.h"
#include "sampler/fx/services/QLCBassEnhancer.h"
#include "sampler/fx/services/QLCComp.h"
#include "sampler/fx/services/QLLimiter.h"
#include "sampler/fx/services/QLMasterFader.h"
#include "sampler/fx/services/QLSVF.h"
#include "sampler/fx/services/QLSoundParams.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
thread_local bool benchCounting = false;
thread_local long benchAllocations = 0;
}

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_realloc (p, size);
}
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

struct Counting
{
    Counting()  { benchCounting = true; }
    ~Counting() { benchCounting = false; }
};

void fillSignal (juce::AudioBuffer<float>& b, int blockIndex, juce::Random& random)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        float* d = b.getWritePointer (c);
        for (int i = 0; i < b.getNumSamples(); ++i)
            d[i] = 0.5f * (float) std::sin (0.03 * (blockIndex * b.getNumSamples() + i)) + 0.2f * (random.nextFloat() - 0.5f);
    }
}

/** Nanoseconds per stereo sample over `blocks` blocks; `before` runs ahead of each block. */
double timeBlocks (QLSamplerProcessor& unit, int blocks, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                   juce::Random& random, int& blockIndex)
{
    double total = 0.0;
    for (int n = 0; n < blocks; ++n)
    {
        fillSignal (buffer, blockIndex++, random);
        const auto start = Clock::now();
        {
            Counting counting;
            unit.process (buffer, midi, nullptr);
        }
        total += std::chrono::duration<double, std::nano> (Clock::now() - start).count();
    }
    return total / (blocks * (double) buffer.getNumSamples());
}

void benchUnit (const char* name, std::unique_ptr<QLSamplerProcessor> unit)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    int blockIndex = 0;
    unit->prepareToPlay (rate, blockSize);

    unit->setParameter (0, 1.0f);
    timeBlocks (*unit, 50, buffer, midi, random, blockIndex);   // warm up, past the switch
    const double on = timeBlocks (*unit, 2000, buffer, midi, random, blockIndex);
    unit->setParameter (0, 0.0f);
    timeBlocks (*unit, 1, buffer, midi, random, blockIndex);    // the crossfade out
    const double flush = timeBlocks (*unit, 100, buffer, midi, random, blockIndex);
    timeBlocks (*unit, 1000, buffer, midi, random, blockIndex); // past every tail and meter hold
    const double off = timeBlocks (*unit, 2000, buffer, midi, random, blockIndex);
    std::printf ("  %-12s on %7.2f ns   off %7.2f ns   flush %7.2f ns  per stereo sample\n", name, on, off, flush);
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Sampler effect units, 48 kHz, %d-frame blocks\n", blockSize);

    benchUnit ("soundparams", std::make_unique<QLSoundParams>());
    benchUnit ("amplitude", std::make_unique<QLAmplitude>());
    benchUnit ("filterone", std::make_unique<QLSVF>());
    benchUnit ("be", std::make_unique<QLCBassEnhancer>());
    benchUnit ("stcomp", std::make_unique<QLCComp>());
    benchUnit ("limiter", std::make_unique<QLLimiter>());
    benchUnit ("masterfade", std::make_unique<QLMasterFader>());

    // Eight layer chains with all these units on, as the engine runs them, block by block.
    {
        std::vector<std::unique_ptr<QLSamplerFX>> layers;
        std::vector<juce::AudioBuffer<float>> buffers;
        for (int l = 0; l < 8; ++l)
        {
            layers.push_back (std::make_unique<QLSamplerFX>());
            layers.back()->prepareToPlay (rate, blockSize);
            for (const char* on : { "amplitude_on", "filterone_on", "be_on", "stcomp_on", "limiter_on" })
                layers.back()->setParameter (on, 1.0f);
            layers.back()->setParameter ("amplitude_depth", 0.5f);
            layers.back()->setParameter ("filterone_cutoff", 0.6f);
            buffers.emplace_back (2, blockSize);
        }
        juce::MidiBuffer midi;
        juce::Random random (2);
        double worst = 0.0, sum = 0.0;
        const int blocks = 3000;
        for (int n = 0; n < blocks; ++n)
        {
            for (auto& b : buffers)
                fillSignal (b, n, random);
            const auto start = Clock::now();
            {
                Counting counting;
                for (int l = 0; l < 8; ++l)
                    layers[(size_t) l]->process (buffers[(size_t) l], midi, nullptr);
            }
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            if (n >= 10)   // past the switches' crossfades
                worst = std::max (worst, ms);
            sum += ms;
        }
        const double budget = 1000.0 * blockSize / rate;
        std::printf ("8 layer chains, all these units on: mean %.3f ms, worst %.3f ms per block of %.2f ms (%.1f %% of it)\n",
                     sum / blocks, worst, budget, 100.0 * worst / budget);
    }

    // The limiter's worst case: full-scale peaks of alternating sign every sample, 10 ms attack, 192 kHz.
    {
        const double fastRate = 192000.0;
        for (bool peaks : { true, false })
        {
            QLLimiter limiter;
            limiter.setParameter (QLLimiter::attackIndex, 10.0f);
            limiter.setParameter (QLLimiter::limitIndex, 0.25f);
            limiter.prepareToPlay (fastRate, blockSize);
            limiter.setParameter (0, 1.0f);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double total = 0.0, worst = 0.0;
            const int blocks = 2000;
            for (int n = 0; n < blocks; ++n)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const int k = n * blockSize + i;
                        buffer.setSample (c, i, peaks ? (k % 2 == 0 ? 1.0f : -1.0f) * (0.5f + 0.5f * (float) ((k / 7) % 2))
                                                      : 0.9f * (float) std::sin (0.01 * k));
                    }
                const auto start = Clock::now();
                {
                    Counting counting;
                    limiter.process (buffer, midi, nullptr);
                }
                const double ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
                total += ns;
                worst = std::max (worst, ns);
            }
            std::printf ("limiter, 10 ms attack at 192 kHz, %s: %.2f ns per stereo sample, worst block %.3f ms of %.3f ms\n",
                         peaks ? "alternating full-scale peaks" : "a sine", total / (blocks * (double) blockSize), worst / 1.0e6,
                         1000.0 * blockSize / fastRate);
        }
    }

    std::printf ("heap allocations on the audio thread: %ld\n", benchAllocations);
    return benchAllocations == 0 ? 0 : 1;
}
