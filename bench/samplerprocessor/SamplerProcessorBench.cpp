// The sampler processor's block: mean and worst time per 512-sample stereo block at 48 kHz
// against the block's 10.67 ms, for 8 slots each holding a sound and playing 1, 8 or 48 voices,
// read by Catmull-Rom or through the resampler, with every effect unit on and modulation
// routings active; and the worst drain of a full control queue (2047 records). Heap
// allocations on the audio thread and waits on the slot lock are counted.

#include "QLJuce.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSamplerFX.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
// The flag and the count belong to one thread each, so a measurement sees only the allocations of
// the thread that switched it on. Both start from constants, so malloc can read them from a
// thread's first allocation without an initialiser having to run.
thread_local bool benchCounting = false;
thread_local long benchAllocations = 0;
}

// Defined in the executable, these take the place of glibc's own functions for the whole process,
// so memory from the standard operator new is counted too. They must forward to the __libc_ entry
// points: calling malloc from here would recurse without end.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    void* p = __libc_malloc (size);
    if (benchCounting && p != nullptr)
        ++benchAllocations;
    return p;
}

void* calloc (std::size_t count, std::size_t size)
{
    void* p = __libc_calloc (count, size);
    if (benchCounting && p != nullptr)
        ++benchAllocations;
    return p;
}

// One call counts once, whether the block grows in place or moves. A null result, as after a
// failure, adds nothing.
void* realloc (void* block, std::size_t size)
{
    void* p = __libc_realloc (block, size);
    if (benchCounting && p != nullptr)
        ++benchAllocations;
    return p;
}

void free (void* block)
{
    __libc_free (block);
}
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr double budgetMs = 1000.0 * blockSize / sampleRate;

// Plain fields suffice: the audio thread fills them, and the caller reads them only after join().
struct Figures
{
    double meanMs = 0.0, worstMs = 0.0;
    long allocations = 0, lockWaits = 0;
};

// The fixed seed gives the same samples on each run, between -0.1 and 0.1, so timings compare like
// with like.
std::shared_ptr<juce::AudioBuffer<float>> noise (int frames)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
    return audio;
}

void setUp (QLSamplerAudioProcessor& processor, bool resampled)
{
    const QLSamplerAudioRole role;
    for (int s = 0; s < processor.getNumSlots(); ++s)
    {
        auto& slot = *processor.getSlot (s);
        auto attributes = std::make_shared<playerAttributes>();
        attributes->sourcePath = "/bench/sound" + juce::String (s) + ".wav";
        // Both modes hold the same 192000 frames; only the stated rate differs. At 44100 against
        // the engine's 48000 the sound has to be read at a ratio of about 0.919.
        slot.addSound (attributes, noise (48000 * 4), resampled ? 44100 : 48000, {}, -1, s + 1, false);

        auto& holder = slot.getHolder();
        // Every unit of the chain on (parameter 0 is each unit's switch; the sound-parameter unit
        // leads and has none).
        auto* chain = holder.getEffectChain();
        for (int i = 1; i < chain->getNumProcessors(); ++i)
            chain->getProcessor (i)->setParameter (0, 1.0f);
        holder.setParameter ("layer_hqmode", resampled ? 1.0f : 0.0f, false, true);
        // run() renders 401 blocks, about 4.28 s, which is longer than the 4 s of sound at 48 kHz,
        // so the loop type matters to the last blocks.
        holder.setParameter ("layer_looptype", samplerParameterToNormalised ("layer_looptype", 1.0f), false, true);

        // Source 500 goes to the gain and the other four share the pan, so each slot carries
        // several routings on one target.
        for (int source : { 163, 164, 160, 134, 500 })
        {
            juce::ValueTree routing ("routing");
            routing.setProperty ("cc", source, nullptr);
            routing.setProperty ("dest", source == 500 ? "layer_gain" : "layer_pan", nullptr);
            holder.modSettings.appendChild (routing, nullptr);
        }
    }
}

