// The sampler's audio-thread value pieces: parameter conversions (rate and allocations), the
// round robin's worst case at a cycle start with 1024 regions, the voice envelope and the timed
// low-pass per voice sample, the loudness contour of long sounds (time and peak heap) and FLAC
// archiving per minute of audio.

#include "QLJuce.h"

#include "sampler/engine/analysis/QLEnvelopeExtractor.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/sound/QLRoundRobinRegions.h"
#include "sampler/engine/sound/QLSamplerSoundArchiver.h"
#include "sampler/engine/voice/QLTimedLowPass.h"
#include "sampler/engine/voice/QLVoiceEnvelope.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

//==============================================================================
// Heap use of the thread that asked to be counted: allocations, and live and peak bytes.
namespace
{
thread_local bool benchCounting = false;
thread_local long benchAllocations = 0;
// Live bytes are relative to the start of counting. A block allocated earlier but freed while
// counting takes the sum below zero; the peak starts at 0 and never goes below it.
thread_local long long benchLiveBytes = 0, benchPeakBytes = 0;

void countAllocation (void* p)
{
    if (! benchCounting || p == nullptr)
        return;
    ++benchAllocations;
    // Counts what the block can really hold, not what was asked for: on 64-bit glibc a request of
    // 100 bytes gives 104. Frees subtract the same measure, so a block allocated and freed while
    // counting adds up to zero.
    benchLiveBytes += (long long) malloc_usable_size (p);
    benchPeakBytes = std::max (benchPeakBytes, benchLiveBytes);
}
}

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    void* p = __libc_malloc (size);
    countAllocation (p);
    return p;
}

void* calloc (std::size_t count, std::size_t size)
{
    void* p = __libc_calloc (count, size);
    countAllocation (p);
    return p;
}

void* realloc (void* block, std::size_t size)
{
    // The old size has to be read first, because after the call the block may have been moved and
    // its address may no longer be used.
    if (benchCounting && block != nullptr)
        benchLiveBytes -= (long long) malloc_usable_size (block);
    void* p = __libc_realloc (block, size);
    countAllocation (p);
    return p;
}

void free (void* block)
{
    // The size can only be asked for while the block still exists, so this comes before the
    // release.
    if (benchCounting && block != nullptr)
        benchLiveBytes -= (long long) malloc_usable_size (block);
    __libc_free (block);
}
}

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Counted
{
    // The flag goes up last, after the counters have been cleared, so each scope starts from zero.
    Counted()  { benchAllocations = 0; benchLiveBytes = 0; benchPeakBytes = 0; benchCounting = true; }
    ~Counted() { benchCounting = false; }
};

// Results are stored here because a write to a volatile has to be carried out; without it the
// compiler could drop the measured loops as unused work.
volatile float benchSink = 0.0f;

void conversions()
{
    const juce::String ids[] = { "filterone_resonance", "filterone_cutoff", "layer_gain", "amplitude_rate",
                                 "stcomp_threshold", "masterfade_vol", "layer_retrigger", "reverb_size" };
    const int rounds = 2000000;
    long allocations;
    const auto start = Clock::now();
    {
        Counted counted;
        float acc = 0.0f;
        for (int i = 0; i < rounds; ++i)
        {
            const auto& id = ids[i & 7];
            // The value climbs from 0 to 1 over 1024 rounds. As 1024 is a multiple of the eight
            // names, each name keeps meeting the same 128 values: "layer_gain", at index 2, gets
            // 2/1023, 10/1023, 18/1023 and so on.
            const float x = (float) (i & 1023) / 1023.0f;
            // A round trip, so each round makes two conversions; that is why the figures below
            // divide by 2.0 * rounds.
            acc += samplerParameterToNormalised (id, samplerParameterFromNormalised (id, x));
        }
        benchSink = acc;
        allocations = benchAllocations;
    }
    const double seconds = secondsSince (start);
    std::printf ("conversions: %.1f million per second, %.4f allocations per conversion\n",
                 2.0 * rounds / seconds / 1.0e6, (double) allocations / (2.0 * rounds));
}

void roundRobin()
{
    auto tree = std::make_shared<juce::ValueTree> ("regions");
    for (int i = 0; i < 1024; ++i)
    {
        juce::ValueTree child ("region");
        // Multiples of 1/1024 are exact in binary, so each region's end equals the next one's
        // start without a rounding gap.
        child.setProperty ("in", i / 1024.0, nullptr);
        child.setProperty ("out", (i + 1) / 1024.0, nullptr);
        tree->appendChild (child, nullptr);
    }
    QLRoundRobinRegions regions;
    regions.setRegions (tree);

    double worst = 0.0, total = 0.0;
    long allocations = 0;
    const int cycles = 200;
    // Each pass takes exactly 1024 regions: one that is measured and 1023 that are not. That keeps
    // the measured call on the first region of a cycle in every pass; any other number in the
    // inner loop would shift it into the middle.
    for (int c = 0; c < cycles; ++c)
    {
        {
            Counted counted;
            const auto start = Clock::now();
            benchSink = (float) regions.nextRegion().first;   // starts a cycle: shuffles 1024
            // The time is taken before the sums are updated, so the bookkeeping is not in it.
            const double t = secondsSince (start);
            worst = std::max (worst, t);
            total += t;
            allocations += benchAllocations;
        }
        for (int i = 1; i < 1024; ++i)
            regions.nextRegion();
    }
    std::printf ("round robin, 1024 regions, next() at a cycle start: worst %.1f us, mean %.1f us, %ld allocations\n",
                 worst * 1.0e6, total / cycles * 1.0e6, allocations);
}

