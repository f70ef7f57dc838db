// The effect units of a layer's chain on the audio path at 48 kHz in 512-frame blocks (budget
// 10.67 ms), in one run: the nanoseconds per stereo sample of each unit switched on, switched off
// and during the 100 blocks after it is switched off; the blocks of 8 layer chains with every
// built-in unit on (mean, percentiles, worst); the heap a layer chain with every unit on takes when
// prepared at 44.1, 96 and 192 kHz and the time of that preparation; the hand-over lock's hold time
// when the audio thread adopts a VST 3 plug-in; the slot recorder's start time at 128-frame blocks
// and what its writer dropped; the limiter's worst case (alternating full-scale peaks, 10 ms
// attack, 192 kHz) beside a sine. The heap allocations of the audio thread's processing are
// counted (expected 0; a start or an adoption is not processing and is reported apart).
//
// The VST 3 plug-in is the test plug-in of the build (tests/plugins/VST3/QLTestPlugIn.vst3, or
// the path given as the first argument); without it that figure is skipped.

#include "QLJuce.h"

#include "app/preferences/QLApplication.h"
#include "audition/io/QLSlotRecordOutput.h"
#include "platform/text/QLUTF8Text.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/chain/QLMasterFader.h"
#include "sampler/fx/chain/QLSamplerEffectUnits.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"
#include "sampler/fx/chain/QLSamplerRecord.h"
#include "sampler/fx/chain/QLSoundParams.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Both switches are per thread, so an allocation on another thread, such as a background writer,
// is not recorded. They start from constants, so reading them inside malloc runs no initialiser
// that could itself allocate.
thread_local bool fxCounting = false, fxSizing = false;
// A running total that is never reset. Whoever needs the figure for one stretch takes a
// difference, as benchRecorder does, or a copy at the right moment, as main does.
thread_local long fxAllocations = 0;
// The sum of the sizes requested while fxSizing is on. Frees are not taken off, so it is the
// amount asked for and not the amount held.
thread_local long long fxBytes = 0;

// Runs inside the allocator, so it must not allocate: a call to malloc from here would come
// straight back.
void noteAllocation (size_t size)
{
    if (fxCounting)
        ++fxAllocations;
    if (fxSizing)
        fxBytes += (long long) size;
}
}

extern "C"
{
// The C library's own entry points. The replacements below forward to them, since calling malloc
// by name would recurse. free is not replaced, and it accepts these blocks because they come from
// the same heap.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

// Defined in the executable, this takes the place of the library's malloc for the whole process,
// so allocations made through operator new are normally seen here too.
void* malloc (size_t size)
{
    noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    // The product serves the statistics only. Count and size are passed on separately, which
    // leaves the zeroing and the overflow check to the C library.
    noteAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    // Each call counts as one allocation of the full new size, even if the block grows in place or
    // shrinks.
    noteAllocation (size);
    return __libc_realloc (p, size);
}
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

// Turns counting on for the length of a scope. It is wrapped tightly around process calls, which
// keeps the bench's own work out of the count. Scopes must not be nested, because the inner
// destructor would switch counting off for the rest of the outer one.
struct Counting
{
    Counting()  { fxCounting = true; }
    ~Counting() { fxCounting = false; }
};

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The sine's phase follows from the block index, so it runs on without a jump: block 3 starts at
// sample 1536, where block 2 ended. Both channels get the same sine but their own noise, with
// peaks up to about 0.6.
void fillSignal (juce::AudioBuffer<float>& b, int blockIndex, juce::Random& random)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        float* d = b.getWritePointer (c);
        for (int i = 0; i < b.getNumSamples(); ++i)
            d[i] = 0.5f * (float) std::sin (0.03 * (blockIndex * b.getNumSamples() + i)) + 0.2f * (random.nextFloat() - 0.5f);
    }
}

/** Nanoseconds per stereo sample over `blocks` blocks. */
double timeBlocks (QLSamplerProcessor& unit, int blocks, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                   juce::Random& random, int& blockIndex)
{
    // Only the process calls are summed, as each block is filled before its clock starts.
    // blockIndex belongs to the caller and moves on here, so successive calls continue one
    // unbroken signal.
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
    // Left and right together count as one sample. For 2000 blocks of 512 the divisor is
    // 1,024,000, so a total of 10.24 ms comes out as 10 ns.
    return total / (blocks * (double) buffer.getNumSamples());
}

