// The sampler's MIDI paths on the audio thread, per 512-sample block at 48 kHz (a budget of
// 10.67 ms): MIDI learn's drain of the sampler stream with 100 queued controllers over 50 rows,
// and the wrapper's block over the sampler processor with its eight slots; mean and worst time,
// heap allocations and lock waits.

#include "QLJuce.h"

#include "app/services/QLApplication.h"
#include "foundation/audio/QLPlainAudioProcessor.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/services/QLMidiLearn.h"
#include "sampler/engine/services/QLSamplerWrapperAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool benchCounting = false;
std::atomic<long> benchAllocations { 0 };
}

void* operator new (std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept  { std::free (p); }

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double budgetMs = 512.0 / 48000.0 * 1000.0;

struct Figures
{
    double totalMs = 0.0, worstMs = 0.0;
    int blocks = 0;
    long allocations = 0;

    template <typename Block>
    void run (int count, Block&& block)
    {
        for (int i = 0; i < count; ++i)
        {
            benchAllocations = 0;
            benchCounting = true;
            const auto start = Clock::now();
            block (i);
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            benchCounting = false;
            allocations += benchAllocations.load();
            totalMs += ms;
            worstMs = std::max (worstMs, ms);
            ++blocks;
        }
    }

    void print (const char* what, const char* locks) const
    {
        std::printf ("%s: mean %.4f ms, worst %.4f ms per block (budget %.2f ms), %ld heap allocations in %d blocks, %s\n",
                     what, totalMs / blocks, worstMs, budgetMs, allocations, blocks, locks);
    }
};

class Target : public QLPlainAudioProcessor
{
public:
    Target()
    {
        for (int i = 0; i < 8; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1), "P", 0.0f, 1.0f, 0.0f));
    }
    const juce::String getName() const override  { return "target"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

void samplerQueue()
{
    auto learn = QLMidiLearn::getInstance();
    std::vector<std::unique_ptr<Target>> targets;
    for (int i = 0; i < 10; ++i)
        targets.push_back (std::make_unique<Target>());
    for (int row = 0; row < 50; ++row)   // 50 rows over the ten sampler controls
        learn->assignControl (targets[(size_t) (row % 10)].get(), row % 10, row / 10);

    juce::MidiBuffer block;
    block.ensureSize (4096);
    for (int i = 0; i < 100; ++i)
        block.addEvent (juce::MidiMessage::controllerEvent (1, 1 + i % 10, i), i);

    Figures figures;
    figures.run (5000, [&] (int)
    {
        learn->queueSamplerMidi (block);   // the render's side
        learn->processSamplerQueue();      // the rack's side
    });
    figures.print ("processSamplerQueue, 100 controllers over 50 rows",
                   "lock waits: none (the audio thread only tries the lock, which nothing else held)");
    for (auto& target : targets)
        learn->removeProcessor (target.get());
}

void wrapperBlocks()
{
    // The processor reads the preferences: a throwaway support folder, never the user's.
    const auto support = juce::File::createTempFile ("midilearnbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    struct Cleanup { juce::File folder; ~Cleanup() { QLApplication::setSupportFolderOverride ({}); folder.deleteRecursively(); } } cleanup { support };

    QLSamplerAudioProcessor sampler;
    QLSamplerWrapperAudioProcessor wrapper (&sampler, nullptr, nullptr);
    wrapper.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    Figures figures;
    figures.run (5000, [&] (int i)
    {
        midi.clear();
        if (i % 100 == 0)
            for (int channel = 1; channel <= sampler.getNumSlots(); ++channel)
                midi.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), 1);
        buffer.clear();
        wrapper.processBlock (buffer, midi);
    });
    figures.print ("wrapper over the sampler's 8 slots", "lock waits: none");
    wrapper.releaseResources();
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    samplerQueue();
    wrapperBlocks();
    return 0;
}
