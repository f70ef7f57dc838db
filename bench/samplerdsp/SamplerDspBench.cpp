// The sampler's DSP foundations on the audio path, per 512-sample block at 48 kHz (budget
// 10.67 ms): the monitor matrix (identity, and 25 sources routed onto 8 outputs), 8 layer effect
// chains with every unit off and with every unit on, the surround panner with a moving and a held
// source, 2048 parameter conversions; each with its heap allocations and mutex locks (both
// expected 0). Then stretchBuffer on 60 s of stereo (ratio 2, pitch 1.5) with its peak heap.

#include "QLJuce.h"

#include "sampler/engine/panner/QLPannerProcessor.h"
#include "sampler/engine/panner/QLSurroundPanner.h"
#include "sampler/engine/output/QLMonitorMatrix.h"
#include "sampler/engine/stretch/QLSamplerStretch.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSamplerFX.h"

#include <boost/make_shared.hpp>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

//==============================================================================
// Heap use and mutex locks of the thread that asked to be counted.
namespace
{
// Per thread, so work done on other threads is left out of the figures. The constant initialisers
// need no construction at run time, which matters because malloc itself reads these.
thread_local bool benchCounting = false;
thread_local long benchAllocations = 0, benchLocks = 0;
// Relative to the moment counting began: freeing a block from before then can take the live figure
// below zero. The peak is thus the net growth, not the whole heap.
thread_local long long benchLiveBytes = 0, benchPeakBytes = 0;

void countAllocation (void* p)
{
    // A null result, as from a failed allocation, counts as nothing.
    if (! benchCounting || p == nullptr)
        return;
    ++benchAllocations;
    // The usable size can exceed the size asked for. free and realloc subtract the same measure,
    // so the sum balances.
    benchLiveBytes += (long long) malloc_usable_size (p);
    benchPeakBytes = std::max (benchPeakBytes, benchLiveBytes);
}
}

extern "C"
{
// glibc's own entry points. Finding the real functions through dlsym instead could recurse, as
// dlsym may allocate.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

// A definition in the executable takes precedence over glibc's, so allocations in shared libraries
// and those of operator new come through here too.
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
    // The old size has to be read before the call, since the block may be gone afterwards. Growing
    // from 100 to 200 usable bytes subtracts 100 and then adds 200, and counts as one allocation.
    if (benchCounting && block != nullptr)
        benchLiveBytes -= (long long) malloc_usable_size (block);
    void* p = __libc_realloc (block, size);
    countAllocation (p);
    return p;
}

void free (void* block)
{
    // Read before the release, while the block is still valid.
    if (benchCounting && block != nullptr)
        benchLiveBytes -= (long long) malloc_usable_size (block);
    __libc_free (block);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // RTLD_NEXT skips this definition and finds the library's; an ordinary lookup could return
    // this function and recurse without end. The lookup is made once.
    static const Lock real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    // Counts each call, whether or not the thread has to wait for the mutex.
    if (benchCounting)
        ++benchLocks;
    return real (mutex);
}
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr double budgetMs = 1000.0 * blockSize / sampleRate;

struct Figures
{
    double total = 0.0, worst = 0.0;
    long allocations = 0, locks = 0;
    int blocks = 0;
};

// Runs block with the indices 0 to blocks - 1 and counts only while it runs, so the setup done by
// the callers stays out of the figures.
template <typename Block>
Figures measure (int blocks, Block&& block)
{
    Figures f;
    for (int i = 0; i < blocks; ++i)
    {
        // Cleared for each block and added up below, so the printed counts are totals: one
        // allocation in each of 2000 blocks shows as 2000.
        benchAllocations = benchLocks = 0;
        benchCounting = true;
        const auto start = Clock::now();
        block (i);
        const double t = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        benchCounting = false;
        f.total += t;
        f.worst = std::max (f.worst, t);
        f.allocations += benchAllocations;
        f.locks += benchLocks;
        ++f.blocks;
    }
    return f;
}

// Needs at least one measured block, as it divides by their number. The percentage is of the mean,
// not the worst: a mean of 1.0667 ms is 10% of the budget.
void print (const char* what, const Figures& f)
{
    std::printf ("%-44s mean %8.4f ms  worst %8.4f ms  (%5.2f%% of %.2f ms)  allocations %ld  locks %ld\n", what,
                 f.total / f.blocks, f.worst, 100.0 * f.total / f.blocks / budgetMs, budgetMs, f.allocations, f.locks);
}

/** 25 channels of noise. */
class NoiseSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Fills as many channels as the buffer it is given has, with values from -1 up to but not
        // including 1.
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        {
            auto* d = info.buffer->getWritePointer (c, info.startSample);
            for (int i = 0; i < info.numSamples; ++i)
                d[i] = random.nextFloat() * 2.0f - 1.0f;
        }
    }
    // The fixed seed gives the same noise in every run.
    juce::Random random { 1 };
};

// A store to a volatile cannot be dropped, so the compiler has to keep the conversions that lead
// to it.
volatile float benchSink = 0.0f;

