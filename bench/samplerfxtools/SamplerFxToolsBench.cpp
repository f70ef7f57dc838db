// The crusher, equalisers and filters, flangers, vibrato, phaser and stereo image tools on the
// audio path at 48 kHz in 512-frame blocks (budget 10.67 ms): the nanoseconds per stereo sample of
// each unit switched on, switched off and during the 100 blocks after it is switched off; the
// worst block of 8 layer chains with every built-in unit of the chain on; the heap a layer chain
// holds once prepared at 44.1, 96 and 192 kHz and the time a chain takes to prepare at 192 kHz.
// The heap allocations of the measuring thread while processing are counted (expected 0).

#include "QLJuce.h"

#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/services/QLSamplerEffectUnits.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Per-thread switches, so work on other threads is left out. Counting is on around process calls
// and sizing around building a chain; the two are never on together.
thread_local bool toolsCounting = false, toolsSizing = false;
thread_local long toolsAllocations = 0;
// Net heap in use: allocations add to it and frees take away, so memory that is only borrowed
// during preparation cancels out.
thread_local long long toolsBytes = 0;

// Takes the finished block, because the size comes from the allocator itself. The usable size can
// exceed the request: 20 bytes asked for typically occupy 24 on 64-bit glibc.
void noteAllocation (void* p)
{
    if (toolsCounting)
        ++toolsAllocations;
    if (toolsSizing && p != nullptr)
        toolsBytes += (long long) malloc_usable_size (p);
}
}

extern "C"
{
// The C library's real functions. Calling malloc or free by name from the replacements would
// recurse without end.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    // The block has to exist before its usable size can be read, so the note follows the
    // allocation.
    void* p = __libc_malloc (size);
    noteAllocation (p);
    return p;
}

void* calloc (size_t count, size_t size)
{
    void* p = __libc_calloc (count, size);
    noteAllocation (p);
    return p;
}

void* realloc (void* old, size_t size)
{
    // The old size must be read before the call, since realloc may release the old block. Growing
    // from 24 to 104 usable bytes takes off 24 and then adds 104, a net 80.
    if (toolsSizing && old != nullptr)
        toolsBytes -= (long long) malloc_usable_size (old);
    void* p = __libc_realloc (old, size);
    noteAllocation (p);
    return p;
}

void free (void* p)
{
    // Measured while the block is still valid, as its size cannot be asked for once it is freed. A
    // null pointer is left out of the sum and passed on, where freeing it does nothing.
    if (toolsSizing && p != nullptr)
        toolsBytes -= (long long) malloc_usable_size (p);
    __libc_free (p);
}
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

// Counts allocations for as long as the object lives. Its destructor clears the flag outright, so
// one scope must not be opened inside another.
struct Counting
{
    Counting()  { toolsCounting = true; }
    ~Counting() { toolsCounting = false; }
};

// The channel number is added to the phase, so the right channel runs one radian ahead of the left
// and the stereo tools get two channels that really differ. The block index carries the sine on
// from block to block.
void fillSignal (juce::AudioBuffer<float>& b, int blockIndex, juce::Random& random)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        float* d = b.getWritePointer (c);
        for (int i = 0; i < b.getNumSamples(); ++i)
            d[i] = 0.5f * (float) std::sin (0.03 * (blockIndex * b.getNumSamples() + i) + c) + 0.2f * (random.nextFloat() - 0.5f);
    }
}

// Returns nanoseconds per stereo sample, counting left and right as one. Filling the block stays
// outside both the clock and the count, and blockIndex advances for the caller so the next stretch
// continues the signal.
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

// Measures one unit it owns in a fixed order, on, flush and off, with the state carried from one
// stretch to the next. Parameter 0 serves as the switch.
void benchUnit (const char* name, std::unique_ptr<QLSamplerProcessor> unit)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    int blockIndex = 0;
    unit->prepareToPlay (rate, blockSize);

    unit->setParameter (0, 1.0f);
    // The first 50 blocks are discarded, so the effects of switching on do not enter the figure
    // that follows.
    timeBlocks (*unit, 50, buffer, midi, random, blockIndex);
    const double on = timeBlocks (*unit, 2000, buffer, midi, random, blockIndex);
    unit->setParameter (0, 0.0f);
    timeBlocks (*unit, 1, buffer, midi, random, blockIndex);
    const double flush = timeBlocks (*unit, 100, buffer, midi, random, blockIndex);
    // 200 blocks, about 2.1 s of signal, pass untimed between the flush and the off figure so that
    // what is left of a tail can run out.
    timeBlocks (*unit, 200, buffer, midi, random, blockIndex);
    const double off = timeBlocks (*unit, 2000, buffer, midi, random, blockIndex);
    std::printf ("  %-12s on %7.2f ns   off %7.2f ns   flush %7.2f ns  per stereo sample\n", name, on, off, flush);
}

