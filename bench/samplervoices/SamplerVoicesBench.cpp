// The sampler voice's reader on the audio thread: nanoseconds per output sample and voice for
// Catmull-Rom reads, resampled reads, resampled reads inside a loop crossfade and during a
// direction crossfade; then one 512-sample block at 48 kHz of 384 resampled voices (8 slots x 48)
// against the block's 10.67 ms, mean and worst, with the heap allocations and mutex waits of the
// rendering thread counted over the same run.

#include "QLJuce.h"

#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/engine/voice/QLSamplerVoice.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

//==============================================================================
// Heap allocations and mutex acquisitions of the thread that asked to be counted.
namespace
{
// Each thread has its own copies, so work on other threads never reaches these figures. Constant
// initial values mean the hooks below can read them from any malloc call without running an
// initialiser first.
thread_local bool benchCounting = false;
thread_local long benchAllocations = 0;
thread_local long benchLocks = 0;
}

extern "C"
{
// The C library's own allocator entry points; the replacements below forward to them, since
// calling malloc from inside malloc would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

// Defined in the program, this takes the place of the library's malloc for the whole process.
// Blocks still come from the library's heap, so its own free, which is not replaced, can release
// them.
void* malloc (std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    // Counts every call, including one that resizes the block in place.
    if (benchCounting)
        ++benchAllocations;
    return __libc_realloc (block, size);
}

// Resolved on first use, without a guarded static: the guard itself may lock.
using BenchMutexLock = int (*) (pthread_mutex_t*);
BenchMutexLock benchRealMutexLock = nullptr;

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    // RTLD_NEXT skips this definition and finds the next one in load order; an ordinary lookup
    // could return this very function.
    if (benchRealMutexLock == nullptr)
        benchRealMutexLock = reinterpret_cast<BenchMutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    // Counted before the call, so an uncontended lock counts as much as one that has to wait.
    if (benchCounting)
        ++benchLocks;
    return benchRealMutexLock (mutex);
}
}

namespace
{
using Clock = std::chrono::steady_clock;

// Zeroes the totals and counts for the constructing thread until the end of the scope. The totals
// stay readable until the next Counted resets them.
struct Counted
{
    Counted()  { benchAllocations = benchLocks = 0; benchCounting = true; }
    ~Counted() { benchCounting = false; }
};

// A 220 Hz stereo sine whose second channel is one radian ahead. The cast applies to the rate
// alone: 44100 x 20 gives 882000 frames.
std::shared_ptr<juce::AudioBuffer<float>> tone (double rate, int seconds)
{
    const int n = (int) rate * seconds;
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate + c));
    return b;
}

// The sound keeps a pointer to layer, so layer is declared first: it exists before the sound is
// made and is destroyed after ref lets go.
struct Slot
{
    explicit Slot (std::shared_ptr<juce::AudioBuffer<float>> audio)
    {
        juce::BigInteger notes;
        notes.setRange (0, 128, true);
        sound = new QLSamplerSound ("bench", {}, audio, 44100.0, notes, 60, 1, &layer);
        ref = sound;
        // The tree holds normalised values, so the plain 0 is converted before it is stored.
        layer.audioTree.setProperty ("layer_attack", (double) samplerParameterToNormalised ("layer_attack", 0.0f), nullptr);
    }

    QLLayerParameterHolder layer { 0, nullptr };
    QLSamplerSound* sound = nullptr;
    juce::SynthesiserSound::Ptr ref;
};

enum class Mode { cubic, resampled, loopCrossfade, directionCrossfade };