void matrix()
{
    NoiseSource source;
    QLMonitorMatrix m (&source);
    m.prepareToPlay (blockSize, sampleRate);
    juce::AudioBuffer<float> out (8, blockSize);

    m.setNumInputChannels (2);
    print ("matrix, identity, stereo", measure (2000, [&] (int) { m.getNextAudioBlock ({ &out, 0, blockSize }); }));

    m.setNumInputChannels (25);
    m.settings.clearRoutes();
    // Output 0 receives sources 0, 8, 16 and 24; the other seven receive three each.
    for (int s = 0; s < 25; ++s)
        m.settings.setRoute (s % 8, s);
    // A gain other than 1, so the figure is not that of legs at unity.
    for (int leg = 0; leg < 8; ++leg)
        m.settings.legs[(size_t) leg].volume = 0.9f;
    print ("matrix, 25 sources onto 8 outputs", measure (2000, [&] (int) { m.getNextAudioBlock ({ &out, 0, blockSize }); }));
}

void chains()
{
    std::vector<std::unique_ptr<QLSamplerFX>> fx;
    for (int i = 0; i < 8; ++i)
    {
        fx.push_back (std::make_unique<QLSamplerFX>());
        fx.back()->prepareToPlay (sampleRate, blockSize);
    }
    juce::AudioBuffer<float> block (2, blockSize);
    // A new AudioBuffer holds undefined samples, so it is silenced before the first chain reads
    // it.
    block.clear();
    juce::MidiBuffer midi;
    // The chains work one after another on the same block, and each pass starts from what the last
    // one left there.
    auto run = [&] (int) { for (auto& c : fx) c->process (block, midi, nullptr); };

    print ("8 chains, every unit off", measure (2000, run));

    for (auto& c : fx)
    {
        juce::ValueTree params;
        c->createParamsTree (params);
        // The switches are found by the ending of their names, so a new unit is included as long
        // as its switch ends in "_on".
        for (int i = 0; i < params.getNumProperties(); ++i)
            if (params.getPropertyName (i).toString().endsWith ("_on"))
                c->setParameter (params.getPropertyName (i).toString(), 1.0f);
    }
    print ("8 chains, every unit on", measure (2000, run));
}

void panner()
{
    QLPannerProcessor p;
    p.setPendingModel (boost::make_shared<QLSurroundPanner>());
    p.modeSwitch = true;
    p.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> in (2, blockSize), out (8, blockSize);
    // Sine and cosine at 0.05 radians a sample, about 382 Hz at 48 kHz, so the two channels
    // differ.
    for (int i = 0; i < blockSize; ++i)
        in.setSample (0, i, std::sin ((float) i * 0.05f)), in.setSample (1, i, std::cos ((float) i * 0.05f));

    // The last argument grows by 0.01 a block, from 0 to 19.99. Clearing out is timed here and in
    // the held run alike, so it does not affect the comparison.
    print ("panner, moving source", measure (2000, [&] (int b) { out.clear(); p.process (in, out, 0.7f, (float) b * 0.01f); }));
    print ("panner, held source", measure (2000, [&] (int) { out.clear(); p.process (in, out, 0.7f, 1.0f); }));
}

void conversions()
{
    // Built before measuring, so that creating the strings does not show up as allocations. The
    // last name takes the conversions through an unknown parameter as well.
    const juce::String ids[] = { "filterone_resonance", "filterone_cutoff", "layer_gain", "amplitude_rate",
                                 "stcomp_threshold", "masterfade_vol", "layer_retrigger", "not_a_parameter" };
    print ("2048 conversions (to and from)", measure (500, [&] (int)
    {
        float acc = 0.0f;
        for (int i = 0; i < 1024; ++i)
        {
            const auto& id = ids[i & 7];
            // The input runs from 0 to 1 with both ends included, as i & 255 reaches 255.
            acc += samplerParameterFromNormalised (id, (float) (i & 255) / 255.0f);
            acc += samplerParameterToNormalised (ids[i & 6], 0.5f);
        }
        benchSink = acc;
    }));
}

void stretch()
{
    // 2,880,000 frames in two float channels, about 22 MB, allocated before counting starts and so
    // not part of the peak.
    juce::AudioBuffer<float> sound (2, 48000 * 60);
    juce::Random random (2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (c, i, 0.3f * std::sin ((float) i * 0.031f) + 0.05f * (random.nextFloat() - 0.5f));

    benchAllocations = 0;
    // measure leaves these two alone, so they still hold what the earlier runs added up.
    benchLiveBytes = benchPeakBytes = 0;
    benchCounting = true;
    const auto start = Clock::now();
    auto out = stretchBuffer (sound, sampleRate, 2.0f, 1.5f, nullptr);
    const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
    // Stopped before printing, so that printf's own allocations stay out.
    benchCounting = false;
    // A null result is printed as 0 frames.
    std::printf ("stretchBuffer, 60 s stereo, ratio 2, pitch 1.5: %.2f s, %d frames out, peak heap %.1f MB, %ld allocations\n",
                 seconds, out != nullptr ? out->getNumSamples() : 0, (double) benchPeakBytes / (1024.0 * 1024.0),
                 benchAllocations);
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    matrix();
    chains();
    panner();
    conversions();
    stretch();
    return 0;
}