// Takes ownership of the unit and measures it in one continuous run, on, then flushing, then off.
// The order matters because every stretch starts from the state the previous one left. Parameter 0
// is used as the on switch of every unit passed in.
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
    // After this the first block runs untimed, the next 100 (about 1.07 s of signal) give the
    // flush figure, and another 1000 (about 10.7 s) pass untimed before the idle cost is taken.
    // Shortening that gap could let leftover tail work into the off figure.
    unit->setParameter (0, 0.0f);
    timeBlocks (*unit, 1, buffer, midi, random, blockIndex);    // the crossfade out
    const double flush = timeBlocks (*unit, 100, buffer, midi, random, blockIndex);
    timeBlocks (*unit, 1000, buffer, midi, random, blockIndex); // past every tail and meter hold
    const double off = timeBlocks (*unit, 2000, buffer, midi, random, blockIndex);
    std::printf ("  %-12s on %7.2f ns   off %7.2f ns   flush %7.2f ns  per stereo sample\n", name, on, off, flush);
}

/** Every unit's switch of a layer chain, on. */
void switchEverythingOn (QLSamplerFX& chain)
{
    // The chain is addressed by parameter name here, with values from 0 to 1. The calls by index
    // in main give a unit figures such as 5000, so a value should not be copied from one style to
    // the other.
    for (const char* on : { "field_on", "stpanner_on", "mono_on", "eq_on", "peq_on", "lhp_on", "filterone_on", "pitch_on",
                            "ringmod_on", "amplitude_on", "altflanger_on", "flanger_on", "vibrato_on", "phaser_on", "be_on",
                            "saturator_on", "stcomp_on", "pp_on", "crusher_on", "reverb_on", "limiter_on" })
        chain.setParameter (on, 1.0f);
    // The bands have switches of their own besides peq_on, so each is turned on as well.
    for (const char* band : { "peq_hpon", "peq_lson", "peq_pon", "peq_hson", "peq_lpon" })
        chain.setParameter (band, 1.0f);
    // Fixed settings, so that the cost of these units does not hang on their default values.
    chain.setParameter ("lhp_freqlow", 0.5f);
    chain.setParameter ("lhp_freqhigh", 0.1f);
    chain.setParameter ("amplitude_depth", 0.5f);
    chain.setParameter ("filterone_cutoff", 0.6f);
}

// Runs eight chains one after another on this thread, each with its own buffer, so a measured
// block is the load of all eight on a single core.
void benchLayers()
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
    // Room for all the results up front, so the vector does not reallocate between measured
    // blocks.
    times.reserve ((size_t) blocks);
    for (int n = 0; n < blocks; ++n)
    {
        // All eight buffers are refilled before the clock starts, so making the signal is not part
        // of the block time.
        for (auto& b : buffers)
            fillSignal (b, n, random);
        const auto start = Clock::now();
        {
            Counting counting;
            for (int l = 0; l < 8; ++l)
                layers[(size_t) l]->process (buffers[(size_t) l], midi, nullptr);
        }
        const double ms = millisecondsSince (start);
        // The first ten blocks are left out of the worst case and the percentiles, which therefore
        // rest on 1990 values. The sum below still takes in all 2000, matching the divisor used
        // for the mean.
        if (n >= 10)   // past the switches' crossfades
        {
            worst = std::max (worst, ms);
            times.push_back (ms);
        }
        sum += ms;
    }
    // 1000 * 512 / 48000 gives 10.67 ms, the time one block lasts when played.
    const double budget = 1000.0 * blockSize / rate;
    // On a busy machine the worst block is often a preemption: the high percentiles say more.
    std::sort (times.begin(), times.end());
    // Needs the sorted times. The index is cut down to a whole number without interpolation: with
    // 1990 values, 0.99 * 1989 = 1969.11 picks element 1969.
    auto percentile = [&times] (double p) { return times[(size_t) (p * (double) (times.size() - 1))]; };
    std::printf ("8 layer chains, every built-in unit on: mean %.3f ms, median %.3f ms, 99th %.3f ms, 99.9th %.3f ms, "
                 "worst %.3f ms per block of %.2f ms (worst %.1f %%, 99th %.1f %% of a core)\n",
                 sum / blocks, percentile (0.5), percentile (0.99), percentile (0.999), worst, budget,
                 100.0 * worst / budget, 100.0 * percentile (0.99) / budget);
}