// Blocks are rendered back to back with no pacing, so the times are pure rendering cost. The
// calling thread sits in join() meanwhile and dispatches no messages.
Figures run (QLSamplerAudioProcessor& processor, int voicesPerSlot, int blocks)
{
    Figures f;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Room for the largest case: 48 voices on 8 channels make 384 note-ons in the first block,
        // with voice v starting at sample v.
        midi.ensureSize (4096);

        // The notes start in a first block that is not counted.
        for (int v = 0; v < voicesPerSlot; ++v)
            for (int channel = 1; channel <= 8; ++channel)
                midi.addEvent (juce::MidiMessage::noteOn (channel, 40 + v, (juce::uint8) 100), v);
        buffer.clear();
        processor.processBlock (buffer, midi);

        double total = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            buffer.clear();
            // A probe taken just before the block: it fails only while another thread holds the
            // lock, and adds at most one per block. The lock is given back at once and is not held
            // during the rendering.
            if (! processor.slotLock.tryEnter())
                ++f.lockWaits;
            else
                processor.slotLock.exit();

            // Reset, then switch on; the flag goes off again before the tallies, so only the block
            // and its two clock readings are covered.
            benchAllocations = 0;
            benchCounting = true;
            const auto start = Clock::now();
            processor.processBlock (buffer, midi);
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            benchCounting = false;

            f.allocations += benchAllocations;
            total += ms;
            f.worstMs = std::max (f.worstMs, ms);
        }
        f.meanMs = total / blocks;

        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor.allNotesOff();
    });
    audio.join();
    return f;
}

// The calling thread fills the queue and a new thread empties it, so filling is never part of the
// measured time.
Figures drainFull (QLSamplerAudioProcessor& processor)
{
    Figures f;
    auto& queue = *processor.getControlQueue();
    const juce::String ids[] = { "layer_gain", "layer_pan", "filterone_cutoff", "layer_start" };
    for (int round = 0; round < 5; ++round)
    {
        // With 8 slots, record 13 goes to slot 5 with layer_pan and value 0.13. As 8 is a multiple
        // of 4, each slot keeps getting the same one of the four parameters.
        for (int i = 0; i < QLSamplerControlQueue::capacity - 1; ++i)
            queue.push ({ i % processor.getNumSlots(), ids[i % 4].hashCode(), (float) (i % 100) / 100.0f, 1 });

        std::thread audio ([&]
        {
            const QLSamplerAudioRole role;
            benchAllocations = 0;
            benchCounting = true;
            const auto start = Clock::now();
            processor.drainControlQueue();
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            benchCounting = false;
            f.allocations += benchAllocations;
            f.worstMs = std::max (f.worstMs, ms);
            // The divisor is the number of rounds in the loop above; the two must change together.
            f.meanMs += ms / 5.0;
        });
        audio.join();
        // Messages posted during a drain get time to be delivered before the next round fills the
        // queue.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    return f;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto support = juce::File::createTempFile ("samplerbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    {
        auto app = QLApplication::getInstance();
        std::printf ("processBlock, 8 slots, %d-sample stereo blocks at %.0f Hz (budget %.2f ms)\n", blockSize, sampleRate, budgetMs);
        std::printf ("%-10s %-10s %10s %10s %8s %12s %10s\n", "voices", "reader", "mean ms", "worst ms", "% budget", "allocations", "lock waits");

        for (const bool resampled : { false, true })
        {
            for (const int voices : { 1, 8, 48 })
            {
                // A new processor for each combination, so no voices or sounds carry over from the
                // previous row.
                QLSamplerAudioProcessor processor;
                processor.prepareToPlay (sampleRate, blockSize);
                setUp (processor, resampled);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

                const auto f = run (processor, voices, 400);
                // The percentage is taken from the mean, not the worst block: a mean of 2.67 ms
                // gives 25 %.
                std::printf ("%-10d %-10s %10.3f %10.3f %8.1f %12ld %10ld\n", voices, resampled ? "resampled" : "cubic", f.meanMs,
                             f.worstMs, 100.0 * f.meanMs / budgetMs, f.allocations, f.lockWaits);
                processor.releaseResources();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            }
        }

        // This processor skips setUp(), so the drain is timed without the benchmark's sounds and
        // routings.
        QLSamplerAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        const auto d = drainFull (processor);
        std::printf ("drain of %d records: mean %.3f ms, worst %.3f ms, %ld allocations\n", QLSamplerControlQueue::capacity - 1,
                     d.meanMs, d.worstMs, d.allocations);
        processor.releaseResources();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    // The inner block has ended by now, so the application reference and the processors are gone
    // before their support folder is deleted.
    QLApplication::setSupportFolderOverride ({});
    support.deleteRecursively();
    return 0;
}