/** Every unit's switch of a layer chain, on. */
void switchEverythingOn (QLSamplerFX& chain)
{
    for (const char* on : { "field_on", "stpanner_on", "mono_on", "eq_on", "peq_on", "lhp_on", "filterone_on", "pitch_on",
                            "ringmod_on", "amplitude_on", "altflanger_on", "flanger_on", "vibrato_on", "phaser_on", "be_on",
                            "saturator_on", "stcomp_on", "pp_on", "crusher_on", "reverb_on", "limiter_on" })
        chain.setParameter (on, 1.0f);
    // peq_on alone does not cover the bands, which are switched by parameters of their own.
    for (const char* band : { "peq_hpon", "peq_lson", "peq_pon", "peq_hson", "peq_lpon" })
        chain.setParameter (band, 1.0f);
    chain.setParameter ("lhp_freqlow", 0.5f);
    chain.setParameter ("lhp_freqhigh", 0.1f);
    chain.setParameter ("amplitude_depth", 0.5f);
    chain.setParameter ("filterone_cutoff", 0.6f);
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Crusher, equalisers, filters, flangers, vibrato, phaser, stereo tools: 48 kHz, %d-frame blocks\n", blockSize);

    benchUnit ("crusher", std::make_unique<QLDegrade>());
    benchUnit ("eq", std::make_unique<QLEQ>());
    benchUnit ("peq", std::make_unique<QLHParametric>());
    benchUnit ("lhp", std::make_unique<QLLowHighPass>());
    {
        auto lhp = std::make_unique<QLLowHighPass>();
        // Set before benchUnit prepares the unit and switches it on, which makes this a run with
        // both filters at chosen cutoffs, beside the one at initial settings above.
        lhp->setParameter (QLLowHighPass::lowPassIndex, 5000.0f);
        lhp->setParameter (QLLowHighPass::highPassIndex, 100.0f);
        benchUnit ("lhp (both)", std::move (lhp));
    }
    benchUnit ("flanger", std::make_unique<QLCFlanger>());
    benchUnit ("altflanger", std::make_unique<QLFlanger>());
    benchUnit ("vibrato", std::make_unique<QLVibrato>());
    benchUnit ("phaser", std::make_unique<QLPhaser>());
    benchUnit ("mono", std::make_unique<QLMonoizer>());
    benchUnit ("field", std::make_unique<QLStereoField>());
    benchUnit ("stpanner", std::make_unique<QLStereoPanner>());
    benchUnit ("pp", std::make_unique<QLPingPong>());

    // Eight layer chains with every built-in unit on, block by block.
    {
        std::vector<std::unique_ptr<QLSamplerFX>> layers;
        std::vector<juce::AudioBuffer<float>> buffers;
        for (int l = 0; l < 8; ++l)
        {
            layers.push_back (std::make_unique<QLSamplerFX>());
            layers.back()->prepareToPlay (rate, blockSize);
            switchEverythingOn (*layers.back());
            buffers.emplace_back (2, blockSize);
        }
        juce::MidiBuffer midi;
        juce::Random random (2);
        double worst = 0.0, sum = 0.0;
        const int blocks = 2000;
        std::vector<double> times;
        // Reserved in advance so that storing a result does not reallocate in the middle of the
        // run.
        times.reserve ((size_t) blocks);
        for (int n = 0; n < blocks; ++n)
        {
            for (auto& b : buffers)
                fillSignal (b, n, random);
            // One clock spans all eight chains, run in turn on this thread, so the figure is the
            // whole load of a block.
            const auto start = Clock::now();
            {
                Counting counting;
                for (int l = 0; l < 8; ++l)
                    layers[(size_t) l]->process (buffers[(size_t) l], midi, nullptr);
            }
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            // Leaves the first ten blocks, where the switches still take effect, out of the worst
            // case and the percentiles. The mean is taken over all 2000.
            if (n >= 10)
            {
                worst = std::max (worst, ms);
                times.push_back (ms);
            }
            sum += ms;
        }
        const double budget = 1000.0 * blockSize / rate;
        // On a busy machine the worst block is often a preemption: the high percentiles say more.
        std::sort (times.begin(), times.end());
        // Reads the sorted times by truncated index: of 1990 values the median is element 994 and
        // the 99.9th percentile element 1987.
        auto percentile = [&times] (double p) { return times[(size_t) (p * (double) (times.size() - 1))]; };
        std::printf ("8 layer chains, every built-in unit on: mean %.3f ms, median %.3f ms, 99th %.3f ms, 99.9th %.3f ms, "
                     "worst %.3f ms per block of %.2f ms (worst %.1f %%, 99th %.1f %% of it)\n",
                     sum / blocks, percentile (0.5), percentile (0.99), percentile (0.999), worst, budget,
                     100.0 * worst / budget, 100.0 * percentile (0.99) / budget);
    }

    // A layer chain's heap once prepared, and its preparation time at 192 kHz.
    for (const double r : { 44100.0, 96000.0, 192000.0 })
    {
        // Starts from zero for each rate, since freeing the previous chain happened with sizing
        // off and was not subtracted.
        toolsBytes = 0;
        // Turned on before the chain is built, so the heap figure includes its constructor, while
        // the clock starts later and times prepareToPlay alone. No unit is switched on here.
        toolsSizing = true;
        auto chain = std::make_unique<QLSamplerFX>();
        const auto start = Clock::now();
        chain->prepareToPlay (r, blockSize);
        const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        // Turned off while the chain is still alive, so the figure is what a prepared chain holds
        // and its later destruction does not reduce it.
        toolsSizing = false;
        std::printf ("layer chain at %6.0f Hz: %.1f KiB of heap, prepared in %.3f ms\n", r, toolsBytes / 1024.0, ms);
    }

    std::printf ("heap allocations on the audio thread: %ld\n", toolsAllocations);
    // The total covers every measured block of the single units and of the layer chains; one
    // allocation among them is enough for a failing exit code.
    return toolsAllocations == 0 ? 0 : 1;
}