void benchPreparation()
{
    for (double r : { 44100.0, 96000.0, 192000.0 })
    {
        // Constructed before sizing starts, so the bytes cover the preparation and the switching
        // but not the constructor.
        QLSamplerFX chain;
        // Reset for each rate. Because frees are not subtracted, a buffer that is made twice
        // counts twice.
        fxBytes = 0;
        fxSizing = true;
        const auto start = Clock::now();
        chain.prepareToPlay (r, blockSize);
        switchEverythingOn (chain);   // switching the pitch shifter on makes its buffer again
        const double ms = millisecondsSince (start);
        // Switched off before the printf, so anything the output allocates stays out of the
        // figure.
        fxSizing = false;
        std::printf ("a layer chain prepared at %6.0f Hz with every unit on: %.2f MB allocated, in %.2f ms\n", r, (double) fxBytes / 1.0e6, ms);
    }
}

void benchAdoption (const juce::String& bundle)
{
    // exists() accepts a folder as well as a file, and a VST 3 bundle can be either. A missing
    // bundle only skips this measurement and leaves the exit code alone.
    if (! juce::File (bundle).exists())
    {
        std::printf ("plug-in adoption: skipped (no %s)\n", bundle.toRawUTF8());
        return;
    }
    double worst = 0.0, sum = 0.0;
    const int rounds = 20;
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (rate, blockSize);
    // The slot is prepared and switched on before any plug-in is loaded, so the first process call
    // after a load is the one that adopts it.
    slot.setParameter (QLSamplerPluginEffect::onIndex, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < rounds; ++n)
    {
        // loadPlugin returns an error text, and an empty one means success. Loading happens before
        // the clock starts and is not part of the adoption time.
        if (slot.loadPlugin (bundle, "", nullptr).isNotEmpty())
        {
            std::printf ("plug-in adoption: %s does not load\n", bundle.toRawUTF8());
            return;
        }
        // The block that adopts holds the lock for the adoption alone (configure and prepare).
        const auto start = Clock::now();
        slot.process (buffer, midi, nullptr);
        const double ms = millisecondsSince (start);
        worst = std::max (worst, ms);
        sum += ms;
        // Each round ends with the plug-in unloaded and one untimed block, so the release does not
        // fall into the next round's measurement and every round times a fresh adoption.
        slot.unloadPlugin();
        slot.process (buffer, midi, nullptr);   // releases it
    }
    std::printf ("plug-in adoption (lock held while the VST 3 plug-in is configured and prepared): mean %.3f ms, worst %.3f ms\n",
                 sum / rounds, worst);
}