double nsPerSample (Mode mode)
{
    Slot slot (tone (44100.0, 20));
    auto& s = *slot.sound;
    s.setHighQuality (mode != Mode::cubic);
    if (mode == Mode::loopCrossfade)
    {
        // A loop of 2048 samples that is all crossfade: every sample reads both heads.
        s.setLoopType (1);
        // Loop points are fractions of the sound: 0.2 is frame 176400 of 882000, and the stop lies
        // 2048 / 882000, about 0.0023, further on.
        s.setLoopStart (0.2f);
        s.setLoopStop (0.2f + 2048.0f / (44100.0f * 20.0f));
        s.setLoopXfade (1.0f);
    }

    QLSamplerVoice voice;
    voice.setCurrentPlaybackSampleRate (48000.0);
    // 8192 is the centre of the 14-bit pitch wheel, so no bend is applied.
    voice.startNote (63, 1.0f, slot.sound, 8192);
    juce::AudioBuffer<float> out (2, 512);

    const int blocks = 2000;
    double seconds = 0.0;
    long samples = 0;
    for (int b = 0; b < blocks; ++b)
    {
        // Checked once per block: a new flip starts only when the previous fade has finished.
        if (mode == Mode::directionCrossfade && voice.getDirectionCrossfadeState() == 0)
            voice.flipDirection();
        // The 2000 blocks make 21.3 s of output from a 20 s tone, so a voice that has ended is
        // started again, outside the timed part.
        if (voice.getSound() == nullptr)
            voice.startNote (63, 1.0f, slot.sound, 8192);
        out.clear();
        const auto t0 = Clock::now();
        voice.renderNextBlock (out, 0, 512);
        seconds += std::chrono::duration<double> (Clock::now() - t0).count();
        samples += 512;
    }
    return seconds * 1e9 / (double) samples;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("sampler voice reader, ns per output sample and voice (44.1 kHz sound at 48 kHz, stereo):\n");
    std::printf ("  cubic reads                        %8.1f\n", nsPerSample (Mode::cubic));
    std::printf ("  resampled reads                    %8.1f\n", nsPerSample (Mode::resampled));
    std::printf ("  resampled, inside a loop crossfade %8.1f\n", nsPerSample (Mode::loopCrossfade));
    std::printf ("  resampled, during direction fades  %8.1f\n", nsPerSample (Mode::directionCrossfade));

    // 8 slots x 48 voices, all resampled, each at its own pitch.
    const int slots = 8, perSlot = 48;
    // All slots share this one buffer. Nothing restarts a voice here, so the tone must outlast 501
    // blocks, 5.3 s of output, even at the highest note, which reads it fastest.
    auto audio = tone (44100.0, 30);
    std::vector<std::unique_ptr<Slot>> layers;
    std::vector<std::unique_ptr<QLSamplerVoice>> voices;
    for (int s = 0; s < slots; ++s)
    {
        layers.push_back (std::make_unique<Slot> (audio));
        layers.back()->sound->setHighQuality (true);
        for (int v = 0; v < perSlot; ++v)
        {
            auto voice = std::make_unique<QLSamplerVoice>();
            voice->setCurrentPlaybackSampleRate (48000.0);
            // Notes 40 to 87, the same 48 in each slot.
            voice->startNote (40 + v, 0.8f, layers.back()->sound, 8192);
            voices.push_back (std::move (voice));
        }
    }

    juce::AudioBuffer<float> mix (2, 512);
    for (auto& v : voices)
        v->renderNextBlock (mix, 0, 512);   // first-use work outside the figures

    const int blocks = 500;
    std::vector<double> times;
    // Reserved up front because push_back runs while counting is on, and a growing vector would
    // add its own allocations to the figure.
    times.reserve ((size_t) blocks);
    long allocations = 0, locks = 0;
    {
        Counted counted;
        for (int b = 0; b < blocks; ++b)
        {
            mix.clear();
            const auto t0 = Clock::now();
            // All 384 voices render one after another on this thread, so the time is that of a
            // single core.
            for (auto& v : voices)
                v->renderNextBlock (mix, 0, 512);
            times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - t0).count());
        }
        // Copied out inside the scope; the printing comes after it, so its own allocations and
        // locks stay out of the totals.
        allocations = benchAllocations;
        locks = benchLocks;
    }
    double sum = 0.0;
    for (double t : times)
        sum += t;
    // 512 / 48000 s is 10.67 ms; a mean of 3.2 ms would print as 30% of it.
    const double budget = 512.0 / 48000.0 * 1000.0;
    std::printf ("\n384 resampled voices (8 slots x 48), one 512-sample block at 48 kHz, budget %.2f ms:\n", budget);
    std::printf ("  mean %.3f ms (%.1f%% of the budget), worst %.3f ms (%.1f%%)\n", sum / blocks,
                 100.0 * sum / blocks / budget, *std::max_element (times.begin(), times.end()),
                 100.0 * *std::max_element (times.begin(), times.end()) / budget);
    std::printf ("  heap allocations while rendering: %ld, mutex waits: %ld\n", allocations, locks);
    return 0;
}