void voicePieces()
{
    const int samples = 48000 * 20;
    QLVoiceEnvelope env;
    env.attack = 0.01f; env.decay = 0.5f; env.sustain = 50.0f; env.release = 0.2f; env.sampleRate = 48000.0f;
    env.exponential = true;
    env.start();
    auto start = Clock::now();
    float acc = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        // The sum is kept only so that the steps cannot be optimised away.
        acc += env.step();
        if (env.isFinished())
            env.start();
        // Releases the note on the last sample of each second, and the check above starts it again
        // once it has finished. The 20 seconds therefore time the release as well as the stages
        // before it.
        if ((i % 48000) == 47999)
            env.releaseNote();
    }
    benchSink = acc;
    const double envelopeNs = secondsSince (start) / samples * 1.0e9;

    auto curve = std::make_shared<QLEnvelope>();
    // A sine lifted into the range 0 to 1, with 1000 values.
    for (int i = 0; i < 1000; ++i)
        curve->addValue ((float) (0.5 + 0.5 * std::sin (i * 0.05)));
    QLTimedLowPass low;
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 512; ++i)
        block.setSample (0, i, block.getSample (1, i) == 0.0f ? (float) ((i * 7919) % 200) / 100.0f - 1.0f : 0.0f);
    // 960,000 samples make exactly 1875 blocks, so nothing is left over.
    const int blocks = samples / 512;
    long allocations;
    start = Clock::now();
    {
        Counted counted;
        for (int b = 0; b < blocks; ++b)
        {
            // The position moves by 1/400 per block and wraps after 400, so the 1875 blocks make
            // four full sweeps and most of a fifth. No two successive blocks have the same
            // position, so an unchanged cutoff is not what gets measured.
            low.setPosition ((float) (b % 400) / 400.0f, curve, 48000.0f, true);
            low.process (block);
        }
        allocations = benchAllocations;
    }
    // Divides by frames, not by single channel values, so one stereo sample covers both channels.
    const double lowPassNs = secondsSince (start) / (blocks * 512.0) * 1.0e9;
    std::printf ("voice envelope: %.2f ns per sample; timed low-pass with a moving cutoff: %.2f ns per stereo sample, %ld allocations\n",
                 envelopeNs, lowPassNs, allocations);
}

// The same noise for a given length in each run, since the seed is fixed. Ten minutes hold
// 28,800,000 frames, about 220 MiB of floats.
boost::shared_ptr<juce::AudioBuffer<float>> stereoSound (int seconds)
{
    auto buffer = boost::make_shared<juce::AudioBuffer<float>> (2, 48000 * seconds);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
    {
        auto* d = buffer->getWritePointer (c);
        for (int i = 0; i < buffer->getNumSamples(); ++i)
            d[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    return buffer;
}

void extraction()
{
    for (int seconds : { 10, 60, 600 })
    {
        // Made before counting starts, so the sound's own memory is not in the peak; what is
        // printed is only what the extraction needs on top of it, on this thread.
        auto sound = stereoSound (seconds);
        juce::var contour;
        long long peak;
        const auto start = Clock::now();
        {
            Counted counted;
            contour = QLEnvelopeExtractor::extractAmplitudeEnvelope (sound, 48000.0);
            // Read while the scope is still open, so the peak covers the extraction and the
            // storing of its result.
            peak = benchPeakBytes;
        }
        std::printf ("contour of a stereo 48 kHz sound of %d s: %.3f s, peak heap %.1f MiB, %d values\n",
                     seconds, secondsSince (start), (double) peak / (1024.0 * 1024.0), contour.size());
    }
}

void archiving()
{
    auto sound = stereoSound (60);
    juce::MemoryBlock image;
    const auto start = Clock::now();
    // The result is a text that is empty on success; otherwise the line below is marked as failed.
    const auto result = QLSamplerSoundArchiver::writeFlac (*sound, 48000.0, image);
    std::printf ("FLAC archiving of one minute of stereo 48 kHz: %.3f s, %.1f MiB%s\n", secondsSince (start),
                 (double) image.getSize() / (1024.0 * 1024.0), result.isEmpty() ? "" : " (failed)");
}
}

int main()
{
    // The order is free: each bench makes its own data, and they share only the counters, which
    // each scope clears, and the sink.
    conversions();
    roundRobin();
    voicePieces();
    extraction();
    archiving();
    return 0;
}