void benchRecorder()
{
    // Done before the recorder below is created or started.
    QLSlotRecordOutput::install();
    auto application = QLApplication::getInstance();
    const auto folder = juce::File::createTempFile ("slotrecord");
    folder.createDirectory();
    // Points the recordings at an empty temporary folder, so each WAV file found there afterwards
    // belongs to this run.
    application->ferritePrefs.setProperty ("xferPath", folder.getFullPathName(), nullptr);

    QLSamplerRecord recorder;
    recorder.prepareToPlay (rate, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    juce::Random random (3);
    double worstStart = 0.0, worstBlock = 0.0, startSum = 0.0, blockSum = 0.0;
    long allocations = 0;
    // 3750 * 128 = 480,000 frames per recording. Nothing paces the loop to real time, so the
    // blocks arrive as fast as they can be filled and queued.
    const int recordings = 10, blocks = 3750;   // 10 s each
    for (int r = 0; r < recordings; ++r)
    {
        const auto start = Clock::now();
        // Switching on is timed by itself and lies outside the Counting scope, so a start that
        // allocates does not show in the allocation figure.
        recorder.setParameter (QLSamplerRecord::onIndex, 1.0f);
        const double started = millisecondsSince (start);
        worstStart = std::max (worstStart, started);
        startSum += started;
        for (int n = 0; n < blocks; ++n)
        {
            fillSignal (buffer, n, random);
            const auto blockStart = Clock::now();
            {
                Counting counting;
                // fxAllocations already holds whatever earlier benches counted, so only the
                // difference across this call is added.
                const long before = fxAllocations;
                recorder.process (buffer, midi, nullptr);
                allocations += fxAllocations - before;
            }
            const double queued = millisecondsSince (blockStart);
            worstBlock = std::max (worstBlock, queued);
            blockSum += queued;
        }
        recorder.setParameter (QLSamplerRecord::onIndex, 0.0f);
    }
    // Totals the length of every recording on disk. A file that cannot be opened as WAV adds
    // nothing, so its frames show up as lost.
    juce::int64 frames = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the true argument has the stream deleted
        // if no reader can be made.
        if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (f.createInputStream().release(), true) })
            frames += reader->lengthInSamples;
    }
    // 10 * 3750 * 128 = 4,800,000 frames handed in; what the files fall short of this is printed
    // as lost.
    const juce::int64 fed = (juce::int64) recordings * blocks * 128;
    std::printf ("slot recorder, 128-frame blocks: start mean %.3f ms, worst %.3f ms; queuing a block mean %.4f ms, worst %.4f ms; %lld of %lld frames lost; %ld allocations while queuing\n",
                 startSum / recordings, worstStart, blockSum / ((double) recordings * blocks), worstBlock, (long long) (fed - frames),
                 (long long) fed, allocations);
    folder.deleteRecursively();
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto support = juce::File::createTempFile ("support");
    support.createDirectory();
    // Set before benchRecorder, further down, asks for the application instance.
    QLApplication::setSupportFolderOverride (support);
    std::printf ("Sampler effect units, 48 kHz, %d-frame blocks\n", blockSize);

    benchUnit ("soundparams", std::make_unique<QLSoundParams>());
    benchUnit ("amplitude", std::make_unique<QLAmplitude>());
    benchUnit ("filterone", std::make_unique<QLSVF>());
    benchUnit ("be", std::make_unique<QLCBassEnhancer>());
    benchUnit ("stcomp", std::make_unique<QLCComp>());
    benchUnit ("limiter", std::make_unique<QLLimiter>());
    benchUnit ("masterfade", std::make_unique<QLMasterFader>());
    benchUnit ("crusher", std::make_unique<QLDegrade>());
    benchUnit ("eq", std::make_unique<QLEQ>());
    benchUnit ("peq", std::make_unique<QLHParametric>());
    benchUnit ("lhp", std::make_unique<QLLowHighPass>());
    {
        auto lhp = std::make_unique<QLLowHighPass>();
        // Both cutoffs are set before benchUnit prepares the unit. From then on it touches only
        // parameter 0, so the settings have to survive prepareToPlay for this run to differ from
        // the plain one above.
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
    benchUnit ("pitch", std::make_unique<QLPitchShifter>());
    benchUnit ("ringmod", std::make_unique<QLStereoRingMod>());
    benchUnit ("saturator", std::make_unique<QLSaturator>());
    benchUnit ("reverb", std::make_unique<QLReverb>());
    benchLayers();

    // The limiter's worst case: full-scale peaks of alternating sign every sample, 10 ms attack, 192 kHz.
    {
        const double fastRate = 192000.0;
        for (bool peaks : { true, false })
        {
            // A new limiter for each signal, so the sine run does not inherit gain reduction from
            // the peaks.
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
                        // The sample number over the whole run, which keeps both signals
                        // continuous from block to block. It ends at 1,023,999, well within an
                        // int.
                        const int k = n * blockSize + i;
                        // The sign flips on every sample and the level changes every 7 samples
                        // between 0.5 and 1.0: samples 0 and 1 are 0.5 and -0.5, samples 7 and 8
                        // are -1.0 and 1.0.
                        buffer.setSample (c, i, peaks ? (k % 2 == 0 ? 1.0f : -1.0f) * (0.5f + 0.5f * (float) ((k / 7) % 2))
                                                      : 0.9f * (float) std::sin (0.01 * k));
                    }
                const auto start = Clock::now();
                {
                    Counting counting;
                    limiter.process (buffer, midi, nullptr);
                }
                const double ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
                // Unlike in benchLayers no opening blocks are dropped, so the mean and the worst
                // block include the switch-on.
                total += ns;
                worst = std::max (worst, ns);
            }
            std::printf ("limiter, 10 ms attack at 192 kHz, %s: %.2f ns per stereo sample, worst block %.3f ms of %.3f ms\n",
                         peaks ? "alternating full-scale peaks" : "a sine", total / (blocks * (double) blockSize), worst / 1.0e6,
                         1000.0 * blockSize / fastRate);
        }
    }

    // Copied here because benchRecorder counts into the same total later. The copy covers the
    // single units, the layer chains and the limiter.
    const long processing = fxAllocations;
    benchPreparation();

    // Without an argument the path is worked out from the executable's folder and not from the
    // working directory, so the bench can be started from anywhere.
    const juce::String bundle = argc > 1 ? QLUTF8Text::toString (argv[1])
                                         : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
                                               .getChildFile ("../../tests/plugins/VST3/QLTestPlugIn.vst3").getFullPathName();
    benchAdoption (bundle);
    benchRecorder();

    std::printf ("heap allocations while the units processed: %ld\n", processing);
    support.deleteRecursively();
    // Only allocations during processing make the run fail. Slow timings, lost frames or a skipped
    // plug-in do not change the exit code.
    return processing == 0 ? 0 : 1;
}
